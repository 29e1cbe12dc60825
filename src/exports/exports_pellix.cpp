// Exports of the external identification engine. The two release calls are static and
// leave the handle unused; every other one tests the instance handle.
#include "exports/export_frame.h"
#include "vexa/pellix.h"

using vexa::api::CBSPInstance;
using vexa::api::WithInstance;

extern "C" {

// Each engine export has this shape: a lambda capturing the arguments by reference goes to
// WithInstance, and the code that comes back is returned unchanged. Engine logic and checks of
// arguments belong in the instance method of the same name, not here.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_InitPellixEngine(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.InitPellixEngine(); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_TerminatePellixEngine(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.TerminatePellixEngine(); });
}

// Neither structureType nor info is looked at here. Both reach the instance as the caller gave
// them, so a check that they agree has to sit in SetPellixInitInfo.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetPellixInitInfo(VexaHandle handle, std::uint8_t structureType,
                                                           const PellixInitInfo* info) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.SetPellixInitInfo(structureType, info); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetPellixInitInfo(VexaHandle handle, std::uint8_t structureType,
                                                           PellixInitInfo* out) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.GetPellixInitInfo(structureType, out); });
}

// fir is const and only read, while sampleInfo is writable and can carry details back beside the
// result code.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AddFIRToPellixDB(VexaHandle handle, const InputFIR* fir, std::uint32_t userId,
                                                          IndexSearchSampleInfo* sampleInfo) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.AddFIRToPellixDB(fir, userId, sampleInfo); });
}

// Removal is by a whole PellixKey here; VexaAPI_RemoveUserFromPellixDB needs only the user id.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveDataFromPellixDB(VexaHandle handle, const PellixKey* key) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.RemoveDataFromPellixDB(key); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveUserFromPellixDB(VexaHandle handle, std::uint32_t userId) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.RemoveUserFromPellixDB(userId); });
}

// The candidates come back through a pointer to a pointer, so the caller supplies only the
// variable that receives the list. VexaAPI_FreePellixCandidate takes that list pointer itself, one
// level of indirection less.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SearchDataFromPellixDB(VexaHandle handle, const InputFIR* probe,
                                                                PellixCandidate** list,
                                                                PellixExtensionInfo* extension) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.SearchDataFromPellixDB(probe, list, extension); });
}

// Unlike the search, this call takes a security level and writes one key into storage the caller
// owns, so there is no list to release afterwards.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromPellixDB(VexaHandle handle, const InputFIR* probe,
                                                                  std::uint32_t securityLevel, PellixKey* result) {
  return WithInstance(
      handle, [&](CBSPInstance& instance) { return instance.IdentifyDataFromPellixDB(probe, securityLevel, result); });
}

// The handle parameter has no name and cannot affect the call. Guarded replaces WithInstance
// because the release is a static method, so no instance has to exist when a list is given back.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePellixCandidate(VexaHandle, PellixCandidate* list) {
  return vexa::api::Guarded([&] { return CBSPInstance::FreePellixCandidate(list); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreePellixExtensionInfo(VexaHandle, PellixExtensionInfo* info) {
  return vexa::api::Guarded([&] { return CBSPInstance::FreePellixExtensionInfo(info); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ClearPellixDB(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.ClearPellixDB(); });
}

// The path is a narrow string passed on as it is; no change of encoding happens at this level.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SavePellixDBToFile(VexaHandle handle, const char* path) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.SavePellixDBToFile(path); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LoadPellixDBFromFile(VexaHandle handle, const char* path) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.LoadPellixDBFromFile(path); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ImportIndexSearchDBToPellixDB(VexaHandle handle, const char* path) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.ImportIndexSearchDBToPellixDB(path); });
}

// The number goes to *count. The return value is only the result code and must not be read as a
// count.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDataCountFromPellixDB(VexaHandle handle, std::uint32_t* count) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.GetDataCountFromPellixDB(count); });
}

// The answer is written to *exists, separately from the result code, so a caller has to look at
// the code first and then at the flag.
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckDataExistFromPellixDB(VexaHandle handle, const PellixKey* key,
                                                                    std::uint32_t* exists) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.CheckDataExistFromPellixDB(key, exists); });
}

}  // extern "C"
