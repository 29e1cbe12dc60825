// Capture and verification through the capture dialog, driven as a user would drive it.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "platform/last_error.h"
#include "ui/capture_flow.h"

namespace vexa::ui {
namespace {

using namespace platform::ui;
using test::FakeFirOps;
using test::FlowThread;
using test::kFingerA;
using test::kFingerB;

class CaptureDialogTest : public test::DialogFixture {
 protected:
  std::uint32_t Capture(std::int32_t timeout, const WindowOption* window) {
    return CaptureEx(host_, fir_, 2, &captured_, timeout, &audit_, window, nullptr, 0);
  }
  std::uint32_t Verify(FIRHandle stored, std::int32_t timeout, const WindowOption* window) {
    stored_handle_ = stored;
    stored_input_ = HandleInput(&stored_handle_);
    return VerifyEx(host_, fir_, &stored_input_, &result_, nullptr, timeout, &audit_, window, nullptr, 0);
  }

  // Starts a capture through the dialog with no time-out and waits until the dialog
  // shows and frames come; *dialog is 0 when it does not show.
  std::unique_ptr<FlowThread> StartCapture(WindowId* dialog, std::uint32_t style = 0) {
    // The option goes into a field because the flow's thread goes on using it through a pointer
    // after this function has returned; a local would be gone by then.
    window_ = WithDialog(style);
    auto flow = std::make_unique<FlowThread>(clock_, [this] { return Capture(VEXA_CAPTURE_TIMEOUT_NONE, &window_); });
    *dialog = flow->WaitForDialog(kCaptureDialogTemplate);
    // A gtest ASSERT needs a function that returns void, so a failure travels through *dialog
    // instead. The caller's ASSERT_NE(dialog, 0u) then catches frames that did not come as well as
    // a dialog that did not show.
    if (*dialog && !SeeFrames(*flow, 4)) *dialog = 0;
    // With no time-out the capture goes on until something ends it, so with a script of poor
    // frames the caller has to send a cancel or a callback stop before Finish() can return.
    return flow;
  }

  // The first flag puts the capture dialog into the skin, the second the adjust dialog. Tests that
  // need other resources load a second skin over this one.
  test::DialogSkin skin_{dir_.path(), true, true};
  WindowOption window_{};
  FIRHandle captured_ = nullptr;
  FIRHandle audit_ = nullptr;
  FIRHandle stored_handle_ = nullptr;
  InputFIR stored_input_{};
  // 0xEE is neither of the two flag values, so a 0 or 1 found here was written by the flow.
  std::uint8_t result_ = 0xEE;
};

TEST_F(CaptureDialogTest, CapturesTheBetterFrameIntoBothFIRs) {
  // The two touch frames carry different fingers, so the finger in the finished FIR tells which
  // frame was taken: 70 beats 60, which makes it finger A.
  OpenPlemar("frame 0\nframe 60 image @B\nframe 70 image @A\nend\n");
  const WindowOption window = WithDialog();
  FlowThread flow(clock_, [&] { return Capture(VEXA_CAPTURE_TIMEOUT_DEFAULT, &window); });
  const WindowId dialog = flow.WaitForDialog(kCaptureDialogTemplate);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(IsTopmost(dialog));
  const Rect cancel = GetWindowRect(GetChildById(dialog, kIdCancel));
  EXPECT_EQ(cancel.left, test::kSkinCancelX) << "the skin's layout";
  EXPECT_EQ(cancel.top, test::kSkinCancelY);
  EXPECT_TRUE(ReadControl(dialog, kCaptureAdjustButton).visible);

  ASSERT_EQ(flow.Finish(), VEXA_OK);
  EXPECT_EQ(flow.last_error(), VEXA_OK);
  ASSERT_TRUE(captured_ && audit_);
  EXPECT_EQ(FakeFirOps::Of(captured_).finger, kFingerA);
  EXPECT_EQ(FakeFirOps::Of(captured_).quality, 70u);
  EXPECT_TRUE(FakeFirOps::Of(audit_).raw);
  // The count covers the captured and the audit FIR. A third would be one that the flow made on
  // the way and did not free.
  EXPECT_EQ(fir_.live(), 2u);
  EXPECT_EQ(log_.qualities, (std::vector<std::uint32_t>{0, 60, 70}));
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_OK});
  // The dialog's start, the empty frame's capture start and the end, in order; the
  // worker starts 100 ms after the dialog and its outcome closes it 100 ms later.
  ASSERT_EQ(log_.event_times.size(), 3u);
  EXPECT_LE(log_.event_times[0], log_.event_times[1]);
  EXPECT_LE(log_.event_times[1], log_.event_times[2]);
  EXPECT_GE(log_.event_times[2] - log_.event_times[0], 200u);
  EXPECT_EQ(FindDialog(kCaptureDialogTemplate), 0u) << "the dialog is gone";
  // The sensor drew into the dialog's image control, not into no window.
  EXPECT_EQ(reader().Count("Capture 100"), 1u);
}

