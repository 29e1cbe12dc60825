// The windowless capture and verification flows against the scripted simulated reader.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "dialog_fixture.h"
#include "platform/last_error.h"
#include "platform/ui/framework.h"
#include "platform/ui/test_driver.h"
#include "ui/capture_flow.h"

namespace vexa::ui {
namespace {

using test::CaptureFixture;
using test::FakeFirOps;
using test::kFingerA;
using test::kFingerB;

class CaptureFlowTest : public CaptureFixture {
 protected:
  std::uint32_t Capture(std::int32_t timeout, const WindowOption* window, const CaptureOption* option = nullptr) {
    return CaptureEx(host_, fir_, 2, &captured_, timeout, &audit_, window, option, 0);
  }
  std::uint32_t Verify(FIRHandle stored, std::int32_t timeout, const WindowOption* window,
                       const CaptureOption* option = nullptr, std::uint32_t lp_flag = 0) {
    stored_handle_ = stored;
    const InputFIR input = HandleInput(&stored_handle_);
    return VerifyEx(host_, fir_, &input, &result_[1], &payload_, timeout, &audit_, window, option, lp_flag);
  }

  FIRHandle captured_ = reinterpret_cast<FIRHandle>(0x1);  // not null, so a reset shows
  FIRHandle audit_ = reinterpret_cast<FIRHandle>(0x1);
  FIRHandle stored_handle_ = nullptr;
  std::uint8_t result_[3] = {0xEE, 0xEE, 0xEE};  // the flag is the middle byte
  // A length of 99 and a pointer that is not null let a test see that a failed verification
  // cleared the payload.
  FIRPayload payload_{99, reinterpret_cast<std::uint8_t*>(0x1)};
};

TEST_F(CaptureFlowTest, CapturesTheBetterFrameIntoBothFIRs) {
  OpenPlemar("frame 0\nframe 60 image @B\nframe 70 image @A\nend\n");
  const WindowOption window = Windowless();
  ASSERT_EQ(Capture(VEXA_CAPTURE_TIMEOUT_DEFAULT, &window), 0u);
  EXPECT_EQ(platform::GetLastError(), 0u);
  ASSERT_TRUE(captured_ && audit_);
  EXPECT_FALSE(FakeFirOps::Of(captured_).raw);
  EXPECT_EQ(FakeFirOps::Of(captured_).finger, kFingerA);
  EXPECT_EQ(FakeFirOps::Of(captured_).quality, 70u);
  EXPECT_EQ(FakeFirOps::Of(captured_).purpose, 2u);
  EXPECT_TRUE(FakeFirOps::Of(audit_).raw);
  // The caller's purpose of 2 stays with the captured FIR, while the audit FIR gets purpose 6 and
  // raw data.
  EXPECT_EQ(FakeFirOps::Of(audit_).purpose, 6u);
  EXPECT_EQ(fir_.live(), 2u) << "exactly the two FIRs handed out";
  EXPECT_EQ(log_.qualities, (std::vector<std::uint32_t>{0, 60, 70}));
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_OK});
  // The reader's callback is set once and taken away once, so the reader holds no pointer into a
  // flow that has ended.
  EXPECT_EQ(reader().Count("SetCallback 1 set"), 1u);
  EXPECT_EQ(reader().Count("SetCallback 1 null"), 1u);
  EXPECT_EQ(reader().Count("Capture 100"), 1u);
}

