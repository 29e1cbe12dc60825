// Exports of the enrolment flow: the wizard, pre-filled from a stored FIR when one is
// given, makes a template FIR and, when asked, an audit FIR. The LP_ twin enrols on the
// LP path (template FIRs of DataType 0x22).
#include "exports/export_frame.h"
#include "exports/instance_flow_host.h"
#include "ui/enroll_flow.h"
#include "vexa/capture.h"

using vexa::api::CBSPInstance;
using vexa::api::WithInstance;

namespace {

std::uint32_t Enroll(VexaHandle handle, const InputFIR* stored, FIRHandle* newFIR, const FIRPayload* payload,
                     std::int32_t timeout, FIRHandle* audit, const WindowOption* window, std::uint32_t lpFlag) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    vexa::api::InstanceFlowHost host(instance);
    return vexa::ui::Enroll(host, {.stored = stored,
                                   .new_fir = newFIR,
                                   .payload = payload,
                                   .timeout = timeout,
                                   .audit = audit,
                                   .window = window,
                                   .lp_flag = lpFlag});
  });
}

}  // namespace

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Enroll(VexaHandle handle, const InputFIR* stored, FIRHandle* newFIR,
                                                const FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                const WindowOption* window) {
  return Enroll(handle, stored, newFIR, payload, timeout, audit, window, 0);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Enroll(VexaHandle handle, const InputFIR* stored, FIRHandle* newFIR,
                                                   const FIRPayload* payload, std::int32_t timeout, FIRHandle* audit,
                                                   const WindowOption* window) {
  return Enroll(handle, stored, newFIR, payload, timeout, audit, window, 1);
}

}  // extern "C"