TEST_F(CaptureDialogTest, VerificationMatchesOrTimesOut) {
  struct Case {
    const char* script;
    std::int32_t timeout;
    std::uint32_t result, flag, event;
  };
  // The stored finger is A in each case. The first script shows A and matches, with a time-out of
  // 0 meaning none. The other two can end only by their time-out, because B does not match and a
  // quality of 10 is too low to be taken.
  for (const Case& c : {
           Case{"frame 80 image @A\nframe 80 image @A\nend\n", 0, VEXA_OK, 1, VEXA_OK},
           // Another finger is captured again and again until the time-out.
           Case{"frame 80 image @B\nframe 80 image @B\nframe 10\nrepeat\n", 1000, VEXA_TIMEOUT, 0, VEXA_TIMEOUT},
           // Frames with status 60 and no finger compared: the reader kind's code.
           Case{"frame 10 status 60\nrepeat\n", 500, VEXA_TIMEOUT_STATUS_60, 0, VEXA_TIMEOUT_STATUS_60},
       }) {
    SCOPED_TRACE(c.script);
    ResetLog();
    OpenPlemar(c.script);
    const WindowOption window = WithDialog();
    // Each case makes its own stored FIR, on the flow's thread, and leaves it live. That is why
    // this test checks for bad frees and not for a live count.
    FlowThread flow(clock_, [&] { return Verify(fir_.Make(kFingerA, false), c.timeout, &window); });
    EXPECT_EQ(flow.Finish(), c.result);
    EXPECT_EQ(result_, c.flag);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{c.event});
    EXPECT_EQ(audit_ != nullptr, c.result == VEXA_OK) << "an audit FIR only on success";
    // The audit FIR belongs to the caller once it is handed out. Clearing the field as well keeps
    // a freed handle from being taken for the next case's result.
    if (audit_) fir_.FreeFIRHandle(audit_);
    audit_ = nullptr;
    EXPECT_EQ(fir_.bad_frees, 0);
    // The next round opens a reader with the same id, 4, with a new script, so this one has to be
    // closed first.
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureDialogTest, CancelByButtonEscOrHotKey) {
  const std::vector<std::function<void(WindowId)>> cancels = {
      [](WindowId dialog) { ClickControl(dialog, kIdCancel); },
      [](WindowId) { PressKey(kKeyEscape); },
      [](WindowId) { PressKey('C', kModAlt); },
  };
  for (std::size_t i = 0; i < cancels.size(); ++i) {
    SCOPED_TRACE(i);
    ResetLog();
    // A quality of 10 does not complete a capture and there is no time-out, so the cancel is the
    // only thing that can end the flow.
    OpenPlemar("frame 10\nrepeat\n");
    WindowId dialog = 0;
    const auto flow = StartCapture(&dialog);
    ASSERT_NE(dialog, 0u);
    cancels[i](dialog);
    EXPECT_EQ(flow->Finish(), VEXA_CANCELLED);
    EXPECT_EQ(flow->last_error(), VEXA_CANCELLED);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED});
    EXPECT_EQ(captured_, nullptr);
    // No live FIR means that no audit FIR was left behind either, although audit_ itself is not
    // looked at here.
    EXPECT_EQ(fir_.live(), 0u);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureDialogTest, EnterDoesNotCloseTheDialog) {
  OpenPlemar("frame 10\nrepeat\n");
  WindowId dialog = 0;
  const auto flow = StartCapture(&dialog);
  ASSERT_NE(dialog, 0u);
  PressKey(kKeyReturn);
  // Checking straight after the key could pass before the dialog had read it, so the test waits
  // for frames first.
  ASSERT_TRUE(SeeFrames(*flow, 5));
  EXPECT_TRUE(IsInModalLoop(dialog));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow->Finish(), VEXA_CANCELLED);
}