// The caller's preview window shows each good frame, tinted by the preview colours and
// stretched over the window; headless, a handle that names no library window shows nothing.
TEST_F(CaptureFlowTest, ThePreviewWindowShowsTheLiveFrameInItsColours) {
  namespace pui = platform::ui;
  const WindowOption2 blue{{0, 0, 255}, {223, 223, 223}, {}};
  struct Case {
    const WindowOption2* colours;
    pui::Color shown;
  };
  for (const Case& c :
       {Case{nullptr, pui::Rgb(kFingerA, kFingerA, kFingerA)}, Case{&blue, pui::Rgb(kFingerA, kFingerA, 255)}}) {
    OpenPlemar("frame 0\nframe 60 image @A\nframe 70 image @A\nend\n");
    const pui::WindowId preview = pui::CreateWindow({.class_name = "preview",
                                                     .rect = pui::Rect::FromSize(0, 0, 40, 30),
                                                     .visible = true,
                                                     .handler = std::make_shared<pui::Window>()});
    WindowOption window = Windowless();
    window.PreviewWindow = preview;
    window.Options = c.colours;
    ASSERT_EQ(Capture(VEXA_CAPTURE_TIMEOUT_DEFAULT, &window), 0u);
    const pui::Surface shot = pui::Snapshot(preview);
    for (const pui::Point p : {pui::Point{0, 0}, pui::Point{20, 15}, pui::Point{39, 29}}) {
      EXPECT_EQ(shot.Pixel(p.x, p.y), c.shown) << p.x << "," << p.y;
    }
    pui::DestroyWindow(preview);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
  OpenPlemar("frame 0\nframe 60 image @A\nframe 70 image @A\nend\n");
  WindowOption window = Windowless();
  window.PreviewWindow = 0x00400001;  // an X window id: headless, no window
  EXPECT_EQ(Capture(VEXA_CAPTURE_TIMEOUT_DEFAULT, &window), 0u);
  EXPECT_TRUE(pui::GetTopLevelWindows().empty());
}

TEST_F(CaptureFlowTest, TimeOutsByArgumentAndReaderKind) {
  struct Case {
    const char* library;
    std::uint16_t id;
    const char* script;
    std::int32_t timeout;
    std::uint32_t advance, result, event;
    int frames;  // seen before the end
  };
  for (const Case& c : {
           Case{"Plemar.dll", 4, "frame 10\nrepeat\n", 1000, 100, VEXA_TIMEOUT, VEXA_TIMEOUT, 11},
           Case{"Plemar.dll", 4, "frame 10\nrepeat\n", VEXA_CAPTURE_TIMEOUT_DEFAULT, 1000, VEXA_TIMEOUT, VEXA_TIMEOUT,
                11},
           Case{"Plemar.dll", 4, "frame 10 status 60\nrepeat\n", 500, 100, VEXA_TIMEOUT_STATUS_60,
                VEXA_TIMEOUT_STATUS_60, 6},
           Case{"Myrta.dll", 2, "frame 10 status 60\nrepeat\n", 500, 100, VEXA_TIMEOUT, VEXA_TIMEOUT_STATUS_60, 6},
           Case{"VXRD08C.dll", 8, "frame 10\nframe 10 status 60\nrepeat\n", 500, 100, VEXA_TIMEOUT,
                VEXA_TIMEOUT_STATUS_60, 6},
           // No time-out: a day of frames, then a good touch ends it.
           Case{"Plemar.dll", 4, "frame 10\nframe 10\nframe 10\nframe 80 image @A\nframe 80 image @A\n", 0, 30000000,
                VEXA_OK, VEXA_OK, 5},
       }) {
    SCOPED_TRACE(std::string(c.library) + " " + c.script);
    ResetLog();
    Open(c.library, c.id, c.script);
    const WindowOption window = Windowless(c.advance);
    EXPECT_EQ(Capture(c.timeout, &window), c.result);
    EXPECT_EQ(platform::GetLastError(), c.result);
    EXPECT_EQ(log_.frames, c.frames);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{c.event});
    if (c.result != VEXA_OK) {
      EXPECT_EQ(captured_, nullptr);
      EXPECT_EQ(audit_, nullptr);
      EXPECT_EQ(fir_.live(), 0u);
    }
    for (FIRHandle* out : {&captured_, &audit_})
      if (*out) fir_.FreeFIRHandle(*out);
    ASSERT_EQ(instance_.CloseDevice(c.id), 0u);
  }
}

