// The state of one interactive capture, shared by the capture loop, the per-frame rule
// (which may run on the driver's thread) and, in the dialog, the dialog's handlers.
//
// Everything the frame callback writes and another thread reads is atomic, and the
// state only moves by TrySetState, so a late frame can never replace a time-out, a
// cancel or a reader failure.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "ui/callback_gate.h"
#include "ui/capture_records.h"
#include "vexa/capture.h"
#include "vexa/sensor_plugin.h"

namespace vexa::ui {

class CNewCaptureDlg;
class FlowHost;

// Time-out of a capture that good frames never end.
constexpr std::uint32_t kTimeoutUntilStopped = static_cast<std::uint32_t>(VEXA_CAPTURE_UNTIL_STOPPED);
// A frame of this quality or more ends the capture without waiting for a second one.
constexpr std::uint32_t kImmediateQuality = 95;
// Frames below this quality show an empty platen: no preview, and the capture-start
// tick moves on.
constexpr std::uint32_t kFingerQuality = 5;
// The reader status the time-out reports separately.
constexpr std::uint32_t kStatus60 = 60;

struct CaptureContext {
  CaptureContext(std::uint32_t image_width, std::uint32_t image_height)
      : width(image_width),
        height(image_height),
        current_frame(static_cast<std::size_t>(image_width) * image_height),
        best_frame(current_frame.size()) {}
  CaptureContext(const CaptureContext&) = delete;
  CaptureContext& operator=(const CaptureContext&) = delete;

  ISensor* sensor = nullptr;
  const std::uint32_t width, height;
  std::uint32_t timeout = 0;  // ms; 0 none; kTimeoutUntilStopped
  std::vector<std::uint8_t> current_frame;
  std::vector<std::uint8_t> best_frame;
  std::uint32_t threshold = 0;
  std::atomic<std::uint32_t> held{0};
  std::atomic<std::uint32_t> best_quality{0};
  std::atomic<std::uint32_t> state{kStateGoodFrame};
  VexaWindowHandle preview_window = 0;
  std::uint32_t no_preview = 0;
  CallbackInfo capture_callback{};
  CallbackInfo event_callback{};
  FlowHost* host = nullptr;  // the calling instance (adjustment runs on it)
  std::uint16_t purpose = 0;
  std::atomic<std::uint16_t> result_quality{0};
  FIRHandle* audit_output = nullptr;
  FIRHandle last_audit = nullptr;  // the latest verification attempt's audit FIR, owned here
  const InputFIR* stored = nullptr;
  std::uint32_t* result_flag = nullptr;
  FIRPayload* payload = nullptr;
  std::atomic<std::uint32_t> mismatch_seen{0};
  std::atomic<std::uint32_t> status60_seen{0};
  std::array<std::uint32_t, 3> base_colour{0, 0, 0};
  std::array<std::uint32_t, 3> highlight_colour{255, 255, 255};
  CaptureOptions capture_option;  // with compare_fir already processed
  std::uint32_t lp_flag = 0;
  std::atomic<std::uint32_t> start_tick{0};
  std::atomic<std::uint32_t> capture_start_tick{0};
  std::atomic<std::uint32_t> end_tick{0};

  // Set when the frame rule has decided the capture call in progress; later frames of
  // the same call return "stop" untouched. Cleared before every capture call.
  std::atomic<bool> call_decided{false};
  // A verification code that ends the flow with that code (0: none).
  std::uint32_t failure_code = VEXA_OK;
  CallbackGate gate;
  // The capture dialog that takes the frames while it runs. Frame callbacks reach it
  // through the context and its gate, which outlive it, so a driver's late frame after
  // the dialog closed finds the gate shut instead of a dialog that is gone.
  CNewCaptureDlg* frame_dialog = nullptr;

  // Moves the state unless a final state is already set; true when it moved.
  bool TrySetState(std::uint32_t next) {
    std::uint32_t current = state.load();
    while (!IsFinalState(current)) {
      if (state.compare_exchange_weak(current, next)) return true;
    }
    return false;
  }
  // A good frame ends the capture unless the capture already ended for good or the
  // user asked for an adjustment meanwhile (which the dialog's worker then carries out).
  bool TrySetGoodFrame() {
    std::uint32_t current = state.load();
    while (!IsFinalState(current) && current != kStateAdjust) {
      if (state.compare_exchange_weak(current, kStateGoodFrame)) return true;
    }
    return false;
  }
};

// The per-frame capture rule of the windowless capture (a FrameCallback whose context
// is a CaptureContext).
std::uint32_t VEXA_CALL CaptureProgressCallback(void* context, FrameInfo* frame);

// The part of the rule both the windowless capture and the capture dialog apply to a
// frame of the given quality: below the threshold the held frame is dropped; a good
// frame is held, or ends the capture call with the better of two good frames (at once
// from quality 95). Returns the frame callback's answer.
std::uint32_t ApplyGoodFrameRule(CaptureContext& ctx, std::uint32_t quality);

// The state a time-out sets: after a failed verification, after a frame with status 60,
// or a plain time-out.
std::uint32_t TimeoutState(const CaptureContext& ctx);

// Marks the capture call in progress as decided and returns the callback's "stop".
std::uint32_t StopCaptureCall(CaptureContext& ctx);

}  // namespace vexa::ui