TEST_F(CaptureDialogTest, CaptureCallbackEndsTheCaptureWithTheFrameInHand) {
  OpenPlemar("frame 20 image @B\nrepeat\n");
  // Frames are counted from 0, so a stop at 2 comes with the third frame and the log ends with 3
  // frames. A quality of 20 would not have ended the capture by itself, yet a stop from the
  // callback turns the frame in hand into a FIR and VEXA_OK.
  ResetLog(2);
  const WindowOption window = WithDialog();
  FlowThread flow(clock_, [&] { return Capture(VEXA_CAPTURE_TIMEOUT_NONE, &window); });
  ASSERT_EQ(flow.Finish(), VEXA_OK);
  ASSERT_NE(captured_, nullptr);
  EXPECT_EQ(FakeFirOps::Of(captured_).finger, kFingerB);
  EXPECT_EQ(log_.frames, 3);
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_OK});
}

TEST_F(CaptureDialogTest, UntilStoppedGoodFramesDoNotEndTheCapture) {
  OpenPlemar("frame 80 image @A\nrepeat\n");
  window_ = WithDialog();
  // In the other modes two good frames of one touch are enough to finish. Here six frames of
  // quality 80 pass and the dialog still runs, so only a cancel is left to end it.
  FlowThread flow(clock_, [&] { return Capture(VEXA_CAPTURE_UNTIL_STOPPED, &window_); });
  const WindowId dialog = flow.WaitForDialog(kCaptureDialogTemplate);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(SeeFrames(flow, 6));
  EXPECT_TRUE(IsInModalLoop(dialog));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(CaptureDialogTest, DeviceControlOneTakesATrialFrameFirst) {
  OpenPlemar("frame 80 image @A\nframe 80 image @A\n");
  window_ = WithDialog();
  CaptureOption option{};
  option.DeviceControl = 1;
  FlowThread flow(clock_, [&] {
    return CaptureEx(host_, fir_, 2, &captured_, VEXA_CAPTURE_TIMEOUT_NONE, &audit_, &window_, &option, 0);
  });
  ASSERT_EQ(flow.Finish(), VEXA_OK);
  const std::string log = reader().Log();
  EXPECT_NE(log.find("WriteData 0 0\nCaptureFrame null\nWriteData 0 0\nCapture 100\nWriteData 0 1\n"),
            std::string::npos)
      << log;
}

// The caller and the event callback are told different things: the call returns the lost device,
// while the event carries only VEXA_CANCELLED. With no time-out set, nothing but the failure can
// end the dialog.
TEST_F(CaptureDialogTest, ReaderFailureEndsTheDialog) {
  OpenPlemar("frame 10\nfail 0x35\n");
  const WindowOption window = WithDialog();
  FlowThread flow(clock_, [&] { return Capture(VEXA_CAPTURE_TIMEOUT_NONE, &window); });
  EXPECT_EQ(flow.Finish(), VEXA_ERROR_DEVICE_LOST);
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED}) << "the event callback hears a cancel";
}

