#include "ui/capture_dialog.h"

#include "platform/clock.h"
#include "platform/ui/application_window.h"
#include "ui/adjust_dialog.h"
#include "ui/capture_flow.h"
#include "ui/capture_records.h"
#include "ui/drawing/my_static.h"
#include "ui/sensor_calls.h"
#include "ui/skin_helpers.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

// Resources of the dialog.
constexpr std::uint32_t kBackgroundBitmap = 1143;
constexpr std::uint32_t kWindowRegion = 1142;
constexpr std::uint32_t kGuideBitmap = 1146;
constexpr std::uint32_t kBlinkBitmaps[2] = {1144, 1145};  // phase 1, then the other
// The grey image's offset that gives the plain ramp from base to highlight colour.
constexpr std::uint32_t kPlainGreyRamp = 0xFFFFFFFF;

// How long the worker's outcome timer and the start timer wait, and the blink rhythm.
constexpr std::uint32_t kOutcomeDelayMs = 100;
constexpr std::uint32_t kStartDelayMs = 100;
constexpr std::uint32_t kFailedStartDelayMs = 1;
constexpr std::uint32_t kFingerLeftBlinkMs = 600;
constexpr std::uint32_t kHideOwnerDelayMs = 100;

}  // namespace

bool RunCaptureDialog(CaptureContext& ctx, CaptureFirOps& fir, const WindowOption& window, bool* shown) {
  // The parent (the library's window or the application's own) for the dialog's length.
  const WindowHandle parent((window.Style & VEXA_STYLE_AT_PARENT) ? window.ParentWindow : 0);
  const bool topmost = !(window.Style & VEXA_STYLE_NOT_TOPMOST);
  auto dialog = std::make_shared<CNewCaptureDlg>(ctx, fir, parent.window(), topmost);
  const std::intptr_t result = dialog->Run();
  *shown = result >= 0;
  return result == kIdOk;
}

CNewCaptureDlg::CNewCaptureDlg(CaptureContext& ctx, CaptureFirOps& fir, WindowId owner, bool topmost)
    : SkinnedDialog(kCaptureDialogTemplate, {kIdCancel, kCaptureAdjustButton, kCaptureProgressBar, kCaptureImage},
                    kBackgroundBitmap, {{kIdCancel, 1085, 1084, 1083}, {kCaptureAdjustButton, 1091, 1090, 1097}}, owner,
                    topmost),
      ctx_(ctx),
      fir_(fir),
      guide_position_(LayoutPoint(270, 18, 24)),
      image_rect_(LayoutRect(274, 82, 71, 79, 88)),
      progress_rect_(LayoutRect(278, 83, 162, 77, 4)),
      blink_position_(LayoutPoint(272, 18, 58)),
      cancel_position_(LayoutPoint(282, 133, 189)),
      adjust_position_(LayoutPoint(284, 34, 189)),
      base_channels_(LayoutChannels(286, 0, 0, 255)),
      background_channels_(LayoutChannels(140, 223, 223, 223)),
      background_colour_(LayoutColor(140, 223, 223, 223)) {
  ctx_.frame_dialog = this;
}

CNewCaptureDlg::~CNewCaptureDlg() {
  worker_.Stop();
  ctx_.frame_dialog = nullptr;
}

void CNewCaptureDlg::OnInitDialog() {
  CreateControls();
  if (owner()) {
    MoveToOwner();
    SetTimer(id(), kCaptureTimerHideOwner, kHideOwnerDelayMs);
  }
  SetWindowRegion(id(), LoadSkinRegion(kWindowRegion));
  PlaceControl(kIdCancel, cancel_position_.x, cancel_position_.y);
  PlaceControl(kCaptureAdjustButton, adjust_position_.x, adjust_position_.y);

  // The image control takes no room: the live image is drawn by the dialog into its
  // rectangle, and the control's window is what every capture call receives.
  image_window_ = GetChildById(id(), kCaptureImage);
  if (auto image = Control<CMyStatic>(kCaptureImage)) {
    image->SetImageSize(static_cast<int>(ctx_.width), static_cast<int>(ctx_.height));
    image->SetBackgroundColor(background_colour_);
    image->SetColors(base_channels_, background_channels_);
  }
  MoveWindow(image_window_, {});
  ctx_.preview_window = image_window_;

  progress_window_ = GetChildById(id(), kCaptureProgressBar);
  MoveWindow(progress_window_, progress_rect_);
  progress_ = Control<CGradientProgressCtrl>(kCaptureProgressBar);
  if (progress_) {
    progress_->SetRange(0, 100);
    progress_->SetPos(0);
    progress_->SetStartColor(LayoutColor(155, 255, 0, 0));
    progress_->SetEndColor(LayoutColor(158, 0, 255, 0));
    progress_->SetBkColor(background_colour_);
  }

  // The grey image: from the base colour (black) to the background colour (white).
  grey_ = CGrayDIB(id());
  grey_.Create(ctx_.width, ctx_.height, base_channels_, background_channels_, kPlainGreyRamp);
  guide_.LoadFromResource(kGuideBitmap);
  for (int i = 0; i < 2; ++i) blink_[i].LoadBitmap(kBlinkBitmaps[i]);

  RegisterHotKeys();
  SetTimer(id(), kCaptureTimerStart, kStartDelayMs);
  StartBlinking(kCaptureTimerBlink);
  ShowWindow(progress_window_, false);
  finger_absent_ = true;
  if (topmost()) SetTopmost(id(), true);
  ctx_.start_tick = platform::TickCount();
}

