// Capture and verification without a window: the instance operations behind
// VexaAPI_Capture, VexaAPI_CaptureEx, VexaAPI_Verify, VexaAPI_VerifyEx and their LP_
// twins. Each sets its result as the thread's last error.
//
// A call whose style lacks VEXA_STYLE_NO_WINDOW shows the capture dialog
// (ui/capture_dialog.h). The enrolment purposes run the enrolment flow
// (ui/enroll_flow.h).
#pragma once

#include <cstdint>

#include "ui/capture_context.h"
#include "ui/capture_fir_ops.h"
#include "ui/flow_host.h"
#include "vexa/capture.h"

namespace vexa::ui {

// The arguments of one capture.
struct CaptureRequest {
  std::uint16_t purpose = 0;
  FIRHandle* captured = nullptr;  // the processed FIR on success, or null
  std::int32_t timeout = VEXA_CAPTURE_TIMEOUT_DEFAULT;
  FIRHandle* audit = nullptr;  // the raw audit FIR on success, or null
  const WindowOption* window = nullptr;
  const InputFIR* stored = nullptr;      // verify against it, or null
  std::uint32_t* result_flag = nullptr;  // the match flag of a verification
  FIRPayload* payload = nullptr;         // the stored FIR's payload on a match, or null
  const CaptureOption* option = nullptr;
  std::uint32_t lp_flag = 0;
};

// Purposes that run the enrolment flow rather than a capture.
constexpr bool IsEnrolmentPurpose(std::uint16_t purpose) { return purpose >= 3 && purpose <= 5; }

std::uint32_t CaptureEx(FlowHost& host, CaptureFirOps& fir, std::uint16_t purpose, FIRHandle* captured,
                        std::int32_t timeout, FIRHandle* audit, const WindowOption* window, const CaptureOption* option,
                        std::uint32_t lp_flag);

// Captures until a finger matches stored; *result receives the match flag (one byte).
std::uint32_t VerifyEx(FlowHost& host, CaptureFirOps& fir, const InputFIR* stored, std::uint8_t* result,
                       FIRPayload* payload, std::int32_t timeout, FIRHandle* audit, const WindowOption* window,
                       const CaptureOption* option, std::uint32_t lp_flag);

// The common core: checks the reader, prepares the stored and compared FIRs, runs the
// windowless loop and builds the FIRs of the frame that ended it.
std::uint32_t CaptureCore(FlowHost& host, CaptureFirOps& fir, const CaptureRequest& request);

// The windowless loop on a prepared context: true when a frame ended it as asked.
bool CaptureWindowless(CaptureContext& ctx, CaptureFirOps& fir);

// How a flow runs its capture calls: the frame callback the sensor gets (with its
// context; null means the CaptureContext), the window handed to every capture call, and
// whether device control 1 also takes one trial frame after its first write.
struct CaptureCallsSetup {
  FrameCallback callback = &CaptureProgressCallback;
  void* callback_context = nullptr;
  void* window = nullptr;
  bool trial_frame = false;
};

// Registers the frame callback, runs capture calls until one ends the flow (verifying
// each good capture when the context asks for it, and capturing again after a finger
// that does not verify), then takes the callback away and closes the context's gate.
// Returns the last capture call's result; the outcome is left in the context.
std::uint32_t RunCaptureCalls(CaptureContext& ctx, CaptureFirOps& fir, const CaptureCallsSetup& setup);

}  // namespace vexa::ui
