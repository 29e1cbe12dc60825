// The adjustment dialog: the slider sets the reader's brightness while the preview runs;
// OK keeps it, Cancel restores the one from before.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "dialog_fixture.h"
#include "platform/last_error.h"
#include "platform/ui/presenter.h"
#include "support/wait_deadline.h"
#include "ui/skin_helpers.h"

namespace vexa::ui {
namespace {

using namespace platform::ui;
using test::FlowThread;

class AdjustDialogTest : public test::DialogFixture {
 protected:
  // The preview's pause after each frame waits for the test's time steps, so frames come
  // as the test moves time on. Were the pauses to move the clock on by themselves, the
  // preview would take frames as fast as it can, and on a loaded machine fill the
  // reader's call log (kept to 1 MiB) before the dialog had served the test's input:
  // the calls the test looks for would never be logged.
  AdjustDialogTest() : DialogFixture(platform::ManualClock::SleepMode::kWaitForAdvance) {}

  // The callback's user pointer is the fixture's log_, which is how the static OnEvent reaches the
  // running test.
  WindowOption Events(std::uint32_t style = 0) {
    WindowOption window{};
    window.Length = sizeof window;
    window.Style = style;
    window.EventCallback = {VEXA_CALLBACK_EVENT, &AdjustDialogTest::OnEvent, &log_};
    return window;
  }
  // The adjustment dialog's event carries no times.
  static std::uint32_t VEXA_CALL OnEvent(void* data, void* user) {
    const auto& event = *static_cast<EventCallbackData*>(data);
    // An EXPECT, since gtest's ASSERT macros can be used only in functions returning void.
    EXPECT_EQ(event.Times, nullptr);
    static_cast<test::CallbackLog*>(user)->events.push_back(event.Code);
    return 0;
  }