TEST_F(CaptureFlowTest, UntilStoppedEndsOnlyByTheCallback) {
  OpenPlemar("frame 99 image @A\nrepeat\n");
  // The count starts at 0, so the stop comes with the fifth frame. In this mode a stop is a cancel
  // and gives no FIR, while in an ordinary capture the same answer from the callback ends it with
  // VEXA_OK.
  log_.stop_after = 4;
  const WindowOption window = Windowless();
  EXPECT_EQ(Capture(VEXA_CAPTURE_UNTIL_STOPPED, &window), VEXA_CANCELLED);
  EXPECT_EQ(log_.frames, 5) << "good frames never end it";
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED});
  EXPECT_EQ(fir_.live(), 0u);
}

TEST_F(CaptureFlowTest, EventTimesAreTheFlowsTicks) {
  OpenPlemar("frame 0\nframe 0\nframe 80 image @A\nframe 80 image @A\n");
  const WindowOption window = Windowless(10);
  // The four frames are seen at 1000, 1010, 1020 and 1030, and the clock moves on by 10 after
  // each. The second good frame completes the touch, so the end is read at 1040.
  ASSERT_EQ(Capture(1000, &window), 0u);
  // Start at 1000; the second empty frame (capture-start) is seen at 1010; the end at 1040.
  EXPECT_EQ(log_.event_times, (std::vector<std::uint32_t>{1000, 1010, 1040}));
}

TEST_F(CaptureFlowTest, ReaderFailuresAndCaptureCallFailures) {
  struct Case {
    const char* script;
    std::uint32_t result;
  };
  for (const Case& c :
       {Case{"frame 10\nfail 0x35\n", VEXA_ERROR_DEVICE_LOST}, Case{"fail 2\n", VEXA_ERROR_DEVICE_LOST},
        Case{"frame 10\nfail 3\n", VEXA_ERROR_DEVICE_LOST}, Case{"frame 10\nfail 7\n", VEXA_ERROR_FAILED},
        Case{"frame 10\nend 0x35\n", VEXA_ERROR_DEVICE_LOST}}) {
    SCOPED_TRACE(c.script);
    ResetLog();
    OpenPlemar(c.script);
    const WindowOption window = Windowless();
    EXPECT_EQ(Capture(1000, &window), c.result);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED}) << "a failure is a cancel to the event";
    EXPECT_EQ(fir_.live(), 0u);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureFlowTest, LostIdentityTurnsATimeOutIntoALostReader) {
  Open("VXRD08C.dll", 8, "frame 10\nidentity none\nframe 10\nrepeat\n");
  // Two frames of 600 ms pass the limit of 1000 ms after the identity has gone. The event still
  // reports the time-out, and only the returned code turns into the lost reader.
  const WindowOption window = Windowless(600);
  EXPECT_EQ(Capture(1000, &window), VEXA_ERROR_DEVICE_LOST);
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_TIMEOUT});
}

TEST_F(CaptureFlowTest, RefusesWhatItCannotDo) {
  const WindowOption windowless = Windowless();
  platform::SetLastError(77);
  EXPECT_EQ(Capture(1000, &windowless), VEXA_ERROR_DEVICE_NOT_OPEN) << "no reader";
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_DEVICE_NOT_OPEN);

  OpenPlemar("frame 80\nrepeat\n");
  WindowOption dialog = Windowless();
  dialog.Style = 0;
  {
    // A skin without the capture dialog.
    test::DialogSkin no_dialogs(dir_.path(), false, false);
    EXPECT_EQ(Capture(1000, &dialog), VEXA_ERROR_FAILED) << "the capture dialog";
    EXPECT_EQ(Capture(1000, nullptr), VEXA_ERROR_FAILED) << "a null option shows the dialog";
  }
  // The enrolment purposes run the enrolment flow, which needs an output for its FIR
  // (a capture takes none), so the call ends before any window or frame.
  EXPECT_EQ(CaptureEx(host_, fir_, 4, nullptr, 1000, &audit_, &windowless, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT)
      << "enrolment";
  EXPECT_EQ(reader().Count("Capture 100"), 0u);
  EXPECT_EQ(log_.frames, 0);
}

