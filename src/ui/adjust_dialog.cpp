#include "ui/adjust_dialog.h"

#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/ui/application_window.h"
#include "ui/capture_records.h"
#include "ui/sensor_calls.h"
#include "ui/skin_helpers.h"
#include "vexa/device.h"
#include "vexa/result.h"

namespace vexa::ui {

using namespace platform::ui;
using platform::SetLastErrorAndReturn;

namespace {

constexpr std::uint32_t kBackgroundBitmap = 1147;
constexpr std::uint32_t kWindowRegion = 1133;
constexpr std::uint32_t kBlinkBitmaps[2] = {1139, 1140};  // phase 1, then the other
constexpr std::uint32_t kSliderChannel = 1138;
constexpr std::uint32_t kSliderThumb = 1141;

constexpr std::uint32_t kWorkerEndedDelayMs = 10;
constexpr std::uint32_t kStartFailedDelayMs = 1;
// The slider's range, tic spacing and the step of the brightness keys.
constexpr int kBrightnessMax = 100;
constexpr int kBrightnessStep = 5;
// No slider position has this value, so the first pass always applies the slider.
constexpr int kNoPosition = kBrightnessMax + 1;
constexpr int kHintInset = 10;
// Posted to itself once the modal loop runs: stands for the first background paint,
// which hides the owner.
constexpr std::uint32_t kMsgShown = msg::kUser + 1;
// Posted by the preview when what the dialog shows changed (a new frame, a finger laid
// on or lifted): handling it has the display repaint the dialog.
constexpr std::uint32_t kMsgPreviewChanged = msg::kUser + 2;

}  // namespace

// Both steps stay within 0 to 100: down takes 7 to 2 and 3 to 0, up takes 93 to 98 and 97 to 100.
int BrightnessDown(int position) { return position <= kBrightnessStep ? 0 : position - kBrightnessStep; }
int BrightnessUp(int position) {
  return position >= kBrightnessMax - kBrightnessStep ? kBrightnessMax : position + kBrightnessStep;
}

std::uint32_t AdjustDevice(FlowHost& host, const WindowOption* window) {
  platform::ModuleStateScope resources = UseSkinResources();
  return AdjustDeviceCore(host, window);
}

std::uint32_t AdjustDeviceCore(FlowHost& host, const WindowOption* window) {
  ISensor* const sensor = host.Sensor();
  if (!sensor) return SetLastErrorAndReturn(VEXA_ERROR_DEVICE_NOT_OPEN);
  WindowOption copy = CopyWindowOption(window);
  if (!window) copy.Length = sizeof copy;
  const WindowHandle parent((copy.Style & VEXA_STYLE_AT_PARENT) ? copy.ParentWindow : 0);
  const WindowId owner = parent.window();
  const bool topmost = !(copy.Style & VEXA_STYLE_NOT_TOPMOST);
  const SensorInfo& info = host.ReaderInfo();
  if (info.ImageWidth == 0 || info.ImageHeight == 0) return SetLastErrorAndReturn(VEXA_ERROR_FAILED);

  auto dialog = std::make_shared<CNewAdjustDlg>(sensor, host, copy.EventCallback, owner, topmost);
  const std::intptr_t shown = dialog->Run();
  if (shown == kIdOk) return SetLastErrorAndReturn(VEXA_OK);
  if (shown < 0 || dialog->result() == CNewAdjustDlg::kResultStartFailed)
    return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  return SetLastErrorAndReturn(VEXA_CANCELLED);
}

CNewAdjustDlg::CNewAdjustDlg(ISensor* sensor, FlowHost& host, const CallbackInfo& event_callback, WindowId owner,
                             bool topmost)
    : SkinnedDialog(kAdjustDialogTemplate, {kIdOk, kIdCancel, kAdjustProgressBar, kAdjustImage, kAdjustSlider},
                    kBackgroundBitmap, {{kIdOk, 1135, 1136, 1137}, {kIdCancel, 1085, 1084, 1083}}, owner, topmost),
      sensor_(sensor),
      host_(host),
      event_callback_(event_callback),
      cancel_position_(LayoutPoint(242, 272, 339)),
      ok_position_(LayoutPoint(244, 198, 339)),
      blink_position_(LayoutPoint(246, 161, 121)),
      image_rect_(LayoutRect(250, 51, 94, 82, 102)),
      progress_rect_(LayoutRect(254, 51, 199, 82, 4)),
      slider_rect_(LayoutRect(258, 49, 249, 282, 9)),
      background_colour_(LayoutColor(140, 223, 223, 223)) {}

CNewAdjustDlg::~CNewAdjustDlg() {
  // PreviewThread ignores its stop token and polls stop_ alone, so the flag must be raised before
  // Stop waits for the thread, or the wait would not end.
  stop_ = true;
  worker_.Stop();
}

void CNewAdjustDlg::OnInitDialog() {
  const SensorInfo& info = host_.ReaderInfo();
  frame_.assign(static_cast<std::size_t>(info.ImageWidth) * info.ImageHeight, 0);
  SetWindowRegion(id(), LoadSkinRegion(kWindowRegion));
  CreateControls();
  PlaceControl(kIdCancel, cancel_position_.x, cancel_position_.y);
  PlaceControl(kIdOk, ok_position_.x, ok_position_.y);

  image_window_ = GetChildById(id(), kAdjustImage);
  MoveWindow(image_window_, image_rect_);
  image_ = Control<CMyStatic>(kAdjustImage);
  if (image_) {
    image_->SetImageSize(static_cast<int>(info.ImageWidth), static_cast<int>(info.ImageHeight));
    image_->SetBackgroundColor(background_colour_);
    image_->SetColors(LayoutChannels(286, 0, 0, 255), LayoutChannels(140, 223, 223, 223));
  }

  progress_ = Control<CGradientProgressCtrl>(kAdjustProgressBar);
  MoveWindow(GetChildById(id(), kAdjustProgressBar), progress_rect_);
  if (progress_) {
    progress_->SetRange(0, 100);
    progress_->SetPos(0);
    progress_->SetStartColor(LayoutColor(155, 255, 0, 0));
    progress_->SetEndColor(LayoutColor(158, 0, 255, 0));
    progress_->SetBkColor(background_colour_);
  }

  slider_ = Control<CBitmapSliderCtrl>(kAdjustSlider);
  MoveWindow(GetChildById(id(), kAdjustSlider), slider_rect_);
  if (slider_) {
    slider_->SetBitmaps(kSliderChannel, kSliderThumb);
    slider_->SetRange(0, kBrightnessMax);
    slider_->SetPos(static_cast<int>(info.Brightness));
  }

  for (int i = 0; i < 2; ++i) blink_[i].LoadBitmap(kBlinkBitmaps[i]);

  RegisterHotKey(id(), kAdjustHotKeyOk, kModAlt, 'D');
  RegisterHotKey(id(), kAdjustHotKeyCancel, kModAlt, 'C');
  RegisterHotKey(id(), kAdjustHotKeyDown, kModAlt, '1');
  RegisterHotKey(id(), kAdjustHotKeyUp, kModAlt, '2');

  const bool started = worker_.Start([this](std::stop_token) { PreviewThread(); });
  if (owner()) {
    MoveToOwner();
    hide_owner_ = true;
    PostMessage(id(), kMsgShown);
  }
  if (topmost()) SetTopmost(id(), true);
  if (started) {
    StartBlinking(kAdjustTimerBlink);
  } else {
    SetTimer(id(), kAdjustTimerStartFailed, kStartFailedDelayMs);
  }
}

void CNewAdjustDlg::PreviewThread() {
  gate_.Open();
  SensorCall<&ISensorOps::SetCallback>(sensor_, VEXA_FRAME_CALLBACK_CAPTURE, &CNewAdjustDlg::OnPreviewFrame,
                                       static_cast<void*>(this));
  SensorCall<&ISensorOps::WriteData>(sensor_, VEXA_SENSOR_ADDRESS_CAPTURE, 0u);
  int last_position = kNoPosition;
  void* const window = SensorWindow(image_window_);
  while (!stop_) {
    const int position = slider_ ? slider_->pos() : last_position;
    if (position != last_position) {
      last_position = position;
      SensorCall<&ISensorOps::SetBrightness>(sensor_, static_cast<std::uint32_t>(position));
      SensorCall<&ISensorOps::Refresh>(sensor_);
    }
    // The reader takes a frame only while a finger lies on it.
    const std::uint32_t taken = SensorCall<&ISensorOps::CaptureFrame>(sensor_, frame_.data());
    SensorCall<&ISensorOps::DrawImage>(sensor_, frame_.data(), 0u, window);
    finger_on_ = taken == VEXA_OK;
    // The window system has no pixels of its own that a driver could draw into: the
    // image control shows the frame.
    if (image_) {
      if (taken == VEXA_OK) {
        image_->SetImage(frame_);
      } else {
        image_->ClearImage();
      }
    }
    // One notice at a time: the dialog's thread takes it back when it handles it.
    if (!repaint_pending_.exchange(true)) PostMessage(id(), kMsgPreviewChanged);
    platform::Sleep(kFramePauseMs);
  }
  // A slider moved just before OK still reaches the reader, so OK keeps what it shows.
  if (slider_ && slider_->pos() != last_position) {
    SensorCall<&ISensorOps::SetBrightness>(sensor_, static_cast<std::uint32_t>(slider_->pos()));
    SensorCall<&ISensorOps::Refresh>(sensor_);
  }
  SensorCall<&ISensorOps::WriteData>(sensor_, VEXA_SENSOR_ADDRESS_CAPTURE, 1u);
  SensorCall<&ISensorOps::SetCallback>(sensor_, VEXA_FRAME_CALLBACK_CAPTURE, FrameCallback{nullptr},
                                       static_cast<void*>(this));
  gate_.Close();
  SetTimer(id(), kAdjustTimerWorkerEnded, kWorkerEndedDelayMs);  // last: the dialog may join from here on
}

std::uint32_t VEXA_CALL CNewAdjustDlg::OnPreviewFrame(void* context, FrameInfo* frame) {
  if (!context) return VEXA_FRAME_CONTINUE;
  auto& dialog = *static_cast<CNewAdjustDlg*>(context);
  // Held until the function returns, so the gate counts this call as inside for as long as it uses
  // the dialog.
  CallbackGate::Pass pass(dialog.gate_);
  if (!pass) return VEXA_FRAME_CONTINUE;
  if (frame && dialog.progress_) dialog.progress_->SetPos(static_cast<int>(frame->quality));
  platform::Sleep(kFramePauseMs);
  // The answer is to continue in each case; the preview is ended by stop_, not from here.
  return VEXA_FRAME_CONTINUE;
}

// Only asks for the end. The dialog stays open until the worker has left its loop and its timer
// has fired.
void CNewAdjustDlg::Finish(int result) {
  HideHints();
  // The result is set before the stop flag, which the worker answers.
  result_ = result;
  stop_ = true;
}

void CNewAdjustDlg::OnOK() { Finish(kResultOk); }
void CNewAdjustDlg::OnCancel() { Finish(kResultCancel); }

void CNewAdjustDlg::MoveBrightness(int (*step)(int)) {
  // Moves the slider only; the worker sees the new position on its next pass and makes the sensor
  // calls itself.
  if (slider_) slider_->SetPos(step(slider_->pos()));
}

bool CNewAdjustDlg::PreTranslateMessage(const Message& message) {
  if (message.id == msg::kHotKey) {
    switch (message.wparam) {
      case kAdjustHotKeyOk: OnOK(); break;
      case kAdjustHotKeyCancel: OnCancel(); break;
      case kAdjustHotKeyDown: MoveBrightness(&BrightnessDown); break;
      case kAdjustHotKeyUp: MoveBrightness(&BrightnessUp); break;
      default: break;
    }
    // Hot keys end here, even one with an unknown id, and do not reach TrackAltKey.
    return true;
  }
  return TrackAltKey(message);
}

std::intptr_t CNewAdjustDlg::OnOtherMessage(const Message& message) {
  if (message.id == kMsgPreviewChanged) repaint_pending_ = false;
  if (message.id == kMsgShown && hide_owner_) {
    hide_owner_ = false;
    HideOwner();
  }
  return 0;
}

void CNewAdjustDlg::OnTimer(std::uintptr_t timer) {
  KillTimer(id(), timer);
  switch (timer) {
    case kAdjustTimerBlink: Blink(kAdjustTimerBlink); break;
    case kAdjustTimerWorkerEnded: {
      worker_.Stop();  // it has reported: join it
      const bool ok = result_ == kResultOk;
      if (event_callback_.Type == VEXA_CALLBACK_EVENT && event_callback_.Function) {
        EventCallbackData data{ok ? VEXA_OK : VEXA_CANCELLED, nullptr};
        event_callback_.Function(&data, event_callback_.UserParam);
      }
      RestoreOwner();
      if (ok) {
        // The instance takes the reader's new levels; the reader keeps them.
        SensorInfo info{};
        if (SensorCall<&ISensorOps::GetInfo>(sensor_, &info) == VEXA_OK) host_.TakeSensorLevels(info);
        SensorCall<&ISensorOps::Refresh>(sensor_);
        EndDialog(kIdOk);
      } else {
        // The brightness from before the dialog, which the instance still holds.
        SensorCall<&ISensorOps::SetBrightness>(sensor_, host_.ReaderInfo().Brightness);
        SensorCall<&ISensorOps::Refresh>(sensor_);
        EndDialog(kIdCancel);
      }
      break;
    }
    case kAdjustTimerStartFailed:
      result_ = kResultStartFailed;
      RestoreOwner();
      EndDialog(kIdCancel);
      break;
    default: break;
  }
}

void CNewAdjustDlg::OnPaint(DeviceContext& dc) {
  PaintOffScreen(dc, background_colour_, [&](DeviceContext& off_screen) {
    // The blinking mark asks for a finger: it shows only while none is on the reader.
    if (!finger_on_) blink_[blink_index()].Draw(off_screen, blink_position_.x, blink_position_.y);
    if (hints_shown()) {
      DrawHint(off_screen, cancel_position_.x, cancel_position_.y, 'C');
      DrawHint(off_screen, ok_position_.x, ok_position_.y, 'D');
      DrawHint(off_screen, slider_rect_.left, slider_rect_.top, '1');
      DrawHint(off_screen, slider_rect_.right - kHintInset, slider_rect_.top, '2');
    }
  });
}

void CNewAdjustDlg::OnDestroy() {
  KillTimer(id(), kAdjustTimerBlink);
  for (int hot_key : {kAdjustHotKeyOk, kAdjustHotKeyCancel, kAdjustHotKeyDown, kAdjustHotKeyUp})
    UnregisterHotKey(id(), hot_key);
  // Covers a window destroyed without Finish, again raising the flag before the join. Stop may
  // already have run in OnTimer and runs once more in the destructor, so it must accept a worker
  // that has been joined.
  stop_ = true;
  worker_.Stop();
}

}  // namespace vexa::ui