TEST_F(CaptureDialogTest, AdjustButtonAndHotKeyAdjustThenCaptureAgain) {
  const std::vector<std::function<void(WindowId)>> adjusts = {
      [](WindowId dialog) { ClickControl(dialog, kCaptureAdjustButton); },
      [](WindowId) { PressKey('A', kModAlt); },
  };
  for (std::size_t i = 0; i < adjusts.size(); ++i) {
    SCOPED_TRACE(i);
    ResetLog();
    OpenPlemar("frame 10\nrepeat\n");
    WindowId dialog = 0;
    const auto owned_flow = StartCapture(&dialog);
    FlowThread& flow = *owned_flow;
    ASSERT_NE(dialog, 0u);
    adjusts[i](dialog);

    const WindowId adjust = flow.WaitForDialog(kAdjustDialogTemplate);
    ASSERT_NE(adjust, 0u);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the capture dialog stays";
    EXPECT_TRUE(IsTopmost(adjust));
    PressKey('1', kModAlt);
    PressKey('1', kModAlt);
    PressKey('D', kModAlt);  // OK
    // The capture starts over and runs until the user cancels it.
    ASSERT_TRUE(flow.StepUntil([&] { return FindDialog(kAdjustDialogTemplate) == 0; }));
    ASSERT_TRUE(SeeFrames(flow, 4));
    ASSERT_TRUE(flow.StepUntil([&] { return test::FocusIsIn(dialog); }));
    PressKey(kKeyEscape);
    EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
    EXPECT_EQ(instance_.sensor_info().Brightness, 40u) << "the instance keeps the new brightness";
    EXPECT_EQ(reader().Count("SetBrightness 40"), 1u);
    EXPECT_EQ(reader().Count("Capture 100"), 2u) << "one capture call before the adjustment, one after";
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_CANCELLED});
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureDialogTest, AfterAnAdjustmentTheTimeOutStartsAgainWithItsFullLength) {
  // Frames move the test clock on, so the time-out is long enough for the key to come
  // before it, and the frames are paced in real time: unpaced, a loaded machine lets the
  // frames run the clock past the time-out before the dialog reads the key.
  constexpr std::int32_t kTimeout = 30000;
  OpenPlemar("interval 2\nframe 10\nrepeat\n");
  window_ = WithDialog();
  FlowThread flow(clock_, [&] { return Capture(kTimeout, &window_); });
  const WindowId dialog = flow.WaitForDialog(kCaptureDialogTemplate);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(SeeFrames(flow, 4));
  PressKey('A', kModAlt);
  ASSERT_NE(flow.WaitForDialog(kAdjustDialogTemplate), 0u);
  // The user spends longer than the whole time-out over the adjustment.
  const std::uint32_t adjust_shown = clock_.NowMs();
  // The wait lasts until more than 31000 ms have gone by, 1000 more than the time-out. A time-out
  // still running from the first start would have expired in that span.
  ASSERT_TRUE(flow.StepUntil([&] { return clock_.NowMs() - adjust_shown > kTimeout + 1000; }));
  EXPECT_TRUE(IsWindow(dialog)) << "no time-out while the adjustment shows";
  // The capture starts again only after this moment.
  const std::uint32_t before_ok = clock_.NowMs();
  PressKey('D', kModAlt);

  EXPECT_EQ(flow.Finish(), VEXA_TIMEOUT);
  EXPECT_EQ(log_.events, std::vector<std::uint32_t>{VEXA_TIMEOUT});
  // One event with three ticks is expected although the capture ran twice; the size check also
  // guards the index below.
  ASSERT_EQ(log_.event_times.size(), 3u);
  // Index 2 is the end tick. Counted from just before OK was pressed, at least 30000 ms must have
  // passed, so neither the first run nor the time spent adjusting is taken off the second run.
  EXPECT_GE(log_.event_times[2] - before_ok, static_cast<std::uint32_t>(kTimeout)) << "the full time-out again";
  EXPECT_EQ(reader().Count("Capture 100"), 2u);
}

