// Roll capture into FIRs and into the caller's image, with the simulated reader rolling.
#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "platform/last_error.h"
#include "ui/capture_records.h"
#include "ui/roll_capture.h"

namespace vexa::ui {
namespace {

using test::FakeFirOps;
using test::kFingerA;
using test::kImageSide;

constexpr std::uint16_t kRollReader = 7;

class RollCaptureTest : public test::CaptureFixture {
 protected:
  void OpenRoller(const std::string& script) {
    Install("VXRD05RF.dll");
    SetVersion("VXRD05RF.dll", "1.0.0.5");
    Open("VXRD05RF.dll", kRollReader, "sensor-type 5\n" + script);
  }
  std::uint32_t Roll(std::int32_t timeout, const WindowOption* window) {
    return RollCapture(host_, fir_, 2, timeout, &captured_, &audit_, window, 0);
  }

  // Both start null and nothing here resets them, so a null check after a failed roll also shows
  // that no handle was written.
  FIRHandle captured_ = nullptr;
  FIRHandle audit_ = nullptr;
};

TEST_F(RollCaptureTest, RollsAgainUntilAFrameReachesTheThreshold) {
  OpenRoller(
      "frame 20\nframe 20\nframe 20\nframe 20\nframe 20\n"
      "frame 20\nframe 60\nframe 70\nframe 70\nframe 70 image @A\n");
  const WindowOption window = Windowless();
  ASSERT_EQ(Roll(1000, &window), 0u);
  EXPECT_EQ(reader().Count("Capture 30"), 2u) << "the threshold goes to the reader";
  EXPECT_EQ(reader().Count("WriteData 155 1"), 1u);
  EXPECT_EQ(reader().Count("WriteData 155 0"), 1u);
  ASSERT_TRUE(captured_ && audit_);
  EXPECT_EQ(FakeFirOps::Of(captured_).finger, kFingerA) << "the last rolled frame";
  EXPECT_EQ(FakeFirOps::Of(captured_).quality, 70u);
  EXPECT_TRUE(FakeFirOps::Of(audit_).raw);
  EXPECT_EQ(log_.frames, 10);
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_OK});
}

TEST_F(RollCaptureTest, Outcomes) {
  // advance goes into the window option and stop_after into the log. Only the first case sets an
  // advance, and it times out; only the second sets a stop count, and it is cancelled although its
  // quality of 80 is above the threshold.
  struct Case {
    const char* script;
    std::uint32_t advance;
    int stop_after;
    // The two differ when the reader fails: the caller gets the device error, while the event
    // callback is told VEXA_CANCELLED.
    std::uint32_t result, event;
  };
  for (const Case& c : {Case{"frame 20\nrepeat\n", 100, -1, VEXA_TIMEOUT, VEXA_TIMEOUT},
                        Case{"frame 80\nrepeat\n", 0, 2, VEXA_CANCELLED, VEXA_CANCELLED},
                        Case{"frame 20\nfail 0x35\n", 0, -1, VEXA_ERROR_DEVICE_LOST, VEXA_CANCELLED},
                        Case{"frame 20\nfail 6\n", 0, -1, VEXA_ERROR_FAILED, VEXA_CANCELLED}}) {
    SCOPED_TRACE(c.script);
    // The event list is compared as a whole, so events left from the previous case would make this
    // one fail.
    ResetLog(c.stop_after);
    OpenRoller(c.script);
    const WindowOption window = Windowless(c.advance);
    EXPECT_EQ(Roll(1000, &window), c.result);
    EXPECT_EQ(platform::GetLastError(), c.result);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{c.event});
    EXPECT_EQ(captured_, nullptr);
    // No FIR may outlive a roll that failed, since the caller has no handle with which to free it.
    EXPECT_EQ(fir_.live(), 0u);
    EXPECT_EQ(reader().Count("WriteData 155 0"), 1u) << "roll mode is always switched off";
    // The next case opens the same id again with another script, so this one has to be closed
    // first.
    ASSERT_EQ(instance_.CloseDevice(kRollReader), 0u);
  }
}