TEST_F(CaptureFlowTest, EnrolmentPurposeShowsTheWizard) {
  OpenPlemar("frame 80\nrepeat\n");
  const WindowOption windowless = Windowless();
  std::atomic<bool> ended{false};
  std::uint32_t code = 0;
  std::thread flow([&] {
    code = CaptureEx(host_, fir_, 4, &captured_, 1000, &audit_, &windowless, nullptr, 0);
    ended = true;
  });
  ASSERT_NE(platform::ui::WaitForDialog(6020), 0u);
  platform::ui::PressKey(platform::ui::kKeyEscape);
  ASSERT_TRUE(platform::ui::AnswerMessageBox(platform::ui::kIdYes));
  // The wizard ends from a timer: time moves until it has.
  while (!ended) {
    clock_.Advance(20);
    platform::ui::WakeAllQueues();
    std::this_thread::yield();
  }
  flow.join();
  EXPECT_EQ(code, VEXA_CANCELLED) << "cancelled on its welcome page";
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED});
  EXPECT_EQ(captured_, nullptr);
  EXPECT_EQ(reader().Count("Capture 100"), 0u);
}

TEST_F(CaptureFlowTest, DeviceControlSwitchesTheReaderAroundEveryCapture) {
  for (std::uint32_t control : {1u, 5u}) {
    OpenPlemar("frame 80 image @A\nframe 80 image @A\n");
    const WindowOption window = Windowless();
    CaptureOption option{};
    option.DeviceControl = control;
    ASSERT_EQ(Capture(1000, &window, &option), 0u);
    const std::string expected =
        std::string(control == 1 ? "WriteData 0 0\n" : "") + "WriteData 0 0\nCapture 100\nWriteData 0 1\n";
    const std::string log = reader().Log();
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(reader().Count("WriteData 0 0"), control == 1 ? 2u : 1u);
    fir_.FreeFIRHandle(captured_);
    fir_.FreeFIRHandle(audit_);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureFlowTest, VerifiesTheSameFinger) {
  OpenPlemar("frame 80 image @A\nframe 80 image @A\nend\n");
  const WindowOption window = Windowless();
  ASSERT_EQ(Verify(fir_.Make(kFingerA, true), 1000, &window), 0u);
  EXPECT_EQ(result_[1], 1u);
  EXPECT_EQ(result_[0], 0xEE) << "one byte written";
  EXPECT_EQ(result_[2], 0xEE) << "one byte written";
  // The payload must hold 3 bytes before its last one, index 2, can be read.
  ASSERT_EQ(payload_.Length, 3u);
  EXPECT_EQ(payload_.Data[2], 9u);
  ASSERT_NE(audit_, nullptr);
  EXPECT_TRUE(FakeFirOps::Of(audit_).raw);
  EXPECT_EQ(FakeFirOps::Of(audit_).finger, kFingerA);
  EXPECT_EQ(fir_.processed_inputs, 1) << "the raw stored FIR is processed first";
  // Left: the stored FIR, the audit FIR; the captured FIR and the processed stored FIR are freed.
  EXPECT_EQ(fir_.live(), 2u);
  EXPECT_EQ(fir_.bad_frees, 0);
  // After a match the payload belongs to the caller, who has to free it.
  fir_.FreePayload(&payload_);
}

TEST_F(CaptureFlowTest, AnotherFingerIsCapturedAgainUntilTheTimeOut) {
  // Status 60 frames too: after a failed verification the time-out is a plain one.
  OpenPlemar("frame 80 image @B status 60\nframe 80 image @B\nframe 10\nrepeat\n");
  const WindowOption window = Windowless(100);
  EXPECT_EQ(Verify(fir_.Make(kFingerA, false), 1000, &window), VEXA_TIMEOUT);
  EXPECT_EQ(result_[1], 0u);
  EXPECT_EQ(payload_.Length, 0u);
  EXPECT_EQ(payload_.Data, nullptr);
  EXPECT_EQ(audit_, nullptr);
  EXPECT_GE(fir_.verifications, 2);
  // Each verification fails here, and the reader is refreshed once after each failure, so the two
  // counts agree.
  EXPECT_EQ(reader().Count("Refresh"), static_cast<std::size_t>(fir_.verifications));
  EXPECT_EQ(fir_.live(), 1u) << "only the caller's stored FIR is left";
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_TIMEOUT});
}