  // Built from dir_, which exists by then because base classes are constructed before members.
  test::DialogSkin skin_{dir_.path(), true, true};
};

TEST_F(AdjustDialogTest, OkKeepsTheNewBrightnessAndCancelRestoresTheOld) {
  struct Case {
    const char* keys;  // brightness hot keys: '1' down, '2' up
    bool ok;
    std::uint32_t result, brightness, last_set;
  };
  for (const Case& c :
       {Case{"11", true, VEXA_OK, 40, 40}, Case{"2", false, VEXA_CANCELLED, 50, 50}, Case{"", true, VEXA_OK, 50, 50}}) {
    SCOPED_TRACE(c.keys);
    ResetLog();
    OpenPlemar("frame 80 image @A\nrepeat\n");
    ASSERT_EQ(instance_.sensor_info().Brightness, 50u);
    const WindowOption window = Events();
    FlowThread flow(clock_, [&] { return AdjustDevice(host_, &window); });
    const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(ReadControl(dialog, kAdjustSlider).pos, 50);
    EXPECT_EQ(ReadControl(dialog, kAdjustSlider).high, 100);
    for (const char* key = c.keys; *key; ++key) PressKey(static_cast<std::uint32_t>(*key), kModAlt);
    const int expected = static_cast<int>(c.ok ? c.brightness : 55);
    ASSERT_TRUE(flow.StepUntil([&] { return ReadControl(dialog, kAdjustSlider).pos == expected; }));
    // The preview applies the slider before the dialog closes.
    ASSERT_TRUE(flow.StepUntil([&] { return reader().Count("SetBrightness " + std::to_string(expected)) > 0; }));
    ClickControl(dialog, c.ok ? kIdOk : kIdCancel);

    EXPECT_EQ(flow.Finish(), c.result);
    EXPECT_EQ(flow.last_error(), c.result);
    EXPECT_EQ(instance_.sensor_info().Brightness, c.brightness);
    const std::string log = reader().Log();
    const std::string last = "SetBrightness " + std::to_string(c.last_set) + "\n";
    EXPECT_EQ(log.rfind("SetBrightness"), log.rfind(last)) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    EXPECT_EQ(log_.events, std::vector<std::uint32_t>{c.result});
    EXPECT_EQ(reader().Count("SetCallback 1 null"), 1u) << "the preview let go of the reader";
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(AdjustDialogTest, TheSliderTakesTheMouseAndTheReaderFollowsItLive) {
  OpenPlemar("frame 80 image @A\nrepeat\n");
  const WindowOption window = Events();
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, &window); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const WindowId slider = GetChildById(dialog, kAdjustSlider);
  const auto control = std::dynamic_pointer_cast<CBitmapSliderCtrl>(GetHandler(slider));
  ASSERT_NE(control, nullptr);
  const Rect screen = GetScreenRect(slider);
  const Rect thumb = control->ThumbRect();  // at 50
  const int track = screen.width() - thumb.width();
  const Point grip{screen.left + thumb.left + thumb.width() / 2, screen.top + screen.height() / 2};
  // Each move reaches the reader while the dialog is open (the log is cleared first: the
  // preview fills it fast).
  auto reaches = [&](const std::function<void()>& act, int pos) {
    reader().ClearLog();
    act();
    return flow.StepUntil([&] { return reader().Count("SetBrightness " + std::to_string(pos)) > 0; }) &&
           ReadControl(dialog, kAdjustSlider).pos == pos;
  };
  // Dragged right by a fifth of the track: 70.
  EXPECT_TRUE(reaches([&] { DragMouse(grip, {grip.x + track / 5, grip.y}); }, 70));
  // The press gave it the focus: the keys move it too.
  EXPECT_EQ(GetFocus(), slider);
  EXPECT_TRUE(reaches([] { PressKey(kKeyRight); }, 71));
  EXPECT_TRUE(reaches([] { PressKey(kKeyHome); }, 0));
  // A press in the channel right of the thumb: one page (a fifth of 0..100).
  EXPECT_TRUE(reaches(
      [&] {
        InputMouse(msg::kLButtonDown, {screen.right - 2, grip.y});
        InputMouse(msg::kLButtonUp, {screen.right - 2, grip.y});
      },
      20));
  ClickControl(dialog, kIdOk);
  EXPECT_EQ(flow.Finish(), VEXA_OK);
  EXPECT_EQ(instance_.sensor_info().Brightness, 20u);
  ASSERT_EQ(instance_.CloseDevice(4), 0u);
}

TEST_F(AdjustDialogTest, EachPreviewFrameReachesTheDisplay) {
  OpenPlemar("frame 80 image @A\nrepeat\n");
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
  ASSERT_NE(flow.WaitForDialog(kAdjustDialogTemplate), 0u);
  ASSERT_TRUE(flow.StepUntil([&] { return reader().Count("CaptureFrame image") >= 2; }));
  auto eventually = [](const std::function<bool()>& done) {
    const auto give_up = test::WaitDeadline(10);
    while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    return done();
  };
  // Once the preview pauses after a frame, time moved on by that pause and the dialog's
  // thread not woken: no input and no timer, so only the preview's word of its new
  // frame has the display repaint.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(eventually([&] { return clock_.sleepers() == 1; }));
    const std::uint64_t changes = ChangeCount();
    clock_.Advance(kFramePauseMs);
    ASSERT_TRUE(eventually([&] { return ChangeCount() != changes; })) << "frame " << frame;
  }
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(AdjustDialogTest, KeysEndTheDialog) {
  struct Case {
    std::uint32_t key, modifiers, result;
  };
  for (const Case& c : {Case{'D', kModAlt, VEXA_OK}, Case{'C', kModAlt, VEXA_CANCELLED}, Case{kKeyReturn, 0, VEXA_OK},
                        Case{kKeyEscape, 0, VEXA_CANCELLED}}) {
    SCOPED_TRACE(c.key);
    OpenPlemar("frame 80\nrepeat\n");
    FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
    ASSERT_NE(flow.WaitForDialog(kAdjustDialogTemplate), 0u);
    PressKey(c.key, c.modifiers);
    EXPECT_EQ(flow.Finish(), c.result);
    ASSERT_EQ(instance_.CloseDevice(4), 0u);
  }
}

TEST_F(AdjustDialogTest, BrightnessKeysStayInsideTheSliderRange) {
  struct Case {
    int from, down, up;
  };
  // The step is 5 and stops at the ends: 3 goes down to 0 and 97 up to 100. The cases 6 to 1 and
  // 94 to 99 show that a full step that fits is not rounded to the end.
  for (const Case& c : {Case{0, 0, 5}, Case{3, 0, 8}, Case{5, 0, 10}, Case{6, 1, 11}, Case{50, 45, 55},
                        Case{94, 89, 99}, Case{95, 90, 100}, Case{97, 92, 100}, Case{100, 95, 100}}) {
    EXPECT_EQ(BrightnessDown(c.from), c.down) << c.from;
    EXPECT_EQ(BrightnessUp(c.from), c.up) << c.from;
  }
}

TEST_F(AdjustDialogTest, ParentHiddenWhileShownAndMovedWhereTheDialogWas) {
  OpenPlemar("frame 80\nrepeat\n");
  const WindowId parent = CreateWindow({.class_name = "application",
                                        .rect = Rect::FromSize(300, 200, 50, 40),
                                        .visible = true,
                                        .handler = std::make_shared<Window>()});
  WindowOption window = Events(VEXA_STYLE_AT_PARENT | VEXA_STYLE_NOT_TOPMOST);
  window.ParentWindow = parent;
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, &window); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(IsTopmost(dialog));
  const Rect at = GetWindowRect(dialog);
  EXPECT_EQ(at.left, 300);
  EXPECT_EQ(at.top, 200);
  ASSERT_TRUE(flow.StepUntil([&] { return !IsWindowVisible(parent); }));
  MoveWindow(dialog, Rect::FromSize(20, 30, at.width(), at.height()));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
  EXPECT_TRUE(IsWindowVisible(parent));
  EXPECT_EQ(GetWindowRect(parent), Rect::FromSize(20, 30, 50, 40));
  DestroyWindow(parent);
}

TEST_F(AdjustDialogTest, AParentThatIsNoWindowIsIgnored) {
  OpenPlemar("frame 80\nrepeat\n");
  WindowOption window = Events(VEXA_STYLE_AT_PARENT);
  window.ParentWindow = 0xDEADBEEF;
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, &window); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const Rect at = GetWindowRect(dialog);
  EXPECT_EQ(at, PlaceCentred(at, 0)) << "centred on the screen, as without a parent";
  EXPECT_TRUE(IsTopmost(dialog));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(AdjustDialogTest, HoldingAltShowsTheHotKeyLetters) {
  OpenPlemar("frame 80\nrepeat\n");
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const auto object = DialogObject<CNewAdjustDlg>(dialog);
  ASSERT_TRUE(object);
  for (int repeat = 0; repeat < 4; ++repeat) InputKey(kKeyAlt, kModAlt, true);
  ASSERT_TRUE(flow.StepUntil([&] { return object->hot_key_hints_shown(); }));
  InputKey(kKeyAlt, kModAlt, false);
  ASSERT_TRUE(flow.StepUntil([&] { return !object->hot_key_hints_shown(); }));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(AdjustDialogTest, ExtremeLayoutNumbersDrawWithoutHarm) {
  test::DialogSkin::Strings extreme;
  for (std::uint32_t id = 242; id <= 261; ++id) extreme[id] = id % 2 ? "2147483647" : "-2147483648";
  for (std::uint32_t id = 140; id <= 160; ++id) extreme[id] = "99999";
  for (std::uint32_t id = 197; id <= 202; ++id) extreme[id] = "-7";
  for (std::uint32_t id = 286; id <= 288; ++id) extreme[id] = "-1";
  test::DialogSkin skin(dir_.path(), true, true, extreme);
  OpenPlemar("frame 80 image @A\nrepeat\n");
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const auto object = DialogObject<CNewAdjustDlg>(dialog);
  for (int repeat = 0; repeat < 4; ++repeat) InputKey(kKeyAlt, kModAlt, true);
  ASSERT_TRUE(flow.StepUntil([&] { return object->hot_key_hints_shown(); }));
  PressKey('2', kModAlt);
  ASSERT_TRUE(flow.StepUntil([&] { return reader().Count("SetBrightness 55") > 0; }));
  EXPECT_GT(Snapshot(dialog).width(), 0);
  InputKey(kKeyAlt, kModAlt, false);
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

// The quality bar under the preview shows the quality of the frames the reader takes.
TEST_F(AdjustDialogTest, TheQualityBarShowsThePreviewFramesQuality) {
  OpenPlemar("frame 63 image @A\nrepeat\n");
  FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
  const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(flow.StepUntil([&] { return ReadControl(dialog, kAdjustProgressBar).pos == 63; }));
  PressKey(kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(AdjustDialogTest, NoReaderOrNoDialog) {
  platform::SetLastError(77);
  EXPECT_EQ(AdjustDevice(host_, nullptr), VEXA_ERROR_DEVICE_NOT_OPEN);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_DEVICE_NOT_OPEN);

  OpenPlemar("frame 80\nrepeat\n");
  const WindowOption window = Events();
  {
    test::DialogSkin capture_only(dir_.path(), true, false);
    EXPECT_EQ(AdjustDevice(host_, &window), VEXA_ERROR_FAILED);
  }
  EXPECT_TRUE(log_.events.empty());
  EXPECT_EQ(reader().Count("SetBrightness 50"), 0u) << "the reader was not touched";
}

// With the library's own skin, whose blinking mark asks the user to place a finger.
class AdjustDialogOwnSkinTest : public test::DialogFixture {
 protected:
  AdjustDialogOwnSkinTest() : DialogFixture(platform::ManualClock::SleepMode::kWaitForAdvance) {}
};

TEST_F(AdjustDialogOwnSkinTest, TheFingerPromptBlinksOnlyWhileNoFingerIsOnTheReader) {
  Rect mark;
  {
    const platform::ModuleStateScope resources = UseSkinResources();
    const std::optional<Bitmap> picture = LoadBitmapResource(1139);  // the mark's first picture
    ASSERT_TRUE(picture);
    const Point at = LayoutPoint(246, 161, 121);
    mark = Rect::FromSize(at.x, at.y, picture->width(), picture->height());
  }
  // What the mark's place shows over three blinks, once the preview has had frames.
  auto pictures = [&](const std::string& script) {
    std::set<std::vector<Color>> seen;
    OpenPlemar(script);
    FlowThread flow(clock_, [&] { return AdjustDevice(host_, nullptr); });
    const WindowId dialog = flow.WaitForDialog(kAdjustDialogTemplate);
    EXPECT_NE(dialog, 0u);
    EXPECT_TRUE(flow.StepUntil([&] { return reader().Count("CaptureFrame image") >= 2; }));
    // A look every fifth step (50 ms) sees each 800 ms phase many times, and keeps a
    // sanitizer build, where a snapshot is slow, well inside the wait's safety net.
    const std::uint32_t from = clock_.NowMs();
    int step = 0;
    EXPECT_TRUE(flow.StepUntil([&] {
      if (step++ % 5 == 0) {
        const Surface shot = Snapshot(dialog);
        std::vector<Color> pixels;
        for (int y = mark.top; y < mark.bottom; ++y)
          for (int x = mark.left; x < mark.right; ++x) pixels.push_back(shot.Pixel(x, y));
        seen.insert(pixels);
      }
      return clock_.NowMs() - from > 2500;
    }));
    PressKey(kKeyEscape);
    EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
    EXPECT_EQ(instance_.CloseDevice(4), 0u);
    return seen;
  };
  const std::set<std::vector<Color>> no_finger = pictures("lift\nframe 0\nrepeat\n");
  EXPECT_EQ(no_finger.size(), 2u) << "without a finger the prompt blinks";
  const std::set<std::vector<Color>> finger = pictures("frame 80 image @A\nrepeat\n");
  ASSERT_EQ(finger.size(), 1u) << "with a finger down nothing blinks";
  EXPECT_EQ(no_finger.count(*finger.begin()), 0u) << "with a finger down the prompt does not show";
}

}  // namespace
}  // namespace vexa::ui
