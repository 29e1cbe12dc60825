// Exports of the quality grades of a raw FIR and of the template update. The instance
// operations set their result as the last error.
#include "exports/export_frame.h"
#include "vexa/fir.h"
#include "vexa/match.h"

using vexa::api::CBSPInstance;
using vexa::api::WithSharedInstance;

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetQualityInfo(VexaHandle handle, const InputFIR* raw,
                                                        const InputFIR* processed, std::uint8_t mode,
                                                        QualityInfo* out) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.GetQualityInfo(raw, processed, mode, out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_UpdateFIR(VexaHandle handle, const InputFIR* newFIR, const InputFIR* stored,
                                                   std::uint32_t* updated, FIRHandle* out,
                                                   std::uint32_t /*reserved: not read*/) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.UpdateFIR(newFIR, stored, updated, out); });
}
