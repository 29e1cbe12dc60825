// Exports of the instance family: creation, destruction, version, settings and the
// validity code.
#include <new>

#include "exports/export_frame.h"
#include "instance/validity_code.h"
#include "platform/module_state.h"
#include "ui/skin_library.h"
#include "vexa/instance.h"

using vexa::api::CBSPInstance;
using vexa::api::Guarded;
using vexa::api::WithInstance;
using vexa::api::WithSharedInstance;
using vexa::api::WithTestedHandle;

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Init(VexaHandle* out) {
  if (!out) return VEXA_ERROR_NULL_ARGUMENT;
  *out = nullptr;
  try {
    vexa::platform::ModuleStateScope module_state(nullptr);  // the library's own resources
    *out = reinterpret_cast<VexaHandle>(new CBSPInstance);
    return VEXA_OK;
  } catch (...) {
    // Nothing half-built survives: the members already made were destroyed.
    return VEXA_ERROR_FAILED;
  }
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_Terminate(VexaHandle handle) {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  CBSPInstance* instance = vexa::api::ToInstance(handle);
  // Calls other threads still have running on the instance end first.
  { const vexa::api::InstanceLock::Exclusive drain(instance->lock()); }
  delete instance;
  return VEXA_OK;
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetVersion(VexaHandle handle, VersionInfo* out) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) { return instance.GetVersion(out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetValidityCode(VexaHandle handle, std::int32_t a, std::int32_t b,
                                                         std::int32_t c, std::int32_t d, std::uint32_t* code1,
                                                         std::uint32_t* code2) {
  return WithTestedHandle(handle, [&] { return vexa::api::GetValidityCode(a, b, c, d, code1, code2); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetInitInfo(VexaHandle handle, std::uint8_t structureType, void* record) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.GetInitInfo(structureType, record); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetInitInfo(VexaHandle handle, std::uint8_t structureType,
                                                     const void* record) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.SetInitInfo(structureType, record); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetInitInfoEx(VexaHandle handle) {
  return WithInstance(handle, [](CBSPInstance& instance) { return instance.GetInitInfoEx(); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetInitInfoEx(VexaHandle handle) {
  return WithInstance(handle, [](CBSPInstance& instance) {
    return instance.SetInitInfoEx([](const char16_t* skin_path) { vexa::ui::theApp().SetSkinResourceW(skin_path); });
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetMatchAlignInfo(VexaHandle, std::uint32_t, std::uint32_t, std::uint32_t,
                                                           std::uint32_t, std::uint32_t) {
  return VEXA_ERROR_FAILED;  // not implemented, whatever the arguments
}

}  // extern "C"
