// The per-frame capture rule on a context of its own, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "ui/capture_context.h"
#include "vexa/result.h"

namespace vexa::ui {
namespace {

// Feeds frames one at a time to CaptureProgressCallback on a context set up by hand, and checks
// when it answers stop and which state, quality and image remain. The parameterised cases go
// through Serve, which fills each image with its frame's index so that the surviving image can be
// recognised. Two further tests call the callback directly, for time-outs on a manual clock and
// for frames that arrive after the end. The last test needs no context: it checks the functions
// that turn a final state into result and event codes.
struct Frame {
  std::uint32_t quality;
  std::uint32_t status = 0;
};

struct RuleCase {
  const char* name;
  std::uint32_t timeout;
  std::vector<Frame> frames;
  int ends_at;                   // index of the frame that stops the call, -1 none
  std::uint32_t result_quality;  // when it ends
  std::uint8_t kept_frame;       // the frame (by its index) the buffer holds at the end
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class CaptureRuleTest : public ::testing::TestWithParam<RuleCase> {
 protected:
  CaptureRuleTest() : clock_(5000), override_(clock_), ctx_(4, 2) {
    ctx_.threshold = 50;
    // Time-outs count from this tick, so it comes from the manual clock. The parameterised cases
    // never advance that clock, so none of them ends by time.
    ctx_.start_tick = clock_.NowMs();
    ctx_.gate.Open();
  }
  // Runs one frame whose image is filled with its index, as a driver would.
  std::uint32_t Serve(std::size_t index, const Frame& f) {
    // The fill destroys whatever image the buffer held. In SecondWorseKeepsFirst the buffer is
    // full of 1 before the second call and must be full of 0 after it, so the callback has to keep
    // the better image elsewhere and put it back.
    std::fill(ctx_.current_frame.begin(), ctx_.current_frame.end(), static_cast<std::uint8_t>(index));
    FrameInfo info{4, 2, f.quality, f.status};
    return CaptureProgressCallback(&ctx_, &info);
  }

  // Declaration order matters: override_ is built on clock_, so the clock must be constructed
  // first and destroyed last.
  platform::ManualClock clock_;
  platform::ScopedClockOverride override_;
  CaptureContext ctx_;
};

TEST_P(CaptureRuleTest, EndsOnTheBetterOfTwoGoodFrames) {
  const RuleCase& c = GetParam();
  ctx_.timeout = c.timeout;
  int ended = -1;
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    if (Serve(i, c.frames[i]) == VEXA_FRAME_STOP) {
      ended = static_cast<int>(i);
      break;
    }
  }
  ASSERT_EQ(ended, c.ends_at);
  // A case that neither ends nor runs until stopped has no outcome to compare, so the quality and
  // kept frame given for BelowThresholdNeverEnds are not checked.
  if (c.ends_at >= 0 || c.timeout == kTimeoutUntilStopped) {
    EXPECT_EQ(ctx_.state.load(), kStateGoodFrame);
    EXPECT_EQ(ctx_.result_quality.load(), c.result_quality);
    // First and last byte together catch an image that was only partly put back.
    EXPECT_EQ(ctx_.current_frame[0], c.kept_frame);
    EXPECT_EQ(ctx_.current_frame.back(), c.kept_frame);
  }
}

// In BadFrameDropsTheHeldOne 60 is held, 20 is under the threshold of 50 and drops it, 70 starts a
// new pair and 65 completes it, so 70 wins at index 3; without the drop the call would end at
// index 2. Equal qualities keep the later frame.
INSTANTIATE_TEST_SUITE_P(
    Frames, CaptureRuleTest,
    ::testing::Values(RuleCase{"QualityAbove95EndsAtOnce", 0, {{96}}, 0, 96, 0},
                      RuleCase{"SecondBetterKeepsSecond", 0, {{60}, {70}}, 1, 70, 1},
                      RuleCase{"SecondWorseKeepsFirst", 0, {{70}, {60}}, 1, 70, 0},
                      RuleCase{"BadFrameDropsTheHeldOne", 0, {{60}, {20}, {70}, {65}}, 3, 70, 2},
                      RuleCase{"BelowThresholdNeverEnds", 0, {{49}, {10}, {0}, {49}}, -1, 0, 0},
                      RuleCase{"AtThresholdCounts", 0, {{50}, {50}}, 1, 50, 1},
                      RuleCase{"UntilStoppedKeepsGoing", kTimeoutUntilStopped, {{60}, {70}, {99}}, -1, 99, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureRuleTest, TimeOutStateFollowsTheMarks) {
  struct Case {
    std::uint32_t mismatch, status;
    std::uint32_t state;
  };
  // The third case carries both marks and shows that the mismatch outranks the status.
  for (const Case c : {Case{0, 0, kStateTimeout}, Case{0, kStatus60, kStateTimeoutStatus60},
                       Case{1, kStatus60, kStateTimeoutAfterMismatch}}) {
    CaptureContext ctx(4, 2);
    ctx.gate.Open();
    ctx.threshold = 50;
    ctx.timeout = 1000;
    ctx.start_tick = clock_.NowMs();
    ctx.mismatch_seen = c.mismatch;
    // Quality 10 is under the threshold, so only time can end the call.
    FrameInfo frame{4, 2, 10, c.status};
    EXPECT_EQ(CaptureProgressCallback(&ctx, &frame), VEXA_FRAME_CONTINUE);
    clock_.Advance(1000);
    EXPECT_EQ(CaptureProgressCallback(&ctx, &frame), VEXA_FRAME_CONTINUE) << "1000 ms is not yet over 1000";
    clock_.Advance(1);
    EXPECT_EQ(CaptureProgressCallback(&ctx, &frame), VEXA_FRAME_STOP);
    EXPECT_EQ(ctx.state.load(), c.state);
    // The next context reads its own start tick after this jump, so the jump must not count
    // against it.
    clock_.Advance(1000000);
  }
}

TEST_F(CaptureRuleTest, LateFramesNeverReplaceADecision) {
  ctx_.timeout = 1000;
  FrameInfo weak{4, 2, 10, 0};
  clock_.Advance(2000);
  EXPECT_EQ(CaptureProgressCallback(&ctx_, &weak), VEXA_FRAME_STOP);
  ASSERT_EQ(ctx_.state.load(), kStateTimeout);
  // A frame the driver still delivers after the stop must change nothing.
  ctx_.call_decided = false;
  // Quality 99 would end a fresh call at once. With call_decided cleared, the recorded time-out
  // state is what has to turn the frame away.
  FrameInfo good{4, 2, 99, 0};
  EXPECT_EQ(CaptureProgressCallback(&ctx_, &good), VEXA_FRAME_STOP);
  EXPECT_EQ(ctx_.state.load(), kStateTimeout) << "a time-out stays a time-out";
  EXPECT_EQ(ctx_.result_quality.load(), 0u);

  ctx_.gate.Close();
  ctx_.call_decided = false;
  // The time-out state is replaced so that it cannot explain the stop; only the closed gate is
  // left to do so.
  ctx_.state = kStateGoodFrame;
  EXPECT_EQ(CaptureProgressCallback(&ctx_, &good), VEXA_FRAME_STOP) << "a closed gate lets nothing in";
  EXPECT_EQ(ctx_.held.load(), 0u);
}

TEST(CaptureStateTables, ResultAndEventCodes) {
  struct Case {
    std::uint32_t state;
    std::uint16_t device;
    bool identity_lost;
    std::uint32_t result, event;
  };
  // The result depends on state, device and lost identity, the event on the state alone:
  // kStateTimeoutStatus60 on device 2 gives a plain VEXA_TIMEOUT result but still the status 60
  // event.
  for (const Case c : {Case{kStateCancelled, 4, false, VEXA_CANCELLED, VEXA_CANCELLED},
                       Case{kStateTimeout, 4, false, VEXA_TIMEOUT, VEXA_TIMEOUT},
                       Case{kStateTimeout, 8, true, VEXA_ERROR_DEVICE_LOST, VEXA_TIMEOUT},
                       Case{kStateTimeoutStatus60, 4, false, VEXA_TIMEOUT_STATUS_60, VEXA_TIMEOUT_STATUS_60},
                       Case{kStateTimeoutStatus60, 2, false, VEXA_TIMEOUT, VEXA_TIMEOUT_STATUS_60},
                       Case{kStateTimeoutStatus60, 0x0108, false, VEXA_TIMEOUT, VEXA_TIMEOUT_STATUS_60},
                       Case{kStateTimeoutStatus60, 9, false, VEXA_TIMEOUT, VEXA_TIMEOUT_STATUS_60},
                       Case{kStateTimeoutStatus60, 0xFF, false, VEXA_TIMEOUT_STATUS_60, VEXA_TIMEOUT_STATUS_60},
                       Case{kStateReaderFailed, 4, false, VEXA_ERROR_DEVICE_LOST, VEXA_CANCELLED},
                       Case{kStateGoodFrame, 4, false, VEXA_ERROR_FAILED, VEXA_CANCELLED},
                       Case{kStateAdjust, 4, false, VEXA_ERROR_FAILED, VEXA_CANCELLED}}) {
    EXPECT_EQ(CaptureResultForState(c.state, c.device, c.identity_lost), c.result) << c.state << " " << c.device;
    EXPECT_EQ(WindowlessEventCode(false, c.state), c.event) << c.state;
  }
  EXPECT_EQ(WindowlessEventCode(true, kStateGoodFrame), VEXA_OK);
  EXPECT_EQ(RollEventCode(false, kStateTimeout), VEXA_TIMEOUT);
  EXPECT_EQ(RollEventCode(false, kStateReaderFailed), VEXA_CANCELLED);
  EXPECT_EQ(RollResultForStatus(kStateReaderFailed), VEXA_ERROR_DEVICE_LOST);
  EXPECT_EQ(RollResultForStatus(0x77), VEXA_ERROR_FAILED);
}

}  // namespace
}  // namespace vexa::ui
