// Exports of FIR processing, matching, optional data and image data. The instance
// operations set their result as the last error; the LP_ twins add the LP flag 1.
// VexaBSPToImage and VexaBSPToRidge test the handle but need no instance; the two
// release calls neither test nor use it.
#include "exports/export_frame.h"
#include "fir/fir_engine.h"
#include "vexa/conversion.h"
#include "vexa/fir.h"
#include "vexa/match.h"

using vexa::api::CBSPInstance;
using vexa::api::StaticOperation;
using vexa::api::StaticOperationWithTestedHandle;
using vexa::api::WithInstance;
using vexa::api::WithSharedInstance;
using vexa::fir::CFIREngine;

namespace {

// These two values fill the mode argument of Process and CreateTemplate and the lpFlag argument of
// VerifyMatchEx. They are passed on as numbers, so they must stay in step with what the instance
// methods test.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kLP = 1;

// Common body of the three process exports, which differ only in the mode they hand over. It
// returns a plain 32-bit code, which each export turns into VexaResult on return.
std::uint32_t Process(VexaHandle handle, const InputFIR* captured, FIRHandle* processed, std::uint32_t mode) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.Process(captured, processed, mode); });
}

// Common body of the plain and LP template exports. The argument order is that of the instance
// method, with the mode added last.
std::uint32_t CreateTemplate(VexaHandle handle, const InputFIR* newFIR, const InputFIR* stored, FIRHandle* out,
                             const FIRPayload* payload, std::uint32_t mode) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.CreateTemplate(newFIR, stored, out, payload, mode); });
}

// Common body of the four verify exports. They vary in two independent ways: whether the caller
// gives match options, and whether the LP flag is set.
std::uint32_t VerifyMatchEx(VexaHandle handle, const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                            FIRPayload* payload, const MatchOption* option, std::uint32_t lpFlag) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) {
    return instance.VerifyMatchEx(captured, stored, result, payload, option, lpFlag);
  });
}

}  // namespace

extern "C" {

// Gives the same call as VexaAPI_ProcessEx with mode 0.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Process(VexaHandle handle, const InputFIR* captured, FIRHandle* processed) {
  return Process(handle, captured, processed, kPlain);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_Process(VexaHandle handle, const InputFIR* captured, FIRHandle* processed) {
  return Process(handle, captured, processed, kLP);
}

// The mode is neither masked nor checked here. A value of 1 therefore makes the same call as
// VexaAPI_LP_Process, and other values reach the instance untouched.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ProcessEx(VexaHandle handle, const InputFIR* captured, FIRHandle* processed,
                                                   std::uint32_t mode) {
  return Process(handle, captured, processed, mode);
}

// There is no Ex form that takes a mode for templates, so the choice between plain and LP is made
// only by the export that is called.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CreateTemplate(VexaHandle handle, const InputFIR* newFIR,
                                                        const InputFIR* stored, FIRHandle* out,
                                                        const FIRPayload* payload) {
  return CreateTemplate(handle, newFIR, stored, out, payload, kPlain);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_CreateTemplate(VexaHandle handle, const InputFIR* newFIR,
                                                           const InputFIR* stored, FIRHandle* out,
                                                           const FIRPayload* payload) {
  return CreateTemplate(handle, newFIR, stored, out, payload, kLP);
}

// Calls its own instance method and passes no LP flag, unlike the other LP_ exports.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_ConvertToNormalFIR(VexaHandle handle, const InputFIR* fir, FIRHandle* out) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) { return instance.LP_ConvertToNormalFIR(fir, out); });
}

// Both resolutions have the same type, so swapping them would still compile. The order is source
// first, then target.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ConvertDPI(VexaHandle handle, const InputFIR* fir, FIRHandle* out,
                                                    std::uint32_t fromDpi, std::uint32_t toDpi) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.ConvertDPI(fir, out, fromDpi, toDpi); });
}