TEST_F(CaptureFlowTest, MatchAfterMismatchesFreesEveryEarlierAttempt) {
  OpenPlemar(
      "frame 80 image @B\nframe 80 image @B\nframe 80 image @B\nframe 80 image @B\n"
      "frame 80 image @A\nframe 80 image @A\n");
  const WindowOption window = Windowless();
  ASSERT_EQ(Verify(fir_.Make(kFingerA, false), 1000, &window), 0u);
  EXPECT_EQ(result_[1], 1u);
  EXPECT_EQ(fir_.verifications, 3);
  EXPECT_EQ(FakeFirOps::Of(audit_).finger, kFingerA);
  EXPECT_EQ(fir_.live(), 2u) << "stored and audit";
  EXPECT_EQ(fir_.payloads, 1);
  fir_.FreePayload(&payload_);
}

TEST_F(CaptureFlowTest, LpVerificationComparesTheRawCapture) {
  OpenPlemar("frame 80 image @A\nframe 80 image @A\n");
  const WindowOption window = Windowless();
  EXPECT_EQ(Verify(fir_.Make(kFingerA, false), 1000, &window, nullptr, 1), 0u);
  EXPECT_EQ(result_[1], 1u) << "the stand-in refuses a processed capture on the LP path";
  fir_.FreePayload(&payload_);
}