void CNewCaptureDlg::RegisterHotKeys() {
  RegisterHotKey(id(), kCaptureHotKeyAdjust, kModAlt, 'A');
  RegisterHotKey(id(), kCaptureHotKeyCancel, kModAlt, 'C');
}

void CNewCaptureDlg::ReleaseHotKeys() {
  UnregisterHotKey(id(), kCaptureHotKeyCancel);
  UnregisterHotKey(id(), kCaptureHotKeyAdjust);
}

void CNewCaptureDlg::OnCancel() {
  ctx_.TrySetState(kStateCancelled);
  stop_ = true;
}

void CNewCaptureDlg::OnAdjustButton() {
  // The time-out must not overwrite the adjustment.
  KillTimer(id(), kCaptureTimerTimeout);
  ctx_.TrySetState(kStateAdjust);
  stop_ = true;
}

bool CNewCaptureDlg::OnCommand(int control_id, std::uint16_t notification) {
  if (control_id == kCaptureAdjustButton && notification == kNotifyClicked) {
    OnAdjustButton();
    return true;
  }
  return SkinnedDialog::OnCommand(control_id, notification);
}

bool CNewCaptureDlg::PreTranslateMessage(const Message& message) {
  if (message.id == msg::kHotKey) {
    if (message.wparam == kCaptureHotKeyCancel) OnCancel();
    if (message.wparam == kCaptureHotKeyAdjust) OnAdjustButton();
    return true;
  }
  return TrackAltKey(message);
}

bool CNewCaptureDlg::StartWorker() {
  worker_.Stop();  // a worker that reported has finished; join it
  // A stop asked for while no capture call ran must not end the next one.
  stop_ = false;
  worker_running_ = true;
  // The time-out runs from the worker's start. It is armed here, on the dialog's
  // thread, so that an Adjust pressed as the worker starts always finds it armed and
  // stops it; armed by the worker, it could come after that stop and end the capture
  // that follows the adjustment.
  if (static_cast<std::int32_t>(ctx_.timeout) > 0) SetTimer(id(), kCaptureTimerTimeout, ctx_.timeout);
  if (!worker_.Start([this](std::stop_token) { CaptureThread(); })) {
    worker_running_ = false;
    KillTimer(id(), kCaptureTimerTimeout);
    SetTimer(id(), kCaptureCloseFailed, kFailedStartDelayMs);
    return false;
  }
  return true;
}

void CNewCaptureDlg::CaptureThread() {
  CaptureCallsSetup setup;
  setup.callback = &CNewCaptureDlg::OnCaptureFrame;
  setup.callback_context = &ctx_;
  setup.window = SensorWindow(image_window_);
  setup.trial_frame = true;
  const std::uint32_t r = RunCaptureCalls(ctx_, fir_, setup);
  const std::uintptr_t outcome = WorkerOutcome(r);
  // Clear first, report last: once the timer is armed the dialog may join this thread.
  worker_running_ = false;
  SetTimer(id(), outcome, kOutcomeDelayMs);
}

std::uintptr_t CNewCaptureDlg::WorkerOutcome(std::uint32_t r) {
  if (ctx_.failure_code != VEXA_OK) return kCaptureCloseFailed;
  switch (const std::uint32_t state = ctx_.state) {
    case kStateCancelled:
    case kStateAdjust:
    case kStateTimeout:
    case kStateTimeoutStatus60: return state;
    case kStateTimeoutAfterMismatch: ctx_.state = kStateTimeout; return kStateTimeout;
    default: break;
  }
  if (r == VEXA_OK) return kStateGoodFrame;  // also when a capture callback ended the call
  if (IsReaderFailure(r)) ctx_.state = kStateReaderFailed;
  return kCaptureCloseFailed;
}

std::uint32_t VEXA_CALL CNewCaptureDlg::OnCaptureFrame(void* context, FrameInfo* frame) {
  if (!context) return VEXA_FRAME_STOP;
  auto& ctx = *static_cast<CaptureContext*>(context);
  CallbackGate::Pass pass(ctx.gate);
  if (!pass || ctx.call_decided || !ctx.frame_dialog) return VEXA_FRAME_STOP;
  if (!frame) return VEXA_FRAME_CONTINUE;
  return ctx.frame_dialog->OnFrame(*frame);
}

