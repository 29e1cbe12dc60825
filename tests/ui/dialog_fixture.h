// Tests of the capture and adjustment dialogs: a skin with their templates loaded as the
// library's skin, the flow run on a thread of its own (an application's UI thread) while
// the test drives its windows, and time that moves with every pause of the flow and with
// every step the test takes.
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "platform/last_error.h"
#include "platform/skin_pack.h"
#include "platform/ui/test_driver.h"
#include "support/wait_deadline.h"
#include "ui/adjust_dialog.h"
#include "ui/capture_dialog.h"
#include "ui/skin_library.h"

namespace vexa::test {

// Layout values the test skin gives, away from the code's defaults, so a test sees that
// the layout comes from the skin.
constexpr int kSkinCancelX = 140, kSkinCancelY = 190;

// A skin with the capture dialog, the adjustment dialog, or both, loaded as the
// library's skin while the object lives. Layout strings given replace the skin's own.
class DialogSkin {
 public:
  using Strings = std::map<std::uint32_t, std::string>;
  DialogSkin(const std::filesystem::path& folder, bool capture_dialog, bool adjust_dialog, Strings strings = {},
             int capture_width = 200) {
    using platform::DialogControl;
    platform::SkinPackBuilder pack;
    if (capture_dialog) {
      pack.AddDialog({ui::kCaptureDialogTemplate,
                      capture_width,
                      230,
                      "Capture",
                      {DialogControl{platform::ui::kIdCancel, "button", 133, 189, 56, 20, "Cancel"},
                       DialogControl{ui::kCaptureAdjustButton, "button", 34, 189, 56, 20, "Adjust"},
                       DialogControl{ui::kCaptureProgressBar, "progress", 83, 162, 77, 4, ""},
                       DialogControl{ui::kCaptureImage, "static", 82, 71, 79, 88, ""}}});
      strings.try_emplace(282, std::to_string(kSkinCancelX));
      strings.try_emplace(283, std::to_string(kSkinCancelY));
    }
    if (adjust_dialog) {
      pack.AddDialog({ui::kAdjustDialogTemplate,
                      380,
                      380,
                      "Adjust",
                      {DialogControl{platform::ui::kIdOk, "button", 198, 339, 60, 20, "OK"},
                       DialogControl{platform::ui::kIdCancel, "button", 272, 339, 60, 20, "Cancel"},
                       DialogControl{ui::kAdjustProgressBar, "progress", 51, 197, 82, 6, ""},
                       DialogControl{ui::kAdjustImage, "static", 51, 94, 82, 102, ""},
                       DialogControl{ui::kAdjustSlider, "slider", 45, 245, 290, 20, ""}}});
    }
    strings.try_emplace(1, "a test skin");  // never empty
    for (const auto& [id, text] : strings) pack.AddString(id, text);
    const std::filesystem::path file = folder / "dialogs.skin";
    const std::vector<std::uint8_t> bytes = pack.Serialize();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(ui::theApp().SetSkinResourceA(file.c_str()), 1);
  }
  ~DialogSkin() { ui::theApp().SetSkinResourceA(nullptr); }
  DialogSkin(const DialogSkin&) = delete;
  DialogSkin& operator=(const DialogSkin&) = delete;
};

// Whether the keyboard focus is the dialog or one of its controls: keys go to the focus,
// which comes back to a dialog only a moment after a dialog over it has gone.
inline bool FocusIsIn(platform::ui::WindowId dialog) {
  for (platform::ui::WindowId w = platform::ui::GetFocus(); w != 0; w = platform::ui::GetParent(w))
    if (w == dialog) return true;
  return false;
}

// A flow on a thread of its own. The test waits for its windows and its end through
// this object, which keeps time moving meanwhile: the dialogs' timers come only as time
// passes. A real-time limit keeps a broken flow from hanging the test run.
class FlowThread {
 public:
  FlowThread(platform::ManualClock& clock, std::function<std::uint32_t()> flow)
      : clock_(clock), result_(std::async(std::launch::async, [this, flow = std::move(flow)] {
          const std::uint32_t result = flow();
          last_error_ = platform::GetLastError();
          return result;
        })) {}
  ~FlowThread() {
    if (result_.valid()) Finish();
  }
  FlowThread(const FlowThread&) = delete;
  FlowThread& operator=(const FlowThread&) = delete;

  // Steps time until done() holds; false when it did not within the real-time limit.
  bool StepUntil(const std::function<bool()>& done) {
    const auto give_up = test::WaitDeadline(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Step();
    }
    return true;
  }
  // The dialog of the template once its modal loop runs, or 0.
  platform::ui::WindowId WaitForDialog(int template_id) {
    platform::ui::WindowId dialog = 0;
    StepUntil([&] {
      dialog = platform::ui::FindDialog(template_id);
      return dialog != 0 && platform::ui::IsInModalLoop(dialog);
    });
    return dialog;
  }
  // Steps time until the flow returns, and returns its result.
  std::uint32_t Finish() {
    if (!StepUntil([&] { return result_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; })) {
      ADD_FAILURE() << "the flow did not end; cancelling it";
      while (result_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        platform::ui::PressKey(platform::ui::kKeyEscape);
        Step();
      }
    }
    return result_.get();
  }
  // The flow thread's last error when the flow returned.
  std::uint32_t last_error() const { return last_error_; }

 private:
  void Step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock_.Advance(kStepMs);
    platform::ui::WakeAllQueues();
  }
  static constexpr std::uint32_t kStepMs = 10;

  platform::ManualClock& clock_;
  std::atomic<std::uint32_t> last_error_{0};
  std::future<std::uint32_t> result_;
};

class DialogFixture : public CaptureFixture {
 protected:
  explicit DialogFixture(platform::ManualClock::SleepMode sleep = platform::ManualClock::SleepMode::kAdvanceOnSleep)
      : CaptureFixture(sleep) {}
  ~DialogFixture() override {
    for (platform::ui::WindowId w : platform::ui::GetTopLevelWindows()) platform::ui::DestroyWindow(w);
  }

  // A window option that shows the capture dialog, with the callbacks recording into
  // log_ and frames_ counting the frames as they come.
  WindowOption WithDialog(std::uint32_t style = 0) {
    WindowOption window = Windowless();
    window.Style = style;
    window.CaptureCallback = {VEXA_CALLBACK_CAPTURE, &DialogFixture::OnFrame, this};
    return window;
  }
  static std::uint32_t VEXA_CALL OnFrame(void* data, void* user) {
    auto& fixture = *static_cast<DialogFixture*>(user);
    const std::uint32_t stop = CallbackLog::OnFrame(data, &fixture.log_);
    ++fixture.frames_;
    return fixture.stop_frames_ ? 1 : stop;
  }
  // Steps time until the capture has seen more frames than now.
  bool SeeFrames(FlowThread& flow, int more) {
    const int until = frames_ + more;
    return flow.StepUntil([&] { return frames_ >= until; });
  }
  std::atomic<int> frames_{0};
  std::atomic<bool> stop_frames_{false};  // the capture callback asks every frame to stop

  template <typename T>
  static std::shared_ptr<T> DialogObject(platform::ui::WindowId dialog) {
    return std::dynamic_pointer_cast<T>(platform::ui::GetHandler(dialog));
  }
};

}  // namespace vexa::test
