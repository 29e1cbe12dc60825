// Exports of the IndexSearch database and of export data. The database exports test
// the instance handle; the export-data pair is static and leaves the handle unused.
#include "exports/export_frame.h"
#include "fir/export_data.h"
#include "vexa/conversion.h"
#include "vexa/identify.h"

using vexa::api::CBSPInstance;
using vexa::api::StaticOperation;
using vexa::api::WithInstance;
using vexa::api::WithSharedInstance;

namespace {

// A search that runs a caller's callback holds the instance alone, since the callback
// may change the database (which ends the search) or call the instance again; one
// without a callback shares it with other searches and verifications.
template <typename Body>
std::uint32_t Search(VexaHandle handle, const IndexSearchCallback* callback, Body&& body) {
  const bool callsBack = callback != nullptr && callback->Function != nullptr;
  return callsBack ? WithInstance(handle, body) : WithSharedInstance(handle, body);
}

}  // namespace

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_InitIndexSearchEngine(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.InitIndexSearchEngine(); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_TerminateIndexSearchEngine(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.TerminateIndexSearchEngine(); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetIndexSearchInitInfo(VexaHandle handle, std::uint8_t structureType,
                                                                const IndexSearchInitInfo* info) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.SetIndexSearchInitInfo(structureType, info); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetIndexSearchInitInfo(VexaHandle handle, std::uint8_t structureType,
                                                                IndexSearchInitInfo* out) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.GetIndexSearchInitInfo(structureType, out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_AddFIRToIndexSearchDB(VexaHandle handle, const InputFIR* fir,
                                                               std::uint32_t userId,
                                                               IndexSearchSampleInfo* sampleInfo) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.AddFIRToIndexSearchDB(fir, userId, sampleInfo); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveDataFromIndexSearchDB(VexaHandle handle, const IndexSearchKey* key) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.RemoveDataFromIndexSearchDB(key); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_RemoveUserFromIndexSearchDB(VexaHandle handle, std::uint32_t userId) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.RemoveUserFromIndexSearchDB(userId); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromIndexSearchDB(VexaHandle handle, const InputFIR* probe,
                                                                       std::uint32_t securityLevel,
                                                                       IndexSearchKey* result,
                                                                       const IndexSearchCallback* callback) {
  return Search(handle, callback, [&](CBSPInstance& instance) {
    return instance.IdentifyDataFromIndexSearchDB(probe, securityLevel, result, callback);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_IdentifyDataFromIndexSearchDBEx(VexaHandle handle, const InputFIR* probe,
                                                                         std::uint32_t securityLevel,
                                                                         IndexSearchKey* result,
                                                                         const IndexSearchCallback* callback) {
  return Search(handle, callback, [&](CBSPInstance& instance) {
    return instance.IdentifyDataFromIndexSearchDBEx(probe, securityLevel, result, callback);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ClearIndexSearchDB(VexaHandle handle) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.ClearIndexSearchDB(); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SaveIndexSearchDBToFile(VexaHandle handle, const char* path) {
  return WithSharedInstance(handle, [&](CBSPInstance& instance) { return instance.SaveIndexSearchDBToFile(path); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_LoadIndexSearchDBFromFile(VexaHandle handle, const char* path) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.LoadIndexSearchDBFromFile(path); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDataCountFromIndexSearchDB(VexaHandle handle, std::uint32_t* count) {
  return WithSharedInstance(handle,
                            [&](CBSPInstance& instance) { return instance.GetDataCountFromIndexSearchDB(count); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckDataExistFromIndexSearchDB(VexaHandle handle, const IndexSearchKey* key,
                                                                         std::uint32_t* exists) {
  return WithSharedInstance(
      handle, [&](CBSPInstance& instance) { return instance.CheckDataExistFromIndexSearchDB(key, exists); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_VexaBSPToRvx(VexaHandle, const InputFIR* fir, ExportData* out,
                                                      RvxTemplateType type) {
  return StaticOperation([&] { return vexa::fir::VexaBSPToRvx(fir, out, type); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_FreeExportData(VexaHandle, ExportData* data) {
  return StaticOperation([&] { return vexa::fir::FreeExportData(data); });
}

}  // extern "C"
