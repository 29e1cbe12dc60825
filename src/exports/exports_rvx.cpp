// Exports of the device-family template conversions. The FIR-making conversions are
// instance operations; ConvertRvxData tests the handle but needs no instance, and
// FreeData neither tests nor uses it.
#include "exports/export_frame.h"
#include "fir/fir_engine.h"
#include "vexa/conversion.h"

using vexa::api::CBSPInstance;
using vexa::api::StaticOperation;
using vexa::api::StaticOperationWithTestedHandle;
using vexa::api::WithInstance;
using vexa::api::WithSharedInstance;
using vexa::fir::CFIREngine;

extern "C" {

// The caller gives no template size here; VexaAPI_RvxToVexaBSPEx is the form that accepts one.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RvxToVexaBSP(VexaHandle handle, const std::uint8_t* data, std::uint32_t length,
                                                      RvxTemplateType type, std::uint32_t purpose, FIRHandle* out) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.RvxToVexaBSP(data, length, type, purpose, out); });
}

// length and templateSize are both 32-bit numbers side by side, so their order matters: the length
// of the data first, then the size of a template.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RvxToVexaBSPEx(VexaHandle handle, const std::uint8_t* data,
                                                        std::uint32_t length, std::uint32_t templateSize,
                                                        RvxTemplateType type, std::uint32_t purpose, FIRHandle* out) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) {
    return instance.RvxToVexaBSPEx(data, length, templateSize, type, purpose, out);
  });
}

// The converted bytes come back as a buffer through *out, not as a FIR handle, and
// VexaAPI_FreeData is the release call that takes such a byte buffer.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ConvertRvxData(VexaHandle handle, const std::uint8_t* data,
                                                        std::uint32_t totalLength, std::uint32_t templateSize,
                                                        RvxTemplateType type, std::uint32_t targetCode,
                                                        std::uint8_t** out) {
  return StaticOperationWithTestedHandle(
      handle, [&] { return CFIREngine::ConvertRvxData(data, totalLength, templateSize, type, targetCode, out); });
}

// Takes the buffer pointer itself, not the address of the caller's variable, so that variable
// keeps its old value after the call.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeData(VexaHandle, std::uint8_t* buffer) {
  return StaticOperation([&] { return CFIREngine::FreeData(buffer); });
}

// Shares the instance method of the Ex form with the data type fixed to VEXA_FIR_DATA_PROCESSED.
// Data of another type has to go through the Ex form.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportDataToVexaBSP(VexaHandle handle, const ExportData* data,
                                                             std::uint32_t purpose, FIRHandle* out) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) {
    return instance.ImportDataToVexaBSPEx(data, purpose, VEXA_FIR_DATA_PROCESSED, out);
  });
}

// The instance call takes the data type before the output handle. The last parameter is unnamed,
// so its value changes nothing.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportDataToVexaBSPEx(VexaHandle handle, const ExportData* data,
                                                               std::uint32_t purpose, std::uint32_t dataType,
                                                               FIRHandle* out, std::uint32_t /*reserved*/) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.ImportDataToVexaBSPEx(data, purpose, dataType, out); });
}

}  // extern "C"
