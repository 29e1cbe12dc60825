#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ui/test_driver.h"
#include "support/wait_deadline.h"
#include "ui/winsys_fixture.h"

namespace vexa::platform::ui::test {
namespace {

constexpr int kTemplate = 4242;
constexpr int kAction = 1019, kLabel = 1020, kProgress = 1021, kSlider = 1022, kDisabled = 1023;
constexpr Color kBackground = Rgb(10, 20, 30);
constexpr Color kOverChildren = Rgb(200, 10, 160);

// A dialog with one of each control: Alt+C cancels, the action button asks a question in
// a message box, a 100 ms timer moves the progress bar, and the slider reports its moves.
class SampleDialog : public Dialog {
 public:
  SampleDialog() : Dialog(kTemplate) {}
  std::atomic<int> answer{0};
  std::atomic<int> slider_reports{0};
  std::atomic<int> sends_served{0};
  WorkerThread worker;
  bool start_worker = false;
  bool topmost = false;

 protected:
  void OnInitDialog() override {
    MakeControl<Button>(id(), kAction, Rect::FromSize(10, 10, 60, 20), "Adjust");
    MakeControl<Static>(id(), kLabel, Rect::FromSize(10, 40, 60, 10), "Ready");
    progress_ = MakeControl<ProgressBar>(id(), kProgress, Rect::FromSize(10, 60, 100, 10));
    slider_ = MakeControl<Slider>(id(), kSlider, Rect::FromSize(10, 80, 100, 10));
    slider_->SetRange(0, 3);
    auto disabled = MakeControl<Button>(id(), kDisabled, Rect::FromSize(80, 10, 30, 20), "Off");
    EnableWindow(disabled->id(), false);
    RegisterHotKey(id(), 1100, kModAlt, 'C');
    SetTimer(id(), 1, 100);
    if (topmost) SetTopmost(id(), true);
    if (start_worker) {
      const WindowId self = id();
      worker.Start([this, self](std::stop_token stop) {
        // Reports to the dialog until told to stop; the last report may be in flight
        // while the dialog is stopping this thread.
        while (!stop.stop_requested()) SendMessage(self, msg::kUser);
      });
    }
  }
  void OnDestroy() override {
    worker.Stop();
    UnregisterHotKey(id(), 1100);
  }
  bool PreTranslateMessage(const Message& m) override {
    if (m.id == msg::kHotKey && m.wparam == 1100) {
      OnCancel();
      return true;
    }
    return false;
  }
  void OnTimer(std::uintptr_t) override { progress_->SetPos(progress_->pos() + 1); }
  bool OnCommand(int control_id, std::uint16_t notification) override {
    if (control_id == kAction) {
      answer = MessageBox(id(), "Adjust now?", "Question", MessageBoxButtons::kOkCancel);
      return true;
    }
    if (control_id == kSlider && notification == kNotifyScroll) {
      ++slider_reports;
      return true;
    }
    return Dialog::OnCommand(control_id, notification);
  }
  std::intptr_t OnOtherMessage(const Message& m) override {
    if (m.id == msg::kUser) ++sends_served;
    return 0;
  }
  void OnPaint(DeviceContext& dc) override {
    const Rect r = GetWindowRect(id());
    dc.FillRect({0, 0, r.width(), r.height()}, kBackground);
  }
  // A mark over the corner of the Adjust button, drawn after the button painted.
  void OnPaintOverChildren(DeviceContext& dc) override { dc.FillRect({64, 24, 66, 26}, kOverChildren); }

 private:
  std::shared_ptr<ProgressBar> progress_;
  std::shared_ptr<Slider> slider_;
};

// Runs the dialog on a thread of its own, as a flow would, and hands back its result.
class DialogRun {
 public:
  explicit DialogRun(std::shared_ptr<SampleDialog> dialog)
      : dialog_(std::move(dialog)), result_(std::async(std::launch::async, [d = dialog_] {
          return d->DoModal(0, Rect::FromSize(100, 100, 200, 100), "Sample");
        })) {
    window = WaitForDialog(kTemplate);
  }
  std::intptr_t Result() { return result_.get(); }
  WindowId window = 0;

