/*
 * Turns the caller's optional records into plain values, maps a capture's end state to result and
 * event codes, and calls back into the caller. The mappings keep no state, so an answer depends on
 * the arguments alone. Results and events are mapped apart and can differ: a failed reader gives
 * VEXA_ERROR_DEVICE_LOST as a result but VEXA_CANCELLED as an event.
 */
#include "ui/capture_records.h"

#include "vexa/result.h"

namespace vexa::ui {

WindowOption CopyWindowOption(const WindowOption* window) {
  WindowOption copy{};
  if (window) copy = *window;
  return copy;
}

CaptureOptions ReadCaptureOption(const CaptureOption* option) {
  CaptureOptions read;
  if (option) {
    read.device_control = option->DeviceControl;
    read.verification_mode = option->VerificationMode;
    // Only the pointer is taken, so the caller's FIR must outlive the returned record.
    read.compare_fir = option->CompareFIR;
  }
  return read;
}

std::uint32_t CaptureResultForState(std::uint32_t state, std::uint16_t opened_device_id, bool identity_lost) {
  switch (state) {
    case kStateCancelled: return VEXA_CANCELLED;
    case kStateTimeout: return identity_lost ? VEXA_ERROR_DEVICE_LOST : VEXA_TIMEOUT;
    case kStateTimeoutStatus60:
      // The low byte of the id decides: 0x0108 has kind 8 and gives VEXA_TIMEOUT, while 0x0801 has
      // kind 1 and gives VEXA_TIMEOUT_STATUS_60.
      return ReportsStatus60AsTimeout(opened_device_id) ? VEXA_TIMEOUT : VEXA_TIMEOUT_STATUS_60;
    case kStateReaderFailed: return VEXA_ERROR_DEVICE_LOST;
    // kStateTimeoutAfterMismatch also lands here unless it has been turned into kStateTimeout
    // first.
    default: return VEXA_ERROR_FAILED;
  }
}

std::uint32_t WindowlessEventCode(bool succeeded, std::uint32_t state) {
  if (succeeded) return VEXA_OK;
  if (state == kStateTimeout) return VEXA_TIMEOUT;
  if (state == kStateTimeoutStatus60) return VEXA_TIMEOUT_STATUS_60;
  return VEXA_CANCELLED;
}

std::uint32_t RollEventCode(bool succeeded, std::uint32_t status) {
  if (succeeded) return VEXA_OK;
  return status == kStateTimeout ? VEXA_TIMEOUT : VEXA_CANCELLED;
}

std::uint32_t RollResultForStatus(std::uint32_t status) {
  switch (status) {
    case kStateTimeout: return VEXA_TIMEOUT;
    case kStateCancelled: return VEXA_CANCELLED;
    case kStateReaderFailed: return VEXA_ERROR_DEVICE_LOST;
    default: return VEXA_ERROR_FAILED;
  }
}

bool CallCaptureCallback(const CallbackInfo& callback, std::uint32_t quality, std::uint8_t* image,
                         std::uint32_t status) {
  if (callback.Type != VEXA_CALLBACK_CAPTURE || !callback.Function) return false;
  // The status goes in the first of ten words and the rest are zero. The array lives on this stack
  // frame, so the pointer in data is good only during the call.
  std::uint32_t extra[10] = {status};
  CaptureCallbackData data{quality, image, extra};
  return callback.Function(&data, callback.UserParam) != 0;
}

void CallEventCallback(const CallbackInfo& callback, std::uint32_t code, std::uint32_t start_tick,
                       std::uint32_t capture_start_tick, std::uint32_t end_tick) {
  if (callback.Type != VEXA_CALLBACK_EVENT || !callback.Function) return;
  std::uint32_t times[12] = {start_tick, capture_start_tick, end_tick};
  EventCallbackData data{code, times};
  callback.Function(&data, callback.UserParam);
}

}  // namespace vexa::ui
