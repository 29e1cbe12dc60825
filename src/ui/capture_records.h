// The records of the interactive flows as the library uses them: the window option and
// capture option read once at entry, the capture states, and how a finished capture
// turns its state into a result code and an event code.
#pragma once

#include <cstdint>

#include "vexa/capture.h"

namespace vexa::ui {

// The caller's WindowOption copied at entry (a null pointer reads as all zero).
WindowOption CopyWindowOption(const WindowOption* window);

// The caller's CaptureOption as the loop reads it (a null pointer reads as all zero).
struct CaptureOptions {
  std::uint32_t device_control = 0;
  std::uint32_t verification_mode = VEXA_CAPTURE_VERIFY_STORED;
  const InputFIR* compare_fir = nullptr;
};
CaptureOptions ReadCaptureOption(const CaptureOption* option);

// Capture states shared by the loop, the per-frame rule and the dialog.
enum CaptureState : std::uint32_t {
  kStateGoodFrame = 0,             // a good frame ended the capture; also the starting value
  kStateTimeoutAfterMismatch = 1,  // becomes kStateTimeout when the loop ends
  kStateCancelled = 2,
  kStateTimeout = 3,
  kStateAdjust = 4,
  kStateTimeoutStatus60 = 5,
  kStateReaderFailed = 6,
  kStateWorkerStarted = 7,
};

// States that end a capture for good: once one is set, no frame may replace it.
constexpr bool IsFinalState(std::uint32_t state) {
  return state == kStateTimeoutAfterMismatch || state == kStateCancelled || state == kStateTimeout ||
         state == kStateTimeoutStatus60 || state == kStateReaderFailed;
}

// A capture call's own result that means the reader failed or was lost.
constexpr bool IsReaderFailure(std::uint32_t code) { return code == 0x35 || code == 2 || code == 3; }

// The codes of a verification whose bound optional data does not fit
// (VEXA_ERROR_OPTIONAL_KEY to VEXA_ERROR_OPTIONAL_STAMP).
constexpr bool IsOptionalDataMismatch(std::uint32_t code) { return code >= 0xA000 && code <= 0xA0FF; }

// Reader kinds whose status-60 time-out is reported as a plain time-out.
constexpr bool ReportsStatus60AsTimeout(std::uint16_t opened_device_id) {
  const std::uint8_t kind = static_cast<std::uint8_t>(opened_device_id & 0xFF);
  return kind == 2 || kind == 8 || kind == 9;
}

// The result of a capture that did not succeed, by its state. identity_lost says
// whether the open reader's identity bytes can no longer be read or have changed; it is
// only looked at for a time-out.
std::uint32_t CaptureResultForState(std::uint32_t state, std::uint16_t opened_device_id, bool identity_lost);

// The event code the windowless capture sends at its end.
std::uint32_t WindowlessEventCode(bool succeeded, std::uint32_t state);

// The event code a roll capture sends at its end (status is a capture state number).
std::uint32_t RollEventCode(bool succeeded, std::uint32_t status);

// The code of a roll capture that did not succeed, by its status.
std::uint32_t RollResultForStatus(std::uint32_t status);

// Calls the caller's capture callback for one frame when its slot holds one; true when
// it asks the flow to stop.
bool CallCaptureCallback(const CallbackInfo& callback, std::uint32_t quality, std::uint8_t* image,
                         std::uint32_t status);

// Calls the caller's event callback, when its slot holds one, with the three ticks.
void CallEventCallback(const CallbackInfo& callback, std::uint32_t code, std::uint32_t start_tick,
                       std::uint32_t capture_start_tick, std::uint32_t end_tick);

}  // namespace vexa::ui