 private:
  std::shared_ptr<SampleDialog> dialog_;
  std::future<std::intptr_t> result_;
};

class FrameworkTest : public WinsysTest {};

TEST_F(FrameworkTest, ControlsReportTheirStateAndEscCancels) {
  auto dialog = std::make_shared<SampleDialog>();
  DialogRun run(dialog);
  ASSERT_NE(run.window, 0u);
  const ControlState label = ReadControl(run.window, kLabel);
  EXPECT_TRUE(label.exists && label.visible && label.enabled);
  EXPECT_EQ(label.text, "Ready");
  EXPECT_EQ(ReadControl(run.window, kSlider).high, 3);
  EXPECT_FALSE(ReadControl(run.window, kDisabled).enabled);
  EXPECT_FALSE(ReadControl(run.window, 9999).exists);
  EXPECT_FALSE(ClickControl(run.window, 9999));
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
  EXPECT_FALSE(IsWindow(run.window));
}

TEST_F(FrameworkTest, AltHotKeyGoesThroughThePreTranslateChain) {
  DialogRun run(std::make_shared<SampleDialog>());
  PressKey('C', kModAlt);
  EXPECT_EQ(run.Result(), kIdCancel);
  // The dialog released its hot key as it closed.
  const WindowId w = CreateWindow({});
  EXPECT_TRUE(RegisterHotKey(w, 1, kModAlt, 'C'));
}

TEST_F(FrameworkTest, MessageBoxKeepsTheDialogTimersRunning) {
  ManualClock clock(0, ManualClock::SleepMode::kAdvanceOnSleep);
  ScopedClockOverride use(clock);
  auto dialog = std::make_shared<SampleDialog>();
  DialogRun run(dialog);
  ClickControl(run.window, kDisabled);  // disabled: no message box
  ClickControl(run.window, kAction);
  ASSERT_NE(WaitForDialog(kMessageBoxTemplate), 0u);
  EXPECT_EQ(MessageBoxText(), "Adjust now?");
  EXPECT_FALSE(IsWindowEnabled(run.window));  // the box is modal to the dialog

  // Two timer periods pass while the box is up; the dialog's timer still moves the bar.
  for (int tick = 1; tick <= 2; ++tick) {
    clock.Advance(100);
    WakeAllQueues();
    while (ReadControl(run.window, kProgress).pos < tick) std::this_thread::yield();
  }
  EXPECT_EQ(ReadControl(run.window, kProgress).pos, 2);
  ASSERT_TRUE(AnswerMessageBox(kIdCancel));
  while (dialog->answer == 0) std::this_thread::yield();
  EXPECT_EQ(dialog->answer, kIdCancel);
  EXPECT_TRUE(IsWindowEnabled(run.window));
  PressKey(kKeyReturn);
  EXPECT_EQ(run.Result(), kIdOk);
}

TEST_F(FrameworkTest, DialogsAndMessageBoxesOpenCentredWithTheirTitles) {
  auto dialog = std::make_shared<SampleDialog>();
  DialogRun run(dialog);
  EXPECT_EQ(GetWindowRect(run.window), PlaceCentred(Rect{0, 0, 200, 100}, 0)) << "centred on the screen";
  EXPECT_EQ(GetWindowText(run.window), "Sample");
  struct Case {
    const char* what;
    Point owner_at;
  };
  const Rect screen = GetScreenArea();
  for (const Case& c : {Case{"inside the screen", {300, 200}}, Case{"near the right edge", {screen.right - 120, 40}},
                        Case{"past the bottom-left corner", {-150, screen.bottom - 30}}}) {
    SCOPED_TRACE(c.what);
    const Rect owner = Rect::FromSize(c.owner_at.x, c.owner_at.y, 200, 100);
    MoveWindow(run.window, owner);
    dialog->answer = 0;
    PostMessage(run.window, msg::kCommand, PackCommand(kAction, kNotifyClicked));
    const WindowId box = WaitForDialog(kMessageBoxTemplate);
    ASSERT_NE(box, 0u);
    const Rect r = GetWindowRect(box);
    EXPECT_EQ(GetWindowText(box), "Question");
    EXPECT_EQ(r.Intersect(screen), r) << "wholly on the screen";
    EXPECT_EQ(r, PlaceCentred(r, run.window));
    if (owner.Intersect(screen) == owner) {
      EXPECT_EQ(r.left + r.width() / 2, owner.left + owner.width() / 2);
      EXPECT_EQ(r.top + r.height() / 2, owner.top + owner.height() / 2);
    }
    ASSERT_TRUE(AnswerMessageBox(kIdOk));
    while (dialog->answer == 0) std::this_thread::yield();
  }
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
}

TEST_F(FrameworkTest, MessageBoxOfATopmostDialogTakesTheClicks) {
  auto dialog = std::make_shared<SampleDialog>();
  dialog->topmost = true;
  DialogRun run(dialog);
  ClickControl(run.window, kAction);
  ASSERT_NE(WaitForDialog(kMessageBoxTemplate), 0u);
  ASSERT_TRUE(AnswerMessageBox(kIdOk));
  while (dialog->answer == 0) std::this_thread::yield();
  EXPECT_EQ(dialog->answer, kIdOk) << "the box opened above its topmost owner";
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
}

TEST_F(FrameworkTest, SliderMovesWithKeysInsideItsRange) {
  auto dialog = std::make_shared<SampleDialog>();
  DialogRun run(dialog);
  SendMessage(run.window, msg::kNull);  // the dialog has set up its focus
  SetFocus(GetChildById(run.window, kSlider));
  for (int i = 0; i < 5; ++i) PressKey(kKeyUp);  // the fourth and fifth are past the top
  PressKey(kKeyDown);
  SendMessage(run.window, msg::kNull);
  while (dialog->slider_reports < 4) std::this_thread::yield();
  EXPECT_EQ(ReadControl(run.window, kSlider).pos, 2);
  SetFocus(run.window);
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
  EXPECT_EQ(dialog->slider_reports, 4);
}

TEST_F(FrameworkTest, SliderTakesTheMouseAndThenTheKeys) {
  auto dialog = std::make_shared<SampleDialog>();
  DialogRun run(dialog);
  const WindowId slider = GetChildById(run.window, kSlider);
  // 100 wide with a thumb 4 wide over 0..3: the thumb's left edge moves 32 a step.
  const Rect r = GetScreenRect(slider);
  auto at = [&](int x) { return Point{r.left + x, r.top + r.height() / 2}; };
  auto press = [&](int x) {
    InputMouse(msg::kLButtonDown, at(x));
    InputMouse(msg::kLButtonUp, at(x));
  };
  auto settle = [&](int pos) {
    const auto give_up = vexa::test::WaitDeadline(10);
    while (ReadControl(run.window, kSlider).pos != pos && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    return ReadControl(run.window, kSlider).pos;
  };
  struct Step {
    std::function<void()> act;
    int pos;
  };
  const std::vector<Step> steps{
      // A press in the channel moves one page toward it (a fifth of 0..3 is below one: one step).
      {[&] { press(60); }, 1},
      {[&] { press(5); }, 0},
      {[&] { press(90); }, 1},
      // The thumb, taken by its middle, follows the mouse to the nearest step and stops at the ends.
      {[&] { DragMouse(at(34), at(97)); }, 3},
      {[&] { DragMouse(at(97), at(40)); }, 1},
      {[&] { DragMouse(at(34), at(-50)); }, 0},
      // A move without the button drags nothing; the keys work once the press gave the focus.
      {[&] { InputMouse(msg::kMouseMove, at(90)); }, 0},
      {[&] { PressKey(kKeyEnd); }, 3},
      {[&] { PressKey(kKeyLeft); }, 2},
      {[&] { PressKey(kKeyHome); }, 0},
      {[&] { PressKey(kKeyRight); }, 1},
      {[&] { PressKey(kKeyPageUp); }, 2},
      {[&] { PressKey(kKeyPageDown); }, 1},
      {[&] { PressKey(kKeyDown); }, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(settle(steps[i].pos), steps[i].pos) << "step " << i;
    if (i == 0) {
      EXPECT_EQ(GetFocus(), slider) << "a press gives the slider the focus";
    }
  }
  SendMessage(run.window, msg::kNull);
  EXPECT_EQ(dialog->slider_reports, 13) << "every move but the idle one is reported";
  SetFocus(run.window);
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
}

TEST_F(FrameworkTest, SnapshotShowsTheDialogItsControlsAndItsRegion) {
  DialogRun run(std::make_shared<SampleDialog>());
  Region shape;
  shape.Add({0, 0, 200, 90});
  SetWindowRegion(run.window, shape);
  const Surface picture = Snapshot(run.window);
  ASSERT_EQ(picture.width(), 200);
  EXPECT_EQ(picture.Pixel(150, 50), kBackground);
  EXPECT_EQ(picture.Pixel(12, 12), kControlFace);   // inside the button's frame
  EXPECT_EQ(picture.Pixel(11, 41), kControlFace);   // the label
  EXPECT_EQ(picture.Pixel(65, 25), kOverChildren);  // drawn over the button
  EXPECT_EQ(picture.Pixel(63, 25), kControlFace);
  EXPECT_EQ(picture.Pixel(150, 95), 0u);  // cut off by the region
  const auto path = std::filesystem::temp_directory_path() / "winsys_dialog_snapshot.png";
  ASSERT_TRUE(SnapshotToPng(run.window, path.string()));
  EXPECT_EQ(LoadPng(path.string()).pixels(), picture.pixels());
  std::filesystem::remove(path);
  PressKey(kKeyEscape);
  run.Result();
}

TEST_F(FrameworkTest, WorkerSendingToItsDialogIsJoinedWhenTheDialogCloses) {
  auto dialog = std::make_shared<SampleDialog>();
  dialog->start_worker = true;
  DialogRun run(dialog);
  while (dialog->sends_served < 3) std::this_thread::yield();
  PressKey(kKeyEscape);
  EXPECT_EQ(run.Result(), kIdCancel);
  EXPECT_FALSE(dialog->worker.running());
}

// A dialog whose window is closed from outside ends as if cancelled.
TEST_F(FrameworkTest, ClosingTheDialogsWindowCancelsIt) {
  DialogRun run(std::make_shared<SampleDialog>());
  PostMessage(run.window, msg::kClose);
  EXPECT_EQ(run.Result(), kIdCancel);
}

}  // namespace
}  // namespace vexa::platform::ui::test
