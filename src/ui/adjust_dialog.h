// The adjustment dialog: the user sets the open reader's brightness with a slider while
// a live preview runs. OK keeps the new brightness in the instance, Cancel restores the
// one from before. Behind VexaAPI_AdjustDevice, the capture dialog's Adjust button and
// the enrolment wizard's adjust command.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ui/controls.h"
#include "ui/callback_gate.h"
#include "ui/drawing/bitmap_slider.h"
#include "ui/drawing/cis_bitmap.h"
#include "ui/drawing/gradient_progress.h"
#include "ui/drawing/my_static.h"
#include "ui/flow_host.h"
#include "ui/skinned_dialog.h"
#include "vexa/capture.h"
#include "vexa/sensor_plugin.h"

namespace vexa::ui {

inline constexpr int kAdjustDialogTemplate = 1065;

// Controls the adjustment dialog binds (OK and Cancel are kIdOk and kIdCancel).
inline constexpr int kAdjustProgressBar = 6004;
inline constexpr int kAdjustImage = 6001;
inline constexpr int kAdjustSlider = 1018;

// Hot keys, with Alt: D is OK, C is Cancel, 1 and 2 move the brightness down and up.
inline constexpr int kAdjustHotKeyOk = 1200;
inline constexpr int kAdjustHotKeyCancel = 1201;
inline constexpr int kAdjustHotKeyDown = 1202;
inline constexpr int kAdjustHotKeyUp = 1203;

// Timers: the blink, the worker's end, a worker that could not start.
inline constexpr std::uintptr_t kAdjustTimerBlink = 100;
inline constexpr std::uintptr_t kAdjustTimerWorkerEnded = 101;
inline constexpr std::uintptr_t kAdjustTimerStartFailed = 102;

// The brightness one press of Alt+1 or Alt+2 gives, inside 0..100.
int BrightnessDown(int position);
int BrightnessUp(int position);

// Runs the adjustment dialog over the open reader: VEXA_OK after OK, VEXA_CANCELLED after
// Cancel, VEXA_ERROR_FAILED when the dialog or its worker could not start,
// VEXA_ERROR_DEVICE_NOT_OPEN without an open reader. Enters
// the loaded skin's resources for the call and sets the result as the last error.
std::uint32_t AdjustDevice(FlowHost& host, const WindowOption* window);

// The same within resources already selected; sets the result as the last error.
std::uint32_t AdjustDeviceCore(FlowHost& host, const WindowOption* window);

class CNewAdjustDlg : public SkinnedDialog {
 public:
  // The result after the dialog closed.
  enum Result : int { kResultCancel = 0, kResultOk = 1, kResultStartFailed = 4 };

  CNewAdjustDlg(ISensor* sensor, FlowHost& host, const CallbackInfo& event_callback, platform::ui::WindowId owner,
                bool topmost);
  ~CNewAdjustDlg() override;

  int result() const { return result_; }
  bool hot_key_hints_shown() const { return hints_shown(); }

  // The frame callback of the preview: shows the frame's quality.
  static std::uint32_t VEXA_CALL OnPreviewFrame(void* context, FrameInfo* frame);

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(std::uintptr_t timer) override;
  void OnPaint(platform::ui::DeviceContext& dc) override;
  void OnDestroy() override;
  bool PreTranslateMessage(const platform::ui::Message& message) override;
  std::intptr_t OnOtherMessage(const platform::ui::Message& message) override;

 private:
  void Finish(int result);
  void MoveBrightness(int (*step)(int));
  void PreviewThread();

  ISensor* sensor_;
  FlowHost& host_;
  CallbackInfo event_callback_;
  std::vector<std::uint8_t> frame_;

  // Layout, read when the dialog is made.
  platform::ui::Point cancel_position_, ok_position_, blink_position_;
  platform::ui::Rect image_rect_, progress_rect_, slider_rect_;
  platform::ui::Color background_colour_;

  std::atomic<bool> stop_{false};
  std::atomic<int> result_{kResultCancel};
  // Whether the reader's last frame found a finger on it; none until the first frame.
  std::atomic<bool> finger_on_{false};
  // A preview notice is posted and not yet handled.
  std::atomic<bool> repaint_pending_{false};
  CCISBitmap blink_[2];  // the first for phase 1
  bool hide_owner_ = false;
  platform::ui::WindowId image_window_ = 0;
  std::shared_ptr<CBitmapSliderCtrl> slider_;
  std::shared_ptr<CGradientProgressCtrl> progress_;
  std::shared_ptr<CMyStatic> image_;
  CallbackGate gate_;
  platform::ui::WorkerThread worker_;
};

}  // namespace vexa::ui