std::uint32_t CNewCaptureDlg::OnFrame(const FrameInfo& frame) {
  CaptureContext& ctx = ctx_;
  const std::uint32_t quality = frame.quality;
  if (frame.status == kStatus60) ctx.status60_seen = 1;

  if (quality < kFingerQuality) ctx.capture_start_tick = platform::TickCount();
  if (!ctx.no_preview) {
    if (quality >= kFingerQuality) {
      {
        std::lock_guard lock(grey_mutex_);
        grey_.SetBits(ctx.current_frame.data(), ctx.current_frame.size());
      }
      if (finger_absent_.exchange(false)) {
        KillTimer(id(), kCaptureTimerBlink);
        ShowWindow(progress_window_, true);
      }
    } else if (!finger_absent_.exchange(true)) {
      SetTimer(id(), kCaptureTimerBlink, kFingerLeftBlinkMs);
      ShowWindow(progress_window_, false);
    }
  }
  platform::Sleep(kFramePauseMs);
  if (progress_) progress_->SetPos(static_cast<int>(quality));

  // Cancel, Adjust and the time-out end the capture call in progress; so does a state
  // that has ended the capture for good.
  if (stop_.exchange(false) || IsFinalState(ctx.state)) return StopCaptureCall(ctx);
  // A caller's stop ends this capture call with the frame in hand, as a good frame would.
  if (CallCaptureCallback(ctx.capture_callback, quality, ctx.current_frame.data(), frame.status))
    return StopCaptureCall(ctx);
  return ApplyGoodFrameRule(ctx, quality);
}

void CNewCaptureDlg::OnTimer(std::uintptr_t timer) {
  KillTimer(id(), timer);
  switch (timer) {
    case kStateGoodFrame:
    case kCaptureCloseFailed:
    case kStateCancelled:
    case kStateTimeout:
    case kStateTimeoutStatus60: Close(timer); break;
    case kStateAdjust: AdjustAndRestart(); break;
    case kCaptureTimerTimeout:
      ctx_.TrySetState(TimeoutState(ctx_));
      stop_ = true;
      break;
    case kCaptureTimerStart:
      // Adjust pressed before the first capture began: adjust first.
      if (ctx_.state == kStateAdjust) {
        AdjustAndRestart();
        break;
      }
      ctx_.TrySetState(kStateWorkerStarted);
      StartWorker();
      break;
    case kCaptureTimerBlink: Blink(kCaptureTimerBlink); break;
    case kCaptureTimerHideOwner: HideOwner(); break;
    default: break;
  }
}

void CNewCaptureDlg::Close(std::uintptr_t outcome) {
  KillTimer(id(), kCaptureTimerTimeout);
  ctx_.end_tick = platform::TickCount();
  std::uint32_t code = VEXA_CANCELLED;
  if (outcome == kStateGoodFrame) code = VEXA_OK;
  if (outcome == kStateTimeout) code = VEXA_TIMEOUT;
  if (outcome == kStateTimeoutStatus60) code = VEXA_TIMEOUT_STATUS_60;
  if ((outcome == kCaptureCloseFailed || outcome == kStateCancelled) && ctx_.state == kStateWorkerStarted)
    code = VEXA_ERROR_FAILED;
  CallEventCallback(ctx_.event_callback, code, ctx_.start_tick, ctx_.capture_start_tick, ctx_.end_tick);
  RestoreOwner();
  EndDialog(outcome == kStateGoodFrame ? kIdOk : kIdCancel);
}

void CNewCaptureDlg::AdjustAndRestart() {
  // No time-out while the user adjusts: the capture after it gets the full time-out.
  KillTimer(id(), kCaptureTimerTimeout);
  ReleaseHotKeys();
  HideHints();
  if (ctx_.host) {
    // Style 0: the adjustment dialog is topmost and this one stays visible.
    WindowOption adjust{};
    adjust.Length = sizeof adjust;
    adjust.ParentWindow = id();
    AdjustDevice(*ctx_.host, &adjust);
  }
  RegisterHotKeys();
  // The capture starts over; left at "adjust", the next capture call that ends without
  // a good frame would run the adjustment again.
  ctx_.TrySetState(kStateWorkerStarted);
  StartWorker();
}

void CNewCaptureDlg::OnPaint(DeviceContext& dc) {
  PaintOffScreen(dc, background_colour_, [&](DeviceContext& off_screen) {
    if (finger_absent_) {
      guide_.Draw(guide_position_.x, guide_position_.y, off_screen);
      blink_[blink_index()].Draw(off_screen, blink_position_.x, blink_position_.y);
    } else {
      std::lock_guard lock(grey_mutex_);
      grey_.Draw(off_screen, &image_rect_);
    }
    if (hints_shown()) {
      DrawHint(off_screen, cancel_position_.x, cancel_position_.y, 'C');
      DrawHint(off_screen, adjust_position_.x, adjust_position_.y, 'A');
    }
  });
}

void CNewCaptureDlg::OnDestroy() {
  KillTimer(id(), kCaptureTimerBlink);
  {
    std::lock_guard lock(grey_mutex_);
    grey_.Free();
  }
  ReleaseHotKeys();
  // The dialog ends only after its worker reported, so this join does not wait long.
  stop_ = true;
  worker_.Stop();
}

}  // namespace vexa::ui