TEST_F(CaptureFlowTest, VerificationModes) {
  struct Case {
    std::uint32_t mode;
    const char* script;
    std::uint8_t ended_on;
    int verifications;
    std::uint32_t method;
  };
  for (const Case& c : {
           Case{VEXA_CAPTURE_UNTIL_NO_MATCH,
                "frame 80 image @A\nframe 80 image @A\nframe 80 image @B\nframe 80 image @B\n", kFingerB, 2,
                VEXA_MATCH_METHOD_PLAIN},
           Case{VEXA_CAPTURE_UNTIL_MATCH,
                "frame 80 image @B\nframe 80 image @B\nframe 80 image @A\nframe 80 image @A\n", kFingerA, 2,
                VEXA_MATCH_METHOD_NEAR_COPY},
       }) {
    SCOPED_TRACE(c.mode);
    OpenPlemar(c.script);
    fir_.verifications = 0;
    fir_.methods.clear();
    FIRHandle compare = fir_.Make(kFingerA, true);  // raw: processed before comparing
    const InputFIR compare_input = HandleInput(&compare);
    CaptureOption option{};
    option.VerificationMode = c.mode;
    option.CompareFIR = &compare_input;
    const WindowOption window = Windowless();
    ASSERT_EQ(Capture(1000, &window, &option), 0u);
    EXPECT_EQ(FakeFirOps::Of(captured_).finger, c.ended_on);
    EXPECT_EQ(fir_.verifications, c.verifications);
    EXPECT_EQ(fir_.methods.back(), c.method);
    EXPECT_EQ(fir_.live(), 3u) << "compare FIR, captured and audit";
    for (FIRHandle h : {captured_, audit_, compare}) fir_.FreeFIRHandle(h);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureFlowTest, UnusableFIRsEndTheFlowWithTheirCode) {
  OpenPlemar("frame 80 image @A\nrepeat\n");
  const WindowOption window = Windowless(100);
  InputFIR unusable{};
  unusable.Form = 9;
  EXPECT_EQ(VerifyEx(host_, fir_, &unusable, &result_[1], nullptr, 1000, &audit_, &window, nullptr, 0),
            VEXA_ERROR_INPUT_FIR_FORM)
      << "a stored FIR that cannot be used";
  CaptureOption option{};
  option.VerificationMode = VEXA_CAPTURE_UNTIL_MATCH;
  option.CompareFIR = &unusable;
  EXPECT_EQ(Capture(1000, &window, &option), VEXA_ERROR_INPUT_FIR_FORM) << "nor a compared one";
  option.CompareFIR = nullptr;
  EXPECT_EQ(Capture(1000, &window, &option), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(reader().Count("Capture 100"), 0u) << "no finger is asked for";

  struct Case {
    std::uint32_t verify_code, result;
    int verifications;
  };
  for (const Case c : {Case{0xA000, 0xA000, 1}, Case{0xA030, 0xA030, 1}, Case{0x1F, VEXA_TIMEOUT, 5}}) {
    SCOPED_TRACE(c.verify_code);
    ResetLog();
    log_.advance_ms = 100;
    fir_.verifications = 0;
    fir_.verify_code = c.verify_code;
    EXPECT_EQ(Verify(fir_.Make(kFingerA, false), 1000, &window), c.result);
    EXPECT_EQ(platform::GetLastError(), c.result);
    EXPECT_EQ(fir_.verifications, c.verifications) << "bound data that does not fit ends it at once";
    EXPECT_EQ(audit_, nullptr);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{c.result == VEXA_TIMEOUT ? VEXA_TIMEOUT : VEXA_CANCELLED});
  }
}

TEST_F(CaptureFlowTest, FailedBuildsRetryAndAFailedFinalBuildHandsOutNoAudit) {
  OpenPlemar("frame 80 image @A\nframe 80 image @A\nframe 80 image @A\nframe 80 image @A\n");
  const WindowOption window = Windowless();
  // Build 1 fails, so the first touch is dropped without being compared. Build 2 works and
  // matches, which is the one verification. Build 3, the final one, fails, and the match is given
  // up with VEXA_ERROR_EXTRACTION.
  fir_.failing_builds = {1, 3};  // the first attempt's build, then the final build after the match
  EXPECT_EQ(Verify(fir_.Make(kFingerA, false), 1000, &window), VEXA_ERROR_EXTRACTION);
  EXPECT_EQ(fir_.verifications, 1);
  EXPECT_EQ(reader().Count("Refresh"), 0u) << "a failed build is no mismatch";
  EXPECT_EQ(audit_, nullptr);
  EXPECT_EQ(result_[1], 0u);
  EXPECT_EQ(payload_.Data, nullptr) << "no payload is left behind";
  EXPECT_EQ(fir_.payloads, 0);
  EXPECT_EQ(fir_.live(), 1u);
  EXPECT_EQ(fir_.bad_frees, 0);
}

TEST_F(CaptureFlowTest, VerifyChecksItsArguments) {
  OpenPlemar("frame 80\nrepeat\n");
  const WindowOption window = Windowless();
  FIRHandle stored = fir_.Make(kFingerA, false);
  const InputFIR input = HandleInput(&stored);
  EXPECT_EQ(VerifyEx(host_, fir_, nullptr, &result_[1], nullptr, 1000, nullptr, &window, nullptr, 0),
            VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(VerifyEx(host_, fir_, &input, nullptr, nullptr, 1000, nullptr, &window, nullptr, 0),
            VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(reader().Count("Capture 100"), 0u);
}

}  // namespace
}  // namespace vexa::ui
