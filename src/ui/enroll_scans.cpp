// The enrolment wizard's scans: two scans of each finger on worker threads, the wizard's
// frame rule, extraction, the wait for the finger to be lifted, matching of the two
// templates, the accepted-scans animation, failed matches, and the end of the wizard.
//
// A worker never changes a page: it ends by clearing its fields and then arming the
// command that continues the wizard (the user's request when one came while it ran, else
// its own outcome), so the dialog's thread does every page change.
#include <algorithm>
#include <cstring>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "platform/clock.h"
#include "platform/ui/queue.h"
#include "platform/ui/windows.h"
#include "ui/capture_records.h"
#include "ui/enroll_wizard.h"
#include "ui/sensor_calls.h"
#include "ui/skinned_dialog.h"
#include "vexa/result.h"

namespace vexa::ui {

namespace ui = platform::ui;
using namespace enroll;

namespace {

// Frame statuses the scans count; 60 also ends the wait for a lifted finger.
constexpr std::uint32_t kStatusLifted = 60;
constexpr std::uint32_t kStatusReady = 61;
// A finger lying on the reader longer than this counts as lifted.
constexpr std::uint32_t kRemovalWaitMs = 10000;
constexpr std::uint32_t kBlinkPauseMs = 500;
// The grey offset that shows a scan as it is, and where an overlay picture goes.
constexpr std::uint32_t kNoGreyOffset = 0xFFFFFFFF;
constexpr ui::Point kOverlayPosition{20, 25};

}  // namespace

// ---- The capture page ----

void CNewEnrollDlg::ShowScan(ScanImage& control, const std::vector<std::uint8_t>* image) {
  // The image controls keep the texts and numbers the wizard always gives them.
  if (image) {
    control.SetImage(*image, "", 25, 0xFFFF, "Arial", 1);
  } else {
    control.SetImage({}, "", 25, 0xFFFF, "Arial", 1);
  }
}

void CNewEnrollDlg::SetScanOverlays(std::uint32_t bitmap, ui::Point position) {
  std::shared_ptr<CCISBitmap> overlay = bitmap ? pictures_.Get(bitmap) : nullptr;
  first_image_->SetOverlay(overlay, position);
  second_image_->SetOverlay(overlay, position);
}

void CNewEnrollDlg::StartFingerCapture(std::uint8_t finger_id) {
  verify_state_ = kVerifyScanning;
  requested_command_ = kNoCommand;
  int found = -1;
  std::size_t after_last_in_use = 0;
  for (std::size_t i = 0; i < finger_table.size(); ++i) {
    if (finger_table[i].finger_id == finger_id && found < 0) found = static_cast<int>(i);
    if (finger_table[i].in_use) after_last_in_use = i + 1;
  }
  std::size_t slot_index = found >= 0 ? static_cast<std::size_t>(found) : after_last_in_use;
  if (slot_index >= finger_table.size()) {
    // Every slot after the last one in use is taken: use the first slot not in use.
    const auto free_slot = std::find_if(finger_table.begin(), finger_table.end(),
                                        [](const EnrollFingerRecord& slot) { return slot.in_use == 0; });
    if (free_slot == finger_table.end()) {
      // No slot is left for a new finger: its button goes back off.
      if (ToggleButton* button = GetFingerButton(finger_id)) button->SetToggle(false);
      UpdateFingerButtons();
      return;
    }
    slot_index = static_cast<std::size_t>(free_slot - finger_table.begin());
  }
  current_slot_ = static_cast<std::uint32_t>(slot_index);
  EnrollFingerRecord& slot = CurrentSlot();
  const std::size_t image_bytes = static_cast<std::size_t>(params.width) * params.height;
  for (std::size_t j = 0; j < 2; ++j) {
    slot.images[j].assign(image_bytes, 0);
    slot.templates[j].assign(kEnrollTemplateSize, 0);
    slot.template_lengths[j] = kEnrollTemplateSize;
  }
  first_image_->SetGreyOffset(kNoGreyOffset);
  second_image_->SetGreyOffset(kNoGreyOffset);
  attempts_ = 0;
  attempts_exhausted_ = 0;
  first_scan_done_ = 0;
  second_scan_done_ = 0;
  ShowScan(*second_image_, nullptr);
  second_bar_->SetPos(1);
  slot.finger_id = finger_id;
  ShowCapturePage();
}

void CNewEnrollDlg::ShowCapturePage() {
  page_ = kPageCapture;
  ArmGuide(kGuidePlace);
  ShowButton(adjust_button_.get(), true);
  ShowButton(back_button_.get(), true);
  ShowButton(next_button_.get(), false);
  ShowButton(done_button_.get(), false);
  PlacePageButtons();
  SetScanOverlays(0, kOverlayPosition);
  ShowScan(*first_image_, nullptr);
  first_bar_->SetPos(0);
  guide_phase_ = 0;
  if (first_scan_done_ == 0) {
    ShowScan(*first_image_, nullptr);
    if (second_scan_done_ == 0) ShowScan(*second_image_, nullptr);
  }
  ArmCommand(kTimerStartFirstScan, 1);
  Repaint();
  ArmCommand(kTimerRepaint, 2);
  first_guide_step_ = 1;
  ArmCommand(kTimerGuideStep, 600);
}

void CNewEnrollDlg::ArmGuide(std::uint32_t state) {
  guide_state_ = state;
  ArmCommand(kTimerGuidePlace + state, 1);
}

// ---- Workers ----

void CNewEnrollDlg::JoinFinishedWorker() {
  if (!worker_running_ && worker_.running()) worker_.Stop();
}

void CNewEnrollDlg::StartWorker(std::function<void()> body) {
  JoinFinishedWorker();
  if (worker_running_) return;  // one worker at a time
  // Back or Adjust pressed on the capture page before this worker began: it runs in the
  // worker's place, rather than wait for a scan that may never end.
  const std::uint32_t request = requested_command_.exchange(kNoCommand);
  if (request != kNoCommand) {
    last_command_ = request;
    ArmCommand(request, 10);
    return;
  }
  worker_running_ = 1;
  if (!worker_.Start([body = std::move(body)](std::stop_token) { body(); })) {
    worker_running_ = 0;
    ArmCommand(kEnrollWorkerStartFailure, 1);
  }
}

void CNewEnrollDlg::StartFirstScan() {
  StartWorker([this] { CaptureFirstScanThread(); });
}

void CNewEnrollDlg::StartSecondScan() {
  SetScanOverlays(0, kOverlayPosition);
  StartWorker([this] { CaptureSecondScanThread(); });
}

std::uint32_t CNewEnrollDlg::RunCapture(FrameCallback callback, std::uint8_t* buffer, const ui::Window* preview,
                                        bool clear_result) {
  ISensor* const sensor = params.sensor;
  gate_.Open();
  std::uint32_t r =
      SensorCall<&ISensorOps::SetCallback>(sensor, VEXA_FRAME_CALLBACK_CAPTURE, callback, static_cast<void*>(this));
  if (r == 0) {
    frame_held_ = 0;
    held_quality_ = 0;
    scan_start_tick_ = platform::TickCount();
    if (!closing_) {
      r = SensorCall<&ISensorOps::Capture>(sensor, buffer, kSensorWait, SensorWindow(preview ? preview->id() : 0),
                                           kSensorCaptureQuality);
    }
    if (after_capture_) after_capture_();
    const std::uint32_t cleared = SensorCall<&ISensorOps::SetCallback>(
        sensor, VEXA_FRAME_CALLBACK_CAPTURE, FrameCallback{nullptr}, static_cast<void*>(this));
    // A removal wait reports the clearing's result; a reader failure of the capture itself
    // is never lost.
    if (clear_result && !IsReaderFailure(r)) r = cleared;
  }
  gate_.Close();
  after_capture_ = nullptr;
  return r;
}

std::uint32_t CNewEnrollDlg::WaitForRemoval() {
  return RunCapture(&RemovalWaitCallback, spare_image_.data(), removal_frame_.get(), true);
}

void CNewEnrollDlg::FinishWorker(std::uint32_t sensor_result) {
  if (closing_) {
    // The wizard has ended: its last command stands, and nothing more is armed.
    worker_running_ = 0;
    return;
  }
  std::uint32_t command = scan_outcome_.exchange(kNoCommand);
  if (IsReaderFailure(sensor_result)) {
    command = kEnrollReaderFailure;
  } else {
    const std::uint32_t request = requested_command_.exchange(kNoCommand);
    if (request != kNoCommand) command = request;
  }
  // A scan that ended with neither a result nor a request (a driver that stopped without a
  // frame) goes back to the finger page rather than repeat an older command.
  if (command == kNoCommand) command = kEnrollBack;
  abort_ = 0;
  last_command_ = command;
  worker_running_ = 0;
  ArmCommand(command, 10);
}

void CNewEnrollDlg::CaptureFirstScanThread() {
  first_bar_->SetPos(1);
  EnrollFingerRecord& slot = CurrentSlot();
  std::uint32_t r = RunCapture(&FirstScanFrameCallback, slot.images[0].data(), first_image_.get(), false);
  if (scan_outcome_ == kEnrollFirstScanAccepted) {
    first_scan_done_ = 1;
    ExtractTemplate(0);
    if (second_scan_done_ == 1) {
      ShowButton(back_button_.get(), false);
      scan_outcome_ = kEnrollFirstScanAgain;
    } else {
      ShowScan(*first_image_, &slot.images[0]);
      ArmGuide(kGuideRemove);
      if (params.device_id != kSingleFrameDeviceId) r = WaitForRemoval();
      ArmGuide(kGuidePlaceAgain);
    }
  }
  FinishWorker(r);
}

void CNewEnrollDlg::CaptureSecondScanThread() {
  EnrollFingerRecord& slot = CurrentSlot();
  after_capture_ = [this] {
    ShowButton(back_button_.get(), false);
    ShowButton(adjust_button_.get(), false);
  };
  const std::uint32_t r = RunCapture(&SecondScanFrameCallback, slot.images[1].data(), second_image_.get(), false);
  if (!IsReaderFailure(r)) {
    second_scan_done_ = 1;
    ExtractTemplate(1);
  }
  FinishWorker(r);
}

void CNewEnrollDlg::StartRecapture(std::uint32_t command) {
  StartWorker([this, command] { RecaptureThread(command); });
}

void CNewEnrollDlg::RecaptureThread(std::uint32_t command) {
  const bool both = command == kEnrollRetryBothScans;
  if (both) {
    ArmGuide(kGuideRemove);
    ShowScan(*first_image_, nullptr);
  } else {
    ShowScan(*second_image_, nullptr);
  }
  std::uint32_t r = 0;
  if (params.device_id != kSingleFrameDeviceId) r = WaitForRemoval();
  ArmGuide(both ? kGuidePlace : kGuidePlaceAgain);
  scan_outcome_ = command;
  FinishWorker(r);
}

// ---- Frame callbacks (on the driver's thread) ----

std::uint32_t VEXA_CALL CNewEnrollDlg::FirstScanFrameCallback(void* context, FrameInfo* frame) {
  return static_cast<CNewEnrollDlg*>(context)->OnFrame(frame, FrameRule::kFirstScan);
}

std::uint32_t VEXA_CALL CNewEnrollDlg::SecondScanFrameCallback(void* context, FrameInfo* frame) {
  return static_cast<CNewEnrollDlg*>(context)->OnFrame(frame, FrameRule::kSecondScan);
}

std::uint32_t VEXA_CALL CNewEnrollDlg::RemovalWaitCallback(void* context, FrameInfo* frame) {
  return static_cast<CNewEnrollDlg*>(context)->OnFrame(frame, FrameRule::kRemovalWait);
}

std::uint32_t CNewEnrollDlg::OnFrame(const FrameInfo* frame, FrameRule rule) {
  // What every frame callback does first: nothing once the wizard lets go of the reader,
  // a pause, nothing while the cancel prompt is up, and a stop when asked.
  CallbackGate::Pass pass(gate_);
  if (!pass || closing_) return VEXA_FRAME_STOP;
  platform::Sleep(kFramePauseMs);
  if (prompt_open_) return VEXA_FRAME_CONTINUE;
  if (abort_.exchange(0)) return VEXA_FRAME_STOP;
  if (!frame) return VEXA_FRAME_CONTINUE;
  switch (rule) {
    case FrameRule::kFirstScan: return ScanFrame(*frame, 0);
    case FrameRule::kSecondScan: return ScanFrame(*frame, 1);
    case FrameRule::kRemovalWait: return RemovalFrame(*frame);
  }
  return VEXA_FRAME_CONTINUE;
}

std::uint32_t CNewEnrollDlg::ScanFrame(const FrameInfo& frame, int which) {
  const std::int32_t timeout = static_cast<std::int32_t>(params.timeout);
  if (timeout > 0 && !frame_held_ && platform::TickCount() - scan_start_tick_ > params.timeout) {
    std::uint32_t none = kNoCommand;
    scan_outcome_.compare_exchange_strong(none, kEnrollBack);
    return VEXA_FRAME_STOP;
  }
  if (frame.status != 0 && frame.status != kStatusReady) return VEXA_FRAME_CONTINUE;

  EnrollFingerRecord& slot = CurrentSlot();
  std::vector<std::uint8_t>& image = slot.images[which];
  const std::uint32_t quality = frame.quality;
  (which == 0 ? first_bar_ : second_bar_)->SetPos(static_cast<int>(quality));
  // The window system has no pixels a driver could draw into: the scan's control shows
  // the live frame.
  ShowScan(which == 0 ? *first_image_ : *second_image_, &image);

  if (params.capture_callback && CallCaptureCallback(*params.capture_callback, quality, image.data(), frame.status)) {
    // The caller asks to stop: that is a request like Back, and the next frame honours it.
    std::uint32_t none = kNoCommand;
    requested_command_.compare_exchange_strong(none, kEnrollBack);
    last_command_ = kEnrollBack;
    abort_ = 1;
  }

  const std::uint32_t threshold = params.quality_threshold;
  if (quality < threshold) {
    frame_held_ = 0;
    if (quality >= threshold / 4) {
      ArmGuide(kGuideHold);
    } else {
      ArmGuide(which == 0 ? kGuidePlace : kGuidePlaceAgain);
    }
    return VEXA_FRAME_CONTINUE;
  }
  std::uint32_t accepted = quality;
  if (!frame_held_) {
    std::memcpy(spare_image_.data(), image.data(), std::min(image.size(), spare_image_.size()));
    frame_held_ = 1;
    held_quality_ = quality;
    if (params.device_id != kSingleFrameDeviceId) return VEXA_FRAME_CONTINUE;
  } else {
    const std::uint32_t held = held_quality_;
    if (quality < held) std::memcpy(image.data(), spare_image_.data(), std::min(image.size(), spare_image_.size()));
    accepted = std::max(held, quality);
  }
  scan_outcome_ = which == 0 ? kEnrollFirstScanAccepted : kEnrollSecondScanAccepted;
  last_quality_ = static_cast<std::uint16_t>(accepted);
  slot.qualities[which] = accepted;
  return VEXA_FRAME_STOP;
}

std::uint32_t CNewEnrollDlg::RemovalFrame(const FrameInfo& frame) {
  const std::uint32_t status = frame.status;
  if (status != 0 && status != kStatusLifted && status != kStatusReady) return VEXA_FRAME_CONTINUE;
  const bool lifted = frame.quality < params.quality_threshold / 2 || params.device_id == kSingleFrameDeviceId ||
                      status == kStatusLifted || status == kStatusReady ||
                      platform::TickCount() - scan_start_tick_ > kRemovalWaitMs;
  return lifted ? VEXA_FRAME_STOP : VEXA_FRAME_CONTINUE;
}

// ---- Templates and matching ----

void CNewEnrollDlg::ExtractTemplate(int which) {
  EnrollFingerRecord& slot = CurrentSlot();
  std::vector<std::uint8_t>& templ = slot.templates[which];
  templ.assign(kEnrollTemplateSize, 0);
  std::uint32_t length = 0;
  std::int32_t r = -1;
  if (params.extractor) {
    const auto width = static_cast<std::int32_t>(params.width);
    const auto height = static_cast<std::int32_t>(params.height);
    r = params.lp_flag
            ? params.extractor->ExtractFeaturesLP(slot.images[which].data(), width, height, templ.data(), &length)
            : params.extractor->ExtractFeatures(slot.images[which].data(), params.device_id, width, height,
                                                templ.data(), &length, 0);
  }
  if (r != 0 || length > kEnrollTemplateSize) {
    std::fill(templ.begin(), templ.end(), 0);
    length = 0;
  }
  slot.template_lengths[which] = length;
}

void CNewEnrollDlg::VerifySamples(std::uint32_t which) {
  EnrollFingerRecord& slot = CurrentSlot();
  std::uint32_t r = 104;
  if (const algorithm::CFeatureMatcher* matcher = params.matcher) {
    r = params.lp_flag
            ? matcher->VerifyLP(static_cast<std::int32_t>(params.width), static_cast<std::int32_t>(params.height),
                                slot.images[0].data(), slot.templates[1].data(), params.match_level)
            : matcher->Verify(slot.templates[0].data(), slot.template_lengths[0], slot.templates[1].data(),
                              slot.template_lengths[1], params.match_level);
  }
  const bool matched = r == 0;
  if (!matched) {
    ShowButton(back_button_.get(), true);
    ShowButton(adjust_button_.get(), true);
    if (which == 0) {
      ShowScan(*second_image_, &slot.images[1]);
    } else {
      ShowScan(*first_image_, &slot.images[0]);
    }
    ++attempts_;
  } else {
    ShowScan(*first_image_, &slot.images[0]);
    ShowScan(*second_image_, &slot.images[1]);
    ShowScansAccepted();
  }
  if (!matched) {
    verify_state_ = kVerifyFailed;
    InvalidateGuideText();
    ArmCommand(kTimerMatchFailedAfterSecond + which, animation_period_);
    NotifyEvent(VEXA_EVENT_SCANS_DIFFER);
  }
}

void CNewEnrollDlg::ShowScansAccepted() {
  verify_state_ = kVerifyMatched;
  InvalidateGuideText();
  ShowScan(*first_image_, &CurrentSlot().images[0]);
  ShowScan(*second_image_, &CurrentSlot().images[1]);
  animation_step_ = 0;
  ArmGuide(kGuideAccepted);
  ArmCommand(kTimerAnimation, animation_period_);
}

void CNewEnrollDlg::StepTemplateAnimation() {
  DrawAnimationFrame(animation_step_);
  if (++animation_step_ >= kAnimationSteps) {
    fade_level_ = 0;
    SetScanOverlays(kLastAnimationFrame, {0, 0});
    ArmCommand(kTimerFade, animation_period_);
  } else {
    ArmCommand(kTimerAnimation, animation_period_);
  }
}

void CNewEnrollDlg::StepFade() {
  for (ScanImage* image : {first_image_.get(), second_image_.get()}) {
    image->SetGreyOffset(fade_level_);
  }
  fade_level_ += kFadeStep;
  if (fade_level_ < 256) {
    ArmCommand(kTimerFade, animation_period_);
    return;
  }
  EnrollFingerRecord& slot = CurrentSlot();
  slot.in_use = 1;
  slot.removed = 0;
  ResetScanState();
  ShowFingerPage();
}

// The failure blink runs on the wizard's own timer, one picture per pause, so the window
// keeps painting and answering its buttons while it blinks; a Back or Adjust pressed
// meanwhile waits as a request, as it would for a worker.
void CNewEnrollDlg::OnMatchFailedTimer(std::uint32_t timer) {
  blink_after_ = timer;
  blink_step_ = 0;
  StepFailureBlink();
}

void CNewEnrollDlg::StepFailureBlink() {
  if (page_ != kPageCapture) return;  // the wizard has moved on (it is closing)
  if (blink_step_ < blink_count_) {
    DrawMatchFailedPicture(blink_step_ % 2 == 0);
    ++blink_step_;
    ArmCommand(kTimerFailureBlink, kBlinkPauseMs);
    return;
  }
  AfterFailureBlink();
}

void CNewEnrollDlg::AfterFailureBlink() {
  if (attempts_ >= max_attempts_) {
    ui::KillTimer(id(), kTimerGuideStep);
    DrawAttemptsExhausted();
    attempts_exhausted_ = 1;  // now only Back, Adjust or Cancel go on
    // A Back or Adjust pressed while the failure blinked is carried out now.
    const std::uint32_t request = requested_command_.exchange(kNoCommand);
    if (request != kNoCommand) ArmCommand(request, 10);
    return;
  }
  verify_state_ = kVerifyScanning;
  guide_phase_ = 0;
  DrawRemoveFingerGuide();
  ArmGuide(kGuideRemove);
  const std::uint32_t retry =
      blink_after_ == kTimerMatchFailedAfterSecond ? kEnrollRetryBothScans : kEnrollRetrySecondScan;
  last_command_ = retry;
  StartRecapture(retry);
}

// ---- The end ----

void CNewEnrollDlg::FinishEnrollment() {
  // The flow puts each newly scanned finger's better scan second (OrderScansByQuality).
  finger_count_ = EnrolledCount();
  NotifyEvent(last_command_ == kEnrollBackFromFirstPage ? VEXA_ENROLL_BACK : VEXA_OK);
  RestoreParent();
  SaveSkipWelcomePage();
  CloseWizard(ui::kIdOk);
}

}  // namespace vexa::ui