TEST_F(CaptureDialogTest, AfterAnAdjustmentACaptureCallbackStopEndsTheCapture) {
  OpenPlemar("frame 10 image @B\nrepeat\n");
  WindowId dialog = 0;
  const auto owned_flow = StartCapture(&dialog);
  FlowThread& flow = *owned_flow;
  ASSERT_NE(dialog, 0u);
  PressKey('A', kModAlt);
  ASSERT_NE(flow.WaitForDialog(kAdjustDialogTemplate), 0u);
  // Esc in the adjust dialog drops only the adjustment. The call goes on and the capture starts
  // again, just as it does after OK.
  PressKey(kKeyEscape);
  ASSERT_TRUE(flow.StepUntil([&] { return FindDialog(kAdjustDialogTemplate) == 0; }));
  // The restarted capture ends as a fresh one would, not with a second adjustment.
  stop_frames_ = true;
  // Frames of quality 10 do not complete a capture, so VEXA_OK can only come from the callback's
  // stop, with the frame in hand giving finger B.
  EXPECT_EQ(flow.Finish(), VEXA_OK);
  ASSERT_NE(captured_, nullptr);
  EXPECT_EQ(FakeFirOps::Of(captured_).finger, kFingerB);
  EXPECT_EQ(reader().Count("SetCallback 1 null"), 3u) << "two capture workers and one preview";
}