TEST_F(RollCaptureTest, RefusalsLeaveTheReaderAndTheLastErrorAlone) {
  OpenRoller("frame 80\nrepeat\n");
  WindowOption window = Windowless();
  window.Style = 0;
  EXPECT_EQ(Roll(1000, &window), VEXA_ERROR_FAILED) << "roll capture needs the windowless style";
  EXPECT_EQ(reader().Count("WriteData 155 1"), 0u);

  RollCaptureImage wrong{0, kImageSide, kImageSide + 1, nullptr};
  std::vector<std::uint8_t> pixels(kImageSide * kImageSide);
  RollCaptureImage no_data{0, kImageSide, kImageSide, nullptr};
  window = Windowless();
  WindowOption no_callback = window;
  no_callback.CaptureCallback.Function = nullptr;
  platform::SetLastError(77);
  EXPECT_EQ(RollCaptureEx(host_, 0, 1000, nullptr, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(RollCaptureEx(host_, 0, 1000, nullptr, &no_callback), VEXA_ERROR_NULL_ARGUMENT);
  wrong.Data = pixels.data();
  EXPECT_EQ(RollCaptureEx(host_, 0, 1000, &wrong, &window), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(RollCaptureEx(host_, 0, 1000, &no_data, &window), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(platform::GetLastError(), 77u);
  EXPECT_EQ(reader().Count("RollCapture 100"), 0u);
  ASSERT_EQ(instance_.CloseDevice(kRollReader), 0u);

  OpenPlemar("frame 80\nrepeat\n");  // no roll support
  platform::SetLastError(77);
  EXPECT_EQ(Roll(1000, &window), VEXA_ERROR_DEVICE_NOT_OPEN);
  RollCaptureImage image{0, kImageSide, kImageSide, pixels.data()};
  EXPECT_EQ(RollCaptureEx(host_, 0, 1000, &image, &window), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(platform::GetLastError(), 77u);
  EXPECT_EQ(log_.frames, 0);
}

TEST_F(RollCaptureTest, RollsIntoTheCallersImage) {
  OpenRoller("frame 20\nframe 60\nframe 70\nframe 70\nframe 70 image @A\n");
  const WindowOption window = Windowless();
  std::vector<std::uint8_t> pixels(kImageSide * kImageSide, 0);
  RollCaptureImage image{0, kImageSide, kImageSide, pixels.data()};
  ASSERT_EQ(RollCaptureEx(host_, 0, 1000, &image, &window), 0u);
  EXPECT_EQ(platform::GetLastError(), 0u);
  EXPECT_EQ(pixels.front(), kFingerA);
  EXPECT_EQ(pixels.back(), kFingerA);
  EXPECT_EQ(log_.qualities, (std::vector<std::uint32_t>{20, 60, 70, 70, 70}));
  EXPECT_TRUE(log_.events.empty()) << "no event callback";
  EXPECT_EQ(reader().Count("WriteData 155 0"), 1u);
}

TEST_F(RollCaptureTest, RollIntoTheCallersImageEnds) {
  struct Case {
    const char* script;
    std::uint32_t advance;
    int stop_after;
    std::uint32_t result;
  };
  for (const Case& c :
       {Case{"frame 80\nrepeat\n", 0, 1, VEXA_CANCELLED}, Case{"frame 20\nrepeat\n", 600, -1, VEXA_TIMEOUT},
        Case{"frame 20\nfail 3\n", 0, -1, VEXA_ERROR_DEVICE_LOST}}) {
    SCOPED_TRACE(c.script);
    ResetLog(c.stop_after);
    OpenRoller(c.script);
    const WindowOption window = Windowless(c.advance);
    EXPECT_EQ(RollCaptureEx(host_, 0, 1000, nullptr, &window), c.result);
    EXPECT_EQ(platform::GetLastError(), c.result);
    ASSERT_EQ(instance_.CloseDevice(kRollReader), 0u);
  }
}

}  // namespace
}  // namespace vexa::ui