// Passes a null option, which makes it the same call as VexaAPI_VerifyMatchEx with a null option.
// The match outcome goes to *result, apart from the returned code.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatch(VexaHandle handle, const InputFIR* captured,
                                                     const InputFIR* stored, std::uint32_t* result,
                                                     FIRPayload* payload) {
  return VerifyMatchEx(handle, captured, stored, result, payload, nullptr, kPlain);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyMatch(VexaHandle handle, const InputFIR* captured,
                                                        const InputFIR* stored, std::uint32_t* result,
                                                        FIRPayload* payload) {
  return VerifyMatchEx(handle, captured, stored, result, payload, nullptr, kLP);
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatchEx(VexaHandle handle, const InputFIR* captured,
                                                       const InputFIR* stored, std::uint32_t* result,
                                                       FIRPayload* payload, const MatchOption* option) {
  return VerifyMatchEx(handle, captured, stored, result, payload, option, kPlain);
}

// The only verify export that combines caller options with the LP flag.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LP_VerifyMatchEx(VexaHandle handle, const InputFIR* captured,
                                                          const InputFIR* stored, std::uint32_t* result,
                                                          FIRPayload* payload, const MatchOption* option) {
  return VerifyMatchEx(handle, captured, stored, result, payload, option, kLP);
}

// The two outputs are both 32-bit pointers, so only their order tells them apart: score first,
// matched pairs second.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CompareTwoFIR(VexaHandle handle, const InputFIR* a, const InputFIR* b,
                                                       std::uint32_t* score, std::uint32_t* matchedPairs,
                                                       const MatchOption* option) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.CompareTwoFIR(a, b, score, matchedPairs, option); });
}

// The result is handed out through a separate FIR handle, and the input FIR is const. The flags go
// before the output handle, in the instance call as well.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetOptionalData(VexaHandle handle, const InputFIR* fir,
                                                         const OptionalData* data, std::uint32_t flags,
                                                         FIRHandle* out) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.SetOptionalData(fir, data, flags, out); });
}

// The optional data stands between the stored FIR and the result. There is no match option and no
// LP flag in this form.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VerifyMatchWithOptionalData(VexaHandle handle, const InputFIR* captured,
                                                                     const InputFIR* stored, const OptionalData* data,
                                                                     std::uint32_t* result, FIRPayload* payload) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) {
    return instance.VerifyMatchWithOptionalData(captured, stored, data, result, payload);
  });
}

// The lambda takes no instance, because the static engine method works from its two arguments
// alone. The frame is still given the handle, so the handle test stays in place for callers.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToImage(VexaHandle handle, const InputFIR* raw, ExportAuditData* out) {
  return StaticOperationWithTestedHandle(handle, [&] { return CFIREngine::VexaBSPToImage(raw, out); });
}

// Takes the structure that VexaAPI_VexaBSPToImage fills. The unnamed handle plays no part, so the
// release does not depend on an instance.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportAuditData(VexaHandle, ExportAuditData* data) {
  return StaticOperation([&] { return CFIREngine::FreeExportAuditData(data); });
}

// Fixes asIs at 1, so it equals VexaAPI_ImageToVexaBSPEx with asIs 1. A caller who needs another
// value has to use the Ex form.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImageToVexaBSP(VexaHandle handle, const ExportAuditData* images,
                                                        FIRHandle* out) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) { return instance.ImageToVexaBSPEx(images, out, 1); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImageToVexaBSPEx(VexaHandle handle, const ExportAuditData* images,
                                                          FIRHandle* out, std::uint32_t asIs) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.ImageToVexaBSPEx(images, out, asIs); });
}

// Works on a processed FIR, where VexaAPI_VexaBSPToImage takes a raw one. It uses the same frame,
// with a tested handle and no instance passed to the engine.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToRidge(VexaHandle handle, const InputFIR* processed,
                                                        ExportRidgeData* out) {
  return StaticOperationWithTestedHandle(handle, [&] { return CFIREngine::VexaBSPToRidge(processed, out); });
}

// Counterpart of VexaAPI_VexaBSPToRidge. Ridge data and image data are different structures, each
// with its own release call.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportRidgeData(VexaHandle, ExportRidgeData* data) {
  return StaticOperation([&] { return CFIREngine::FreeExportRidgeData(data); });
}

}  // extern "C"