TEST_F(CaptureDialogTest, HoldingAltShowsTheHotKeyLetters) {
  OpenPlemar("frame 10\nrepeat\n");
  WindowId dialog = 0;
  const auto owned_flow = StartCapture(&dialog, VEXA_STYLE_NO_PREVIEW);
  FlowThread& flow = *owned_flow;
  ASSERT_NE(dialog, 0u);
  const auto object = DialogObject<CNewCaptureDlg>(dialog);
  ASSERT_TRUE(object);
  for (int repeat = 0; repeat < 3; ++repeat) InputKey(kKeyAlt, kModAlt, true);
  // A fourth repeat, and a key that only marks when the three before it were served.
  InputKey(kKeyAlt, kModAlt, true);
  // The letters appear with the fourth repeat of a held Alt; ThreeAltRepeatsShowNoLetters holds
  // the other side of that limit. Letting Alt go hides them again.
  ASSERT_TRUE(flow.StepUntil([&] { return object->hot_key_hints_shown(); }));
  InputKey(kKeyAlt, kModAlt, false);
  ASSERT_TRUE(flow.StepUntil([&] { return !object->hot_key_hints_shown(); }));
  EXPECT_TRUE(object->finger_absent()) << "no live image with style 0x10000";
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(CaptureDialogTest, TheLiveImageShowsUnlessStyleSaysNone) {
  // The middle of the live image's rectangle (the code's default layout).
  const Point middle{82 + 79 / 2, 71 + 88 / 2};
  // The point tested is (121, 115), from 82 + 39 and 71 + 44 with the halves rounded down. This
  // grey there means that no live image was drawn over the background.
  const Color background = Rgb(223, 223, 223);
  for (std::uint32_t style : {0u, VEXA_STYLE_NO_PREVIEW}) {
    SCOPED_TRACE(style);
    OpenPlemar("frame 10 image @A\nrepeat\n");
    WindowId dialog = 0;
    const auto flow = StartCapture(&dialog, style);
    ASSERT_NE(dialog, 0u);
    // StartCapture has already waited for frames, so a live image has had its chance to be drawn
    // before the picture is taken.
    const Color shown = Snapshot(dialog).Pixel(middle.x, middle.y);
    EXPECT_EQ(shown == background, style == VEXA_STYLE_NO_PREVIEW) << std::hex << shown;
    EXPECT_EQ(DialogObject<CNewCaptureDlg>(dialog)->finger_absent(), style == VEXA_STYLE_NO_PREVIEW);
    PressKey(kKeyEscape);
    EXPECT_EQ(flow->Finish(), VEXA_CANCELLED);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureDialogTest, ThreeAltRepeatsShowNoLetters) {
  OpenPlemar("frame 10\nrepeat\n");
  WindowId dialog = 0;
  const auto flow = StartCapture(&dialog);
  ASSERT_NE(dialog, 0u);
  // The object is fetched while the dialog still shows, because the last check reads it after the
  // flow has ended.
  const auto object = DialogObject<CNewCaptureDlg>(dialog);
  for (int repeat = 0; repeat < 3; ++repeat) InputKey(kKeyAlt, kModAlt, true);
  // Esc comes after the three repeats, so the dialog has seen them once it ends.
  PressKey(kKeyEscape);
  EXPECT_EQ(flow->Finish(), VEXA_CANCELLED);
  EXPECT_FALSE(object->hot_key_hints_shown());
}

TEST_F(CaptureDialogTest, PlacementAtTheParentAndTopmost) {
  struct Case {
    std::uint32_t style;
    bool at_parent, topmost;
  };
  for (const Case& c : {Case{VEXA_STYLE_AT_PARENT, true, true}, Case{VEXA_STYLE_NOT_TOPMOST, false, false},
                        Case{VEXA_STYLE_AT_PARENT | VEXA_STYLE_NOT_TOPMOST, true, false}}) {
    SCOPED_TRACE(c.style);
    ResetLog();
    OpenPlemar("frame 10\nrepeat\n");
    const WindowId parent = CreateWindow({.class_name = "application",
                                          .rect = Rect::FromSize(300, 200, 50, 40),
                                          .visible = true,
                                          .handler = std::make_shared<Window>()});
    ASSERT_NE(parent, 0u);
    WindowOption window = WithDialog(c.style);
    window.ParentWindow = parent;
    FlowThread flow(clock_, [&] { return Capture(VEXA_CAPTURE_TIMEOUT_NONE, &window); });
    const WindowId dialog = flow.WaitForDialog(kCaptureDialogTemplate);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(IsTopmost(dialog), c.topmost);
    const Rect at = GetWindowRect(dialog);
    EXPECT_EQ(at.left == 300 && at.top == 200, c.at_parent);
    ASSERT_TRUE(SeeFrames(flow, 4));
    EXPECT_EQ(IsWindowVisible(parent), !c.at_parent) << "the parent hides while the dialog shows";
    // The user moves the dialog; the parent comes back where the dialog was.
    MoveWindow(dialog, Rect::FromSize(20, 30, at.width(), at.height()));
    PressKey(kKeyEscape);
    EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
    EXPECT_TRUE(IsWindowVisible(parent));
    const Rect back = GetWindowRect(parent);
    EXPECT_EQ(back == Rect::FromSize(20, 30, 50, 40), c.at_parent);
    DestroyWindow(parent);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(CaptureDialogTest, ExtremeLayoutNumbersDrawWithoutHarm) {
  test::DialogSkin::Strings extreme;
  // Odd ids get the largest 32-bit integer and even ids the smallest, so adding to or subtracting
  // from such a number could overflow if the drawing code did it in plain 32-bit arithmetic.
  for (std::uint32_t id = 270; id <= 288; ++id) extreme[id] = id % 2 ? "2147483647" : "-2147483648";
  for (std::uint32_t id = 140; id <= 160; ++id) extreme[id] = "99999";
  for (std::uint32_t id = 197; id <= 202; ++id) extreme[id] = "-7";
  test::DialogSkin skin(dir_.path(), true, true, extreme);
  // The script holds a touch and an empty frame, so both ways of painting meet the extreme
  // numbers. The four Alt repeats below bring the hot key letters into the picture too.
  OpenPlemar("frame 10 image @A\nframe 0\nrepeat\n");
  WindowId dialog = 0;
  const auto flow = StartCapture(&dialog);
  ASSERT_NE(dialog, 0u);
  for (int repeat = 0; repeat < 4; ++repeat) InputKey(kKeyAlt, kModAlt, true);
  const auto object = DialogObject<CNewCaptureDlg>(dialog);
  ASSERT_TRUE(flow->StepUntil([&] { return object->hot_key_hints_shown(); }));
  // Paint with the live image and with the guide picture.
  for (int shot = 0; shot < 2; ++shot) {
    ASSERT_TRUE(SeeFrames(*flow, 1));
    EXPECT_EQ(Snapshot(dialog).width(), 200);
  }
  InputKey(kKeyAlt, kModAlt, false);
  PressKey(kKeyEscape);
  EXPECT_EQ(flow->Finish(), VEXA_CANCELLED);
}

TEST_F(CaptureDialogTest, ASkinAskingForAGiantDialogIsRefused) {
  test::DialogSkin giant(dir_.path(), true, true, {}, 32767);
  OpenPlemar("frame 80 image @A\nrepeat\n");
  window_ = WithDialog();
  // The call runs on the test's own thread because the refusal comes before a dialog could block
  // it.
  EXPECT_EQ(Capture(1000, &window_), VEXA_ERROR_FAILED);
  EXPECT_EQ(reader().Count("Capture 100"), 0u);
}

TEST_F(CaptureDialogTest, ASkinWithoutTheDialogGivesAPlainFailure) {
  OpenPlemar("frame 80 image @A\nrepeat\n");
  const WindowOption window = WithDialog();
  {
    // This skin has the adjust dialog but no capture dialog, and it covers the fixture's skin only
    // inside this block.
    test::DialogSkin adjust_only(dir_.path(), false, true);
    // 77 is a marker: finding VEXA_ERROR_FAILED afterwards proves that the flow set the last error
    // itself.
    platform::SetLastError(77);
    EXPECT_EQ(Capture(1000, &window), VEXA_ERROR_FAILED);
    EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_FAILED);
    EXPECT_EQ(Verify(fir_.Make(kFingerA, false), 1000, nullptr), VEXA_ERROR_FAILED) << "a null option too";
  }
  EXPECT_EQ(reader().Count("Capture 100"), 0u);
  // A flow that fails before its dialog shows sends no event, not even the cancel that a reader
  // failure causes later on.
  EXPECT_TRUE(log_.events.empty());
  EXPECT_EQ(fir_.live(), 1u) << "only the stored FIR the test made";
}

}  // namespace
}  // namespace vexa::ui

namespace vexa::ui {
namespace {

using namespace platform::ui;
using test::FlowThread;

// No skin loaded: the library's own resources.
class OwnSkinDialogTest : public test::DialogFixture {};

TEST_F(OwnSkinDialogTest, TheLibrarysOwnSkinCarriesBothDialogs) {
  OpenPlemar("frame 0\nrepeat\n");
  FIRHandle captured = nullptr;
  FlowThread flow(clock_, [&] { return CaptureEx(host_, fir_, 2, &captured, 0, nullptr, nullptr, nullptr, 0); });
  const WindowId dialog = flow.WaitForDialog(kCaptureDialogTemplate);
  ASSERT_NE(dialog, 0u);
  // The background bitmap's size, centred on the screen.
  EXPECT_EQ(GetWindowRect(dialog),
            Rect::FromSize((kHeadlessScreen.width() - 200) / 2, (kHeadlessScreen.height() - 226) / 2, 200, 226));
  EXPECT_TRUE(GetWindowRegion(dialog).has_value());
  EXPECT_EQ(GetWindowRect(GetChildById(dialog, kIdCancel)), Rect::FromSize(108, 189, 70, 24));
  EXPECT_EQ(GetWindowRect(GetChildById(dialog, kCaptureAdjustButton)), Rect::FromSize(22, 189, 70, 24));
  // VEXA_SNAPSHOT_DIR keeps pictures of both dialogs for a person to look at.
  const char* snapshots = std::getenv("VEXA_SNAPSHOT_DIR");
  if (snapshots) SnapshotToPng(dialog, std::string(snapshots) + "/capture.png");

  PressKey('A', kModAlt);
  const WindowId adjust = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(adjust, 0u);
  EXPECT_EQ(GetWindowRect(adjust).width(), 350);
  EXPECT_EQ(GetWindowRect(adjust).height(), 372);
  EXPECT_TRUE(GetWindowRegion(adjust).has_value());
  EXPECT_EQ(GetWindowRect(GetChildById(adjust, kAdjustSlider)), Rect::FromSize(45, 245, 290, 20));
  EXPECT_EQ(GetWindowRect(GetChildById(adjust, kIdOk)), Rect::FromSize(186, 339, 70, 24));
  EXPECT_EQ(GetWindowRect(GetChildById(adjust, kIdCancel)).width(), 70) << "OK and Cancel alike";
  if (snapshots) SnapshotToPng(adjust, std::string(snapshots) + "/adjust.png");
  PressKey(kKeyEscape);
  ASSERT_TRUE(flow.StepUntil([&] { return FindDialog(kAdjustDialogTemplate) == 0 && test::FocusIsIn(dialog); }));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

}  // namespace
}  // namespace vexa::ui
