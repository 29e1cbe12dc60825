// Exports of FIR handles, forms and release. They take an instance handle but neither
// test nor use it: the operations are static and set their result as the last error.
#include "exports/export_frame.h"
#include "fir/fir_engine.h"
#include "fir/fir_text.h"
#include "vexa/fir.h"

using vexa::api::StaticOperation;
using vexa::fir::CFIREngine;

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeFIRHandle(VexaHandle, FIRHandle fir) {
  return StaticOperation([&] { return CFIREngine::FreeFIRHandle(fir); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetFIRFromHandle(VexaHandle, FIRHandle fir, StandardFIR* out) {
  return StaticOperation([&] { return CFIREngine::GetFIRFromHandle(fir, out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetHeaderFromHandle(VexaHandle, FIRHandle fir, FIRHeader* out) {
  return StaticOperation([&] { return CFIREngine::GetHeaderFromHandle(fir, out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedFIRFromHandle(VexaHandle, FIRHandle fir, void* out,
                                                                  std::uint32_t format) {
  return StaticOperation([&] { return CFIREngine::GetExtendedFIRFromHandle(fir, out, format); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedHeaderFromHandle(VexaHandle, FIRHandle fir, void* out,
                                                                     std::uint32_t format) {
  return StaticOperation([&] { return CFIREngine::GetExtendedHeaderFromHandle(fir, out, format); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeFIR(VexaHandle, void* fir) {
  return StaticOperation([&] { return CFIREngine::FreeFIR(fir); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePayload(VexaHandle, FIRPayload* payload) {
  return StaticOperation([&] { return CFIREngine::FreePayload(payload); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetTextFIRFromHandle(VexaHandle, FIRHandle fir, TextFIR* out,
                                                              std::uint32_t isWideChar) {
  return StaticOperation([&] { return vexa::fir::GetTextFIRFromHandle(fir, out, isWideChar); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetExtendedTextFIRFromHandle(VexaHandle, FIRHandle fir, TextFIR* out,
                                                                      std::uint32_t isWideChar, std::uint32_t format) {
  return StaticOperation([&] { return vexa::fir::GetExtendedTextFIRFromHandle(fir, out, isWideChar, format); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeTextFIR(VexaHandle, TextFIR* text) {
  return StaticOperation([&] { return CFIREngine::FreeTextFIR(text); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportBioAPIOpaqueToFIRHandle(VexaHandle, const std::uint8_t* bytes,
                                                                       FIRHandle* out, std::uint32_t byteCount) {
  return StaticOperation([&] { return vexa::fir::ImportBioAPIOpaqueToFIRHandle(bytes, out, byteCount); });
}

}  // extern "C"
