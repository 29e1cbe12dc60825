// The capture dialog: the window of a capture or verification without style 0x1. It
// shows a live image of the finger (or, while none lies on the reader, a guide picture
// with a blinking mark), a bar with each frame's quality, and Adjust and Cancel.
//
// A worker runs the capture calls; it, the frame callback (on the driver's thread) and
// the user's actions meet only through the shared CaptureContext, an atomic stop flag
// and timers. The worker clears its own marks first and reports last, by arming a timer
// whose id is its outcome; the dialog joins it before anything else starts one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/ui/controls.h"
#include "ui/capture_context.h"
#include "ui/capture_fir_ops.h"
#include "ui/drawing/cis_bitmap.h"
#include "ui/drawing/gradient_progress.h"
#include "ui/drawing/gray_dib.h"
#include "ui/drawing/resource_dib.h"
#include "ui/skinned_dialog.h"

namespace vexa::ui {

inline constexpr int kCaptureDialogTemplate = 1066;

// Controls the capture dialog binds (Cancel is kIdCancel).
inline constexpr int kCaptureAdjustButton = 1019;
inline constexpr int kCaptureProgressBar = 6004;
inline constexpr int kCaptureImage = 6001;

// Hot keys, with Alt: C cancels, A adjusts.
inline constexpr int kCaptureHotKeyCancel = 1100;
inline constexpr int kCaptureHotKeyAdjust = 1101;

// Timers. The worker reports by arming a timer whose id is its outcome: a capture
// state (kStateGoodFrame, kStateCancelled, kStateTimeout, kStateTimeoutStatus60,
// kStateAdjust) or kCaptureCloseFailed.
inline constexpr std::uintptr_t kCaptureCloseFailed = 1;
inline constexpr std::uintptr_t kCaptureTimerTimeout = 100;
inline constexpr std::uintptr_t kCaptureTimerStart = 101;
inline constexpr std::uintptr_t kCaptureTimerBlink = 102;
inline constexpr std::uintptr_t kCaptureTimerHideOwner = 200;

// Runs the capture dialog over a prepared context: true when a capture ended it as
// asked (the dialog closed with OK). *shown is false when the current resources lack
// the dialog and nothing was shown.
bool RunCaptureDialog(CaptureContext& ctx, CaptureFirOps& fir, const WindowOption& window, bool* shown);

class CNewCaptureDlg : public SkinnedDialog {
 public:
  CNewCaptureDlg(CaptureContext& ctx, CaptureFirOps& fir, platform::ui::WindowId owner, bool topmost);
  ~CNewCaptureDlg() override;

  // The frame callback of the worker's capture calls; context is the CaptureContext,
  // whose frame_dialog is the dialog.
  static std::uint32_t VEXA_CALL OnCaptureFrame(void* context, FrameInfo* frame);

  // What a test may read: whether the guide picture shows, and the hint letters.
  bool finger_absent() const { return finger_absent_; }
  bool hot_key_hints_shown() const { return hints_shown(); }

 protected:
  void OnInitDialog() override;
  void OnOK() override {}  // Enter never closes the dialog
  void OnCancel() override;
  bool OnCommand(int control_id, std::uint16_t notification) override;
  void OnTimer(std::uintptr_t timer) override;
  void OnPaint(platform::ui::DeviceContext& dc) override;
  void OnDestroy() override;
  bool PreTranslateMessage(const platform::ui::Message& message) override;

 private:
  std::uint32_t OnFrame(const FrameInfo& frame);
  void OnAdjustButton();
  void RegisterHotKeys();
  void ReleaseHotKeys();
  // Starts a worker; false (and the failure timer armed) when it cannot.
  bool StartWorker();
  void CaptureThread();
  // The timer the worker arms for the outcome of its capture calls (last result r).
  std::uintptr_t WorkerOutcome(std::uint32_t r);
  // Ends the dialog after the worker's outcome timer.
  void Close(std::uintptr_t outcome);
  void AdjustAndRestart();

  CaptureContext& ctx_;
  CaptureFirOps& fir_;

  // Layout, read when the dialog is made.
  platform::ui::Point guide_position_;
  platform::ui::Rect image_rect_;
  platform::ui::Rect progress_rect_;
  platform::ui::Point blink_position_;
  platform::ui::Point cancel_position_, adjust_position_;
  ChannelColor base_channels_, background_channels_;
  platform::ui::Color background_colour_;

  // The guide picture and the two blink marks (the first for phase 1).
  CResourceDIB guide_;
  CCISBitmap blink_[2];

  std::atomic<bool> finger_absent_{true};
  std::atomic<bool> stop_{false};
  std::atomic<bool> worker_running_{false};
  platform::ui::WindowId image_window_ = 0;
  platform::ui::WindowId progress_window_ = 0;
  std::shared_ptr<CGradientProgressCtrl> progress_;

  // The live image: the latest frame of quality 5 or more, written on the driver's
  // thread and drawn on the dialog's.
  std::mutex grey_mutex_;
  CGrayDIB grey_;

  platform::ui::WorkerThread worker_;
};

}  // namespace vexa::ui
