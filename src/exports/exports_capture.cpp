// Exports of the capture family: capture, verification, roll capture and adjustment. Each runs the
// instance's flow with the instance's FIR engine; the LP_ twins add the LP flag 1.
#include "exports/export_frame.h"
#include "exports/instance_flow_host.h"
#include "ui/adjust_dialog.h"
#include "ui/capture_flow.h"
#include "ui/engine_fir_ops.h"
#include "ui/roll_capture.h"
#include "vexa/capture.h"

using vexa::api::CBSPInstance;
using vexa::api::InstanceFlowHost;
using vexa::api::WithInstance;

namespace {

std::uint32_t Capture(VexaHandle handle, std::uint16_t purpose, FIRHandle* captured, std::int32_t timeout,
                      FIRHandle* audit, const WindowOption* window, const CaptureOption* option, std::uint32_t lpFlag) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    InstanceFlowHost host(instance);
    vexa::ui::EngineFirOps fir(instance.fir_engine());
    return vexa::ui::CaptureEx(host, fir, purpose, captured, timeout, audit, window, option, lpFlag);
  });
}

std::uint32_t Verify(VexaHandle handle, const InputFIR* stored, std::uint8_t* result, FIRPayload* payload,
                     std::int32_t timeout, FIRHandle* audit, const WindowOption* window, const CaptureOption* option,
                     std::uint32_t lpFlag) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    InstanceFlowHost host(instance);
    vexa::ui::EngineFirOps fir(instance.fir_engine());
    return vexa::ui::VerifyEx(host, fir, stored, result, payload, timeout, audit, window, option, lpFlag);
  });
}

}  // namespace

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Capture(VexaHandle handle, std::uint16_t purpose, FIRHandle* captured,
                                                 std::int32_t timeout, FIRHandle* audit, const WindowOption* window) {
  return Capture(handle, purpose, captured, timeout, audit, window, nullptr, 0);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Capture(VexaHandle handle, std::uint16_t purpose, FIRHandle* captured,
                                                    std::int32_t timeout, FIRHandle* audit,
                                                    const WindowOption* window) {
  return Capture(handle, purpose, captured, timeout, audit, window, nullptr, 1);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CaptureEx(VexaHandle handle, std::uint16_t purpose, FIRHandle* captured,
                                                   std::int32_t timeout, FIRHandle* audit, const WindowOption* window,
                                                   const CaptureOption* option) {
  return Capture(handle, purpose, captured, timeout, audit, window, option, 0);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_CaptureEx(VexaHandle handle, std::uint16_t purpose, FIRHandle* captured,
                                                      std::int32_t timeout, FIRHandle* audit,
                                                      const WindowOption* window, const CaptureOption* option) {
  return Capture(handle, purpose, captured, timeout, audit, window, option, 1);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Verify(VexaHandle handle, const InputFIR* stored, std::uint8_t* result,
                                                FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                const WindowOption* window) {
  return Verify(handle, stored, result, payload, timeout, audit, window, nullptr, 0);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Verify(VexaHandle handle, const InputFIR* stored, std::uint8_t* result,
                                                   FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                   const WindowOption* window) {
  return Verify(handle, stored, result, payload, timeout, audit, window, nullptr, 1);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyEx(VexaHandle handle, const InputFIR* stored, std::uint8_t* result,
                                                  FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                  const WindowOption* window, const CaptureOption* option) {
  return Verify(handle, stored, result, payload, timeout, audit, window, option, 0);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyEx(VexaHandle handle, const InputFIR* stored, std::uint8_t* result,
                                                     FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                     const WindowOption* window, const CaptureOption* option) {
  return Verify(handle, stored, result, payload, timeout, audit, window, option, 1);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RollCapture(VexaHandle handle, std::uint16_t purpose, std::int32_t timeout,
                                                     FIRHandle* captured, FIRHandle* audit,
                                                     const WindowOption* window) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    InstanceFlowHost host(instance);
    vexa::ui::EngineFirOps fir(instance.fir_engine());
    return vexa::ui::RollCapture(host, fir, purpose, timeout, captured, audit, window, 0);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RollCaptureEx(VexaHandle handle, std::uint32_t reserved, std::int32_t timeout,
                                                       const RollCaptureImage* image, const WindowOption* window) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    InstanceFlowHost host(instance);
    return vexa::ui::RollCaptureEx(host, reserved, timeout, image, window);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AdjustDevice(VexaHandle handle, const WindowOption* window) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    InstanceFlowHost host(instance);
    return vexa::ui::AdjustDevice(host, window);
  });
}

}  // extern "C"
