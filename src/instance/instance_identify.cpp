// The instance's identification operations: the IndexSearch database borrows the FIR
// engine's matcher, and every FIR a call takes reaches the database or the external
// engine as plain (type 3) export data.
#include "fir/export_data.h"
#include "instance/instance.h"
#include "platform/last_error.h"

namespace vexa::api {
namespace {

using platform::SetLastError;
using platform::SetLastErrorAndReturn;

// Runs `body` on the FIR's plain export data. A conversion that fails ends the call
// with its code; the data it may still have allocated is released all the same.
template <typename Body>
std::uint32_t WithExportData(const InputFIR* fir, Body&& body) {
  ExportData data{};
  const std::uint32_t converted = fir::VexaBSPToRvx(fir, &data, VEXA_RVX_PLAIN);
  if (converted != VEXA_OK) {
    fir::FreeExportData(&data);
    return SetLastErrorAndReturn(converted);
  }
  std::uint32_t code = VEXA_ERROR_FAILED;
  try {
    code = body(&data);
  } catch (...) {
    fir::FreeExportData(&data);
    throw;
  }
  SetLastError(fir::FreeExportData(&data));
  return code;
}

}  // namespace

std::uint32_t CBSPInstance::InitIndexSearchEngine() {
  if (index_search_db_.IsInitialised()) return SetLastErrorAndReturn(VEXA_OK);
  const std::uint32_t code = fir_engine_.CreateMatcher();
  if (code != VEXA_OK) return SetLastErrorAndReturn(code);
  return index_search_db_.Initialize(fir_engine_.Matcher());
}

std::uint32_t CBSPInstance::TerminateIndexSearchEngine() { return index_search_db_.Terminate(); }

std::uint32_t CBSPInstance::SetIndexSearchInitInfo(std::uint8_t structure_type, const IndexSearchInitInfo* info) {
  return index_search_db_.SetInitInfo(structure_type, info);
}

std::uint32_t CBSPInstance::GetIndexSearchInitInfo(std::uint8_t structure_type, IndexSearchInitInfo* info) {
  return index_search_db_.GetInitInfo(structure_type, info);
}

std::uint32_t CBSPInstance::AddFIRToIndexSearchDB(const InputFIR* fir, std::uint32_t user_id,
                                                  IndexSearchSampleInfo* sample_info) {
  return WithExportData(fir,
                        [&](const ExportData* data) { return index_search_db_.AddFIR(data, user_id, sample_info); });
}

std::uint32_t CBSPInstance::RemoveDataFromIndexSearchDB(const IndexSearchKey* key) {
  return index_search_db_.RemoveData(key);
}

std::uint32_t CBSPInstance::RemoveUserFromIndexSearchDB(std::uint32_t user_id) {
  return index_search_db_.RemoveUser(user_id);
}

std::uint32_t CBSPInstance::IdentifyDataFromIndexSearchDB(const InputFIR* probe, std::uint32_t security_level,
                                                          IndexSearchKey* result, const IndexSearchCallback* callback) {
  return WithExportData(probe, [&](const ExportData* data) {
    return index_search_db_.IdentifyData(data, security_level, result, callback);
  });
}

std::uint32_t CBSPInstance::IdentifyDataFromIndexSearchDBEx(const InputFIR* probe, std::uint32_t security_level,
                                                            IndexSearchKey* result,
                                                            const IndexSearchCallback* callback) {
  return WithExportData(probe, [&](const ExportData* data) {
    return index_search_db_.IdentifyDataEx(data, security_level, result, callback);
  });
}

std::uint32_t CBSPInstance::ClearIndexSearchDB() { return index_search_db_.ClearDB(); }

std::uint32_t CBSPInstance::SaveIndexSearchDBToFile(const char* path) { return index_search_db_.SaveDBToFile(path); }

std::uint32_t CBSPInstance::LoadIndexSearchDBFromFile(const char* path) {
  return index_search_db_.LoadDBFromFile(path);
}

std::uint32_t CBSPInstance::GetDataCountFromIndexSearchDB(std::uint32_t* count) {
  return index_search_db_.GetDataCount(count);
}

std::uint32_t CBSPInstance::CheckDataExistFromIndexSearchDB(const IndexSearchKey* key, std::uint32_t* exists) {
  return index_search_db_.CheckDataExist(key, exists);
}

std::uint32_t CBSPInstance::InitPellixEngine() { return pellix_engine_.InitEngine(); }

std::uint32_t CBSPInstance::TerminatePellixEngine() { return pellix_engine_.TerminateEngine(); }

std::uint32_t CBSPInstance::GetPellixInitInfo(std::uint8_t structure_type, PellixInitInfo* info) {
  return pellix_engine_.GetInitInfo(structure_type, info);
}

std::uint32_t CBSPInstance::SetPellixInitInfo(std::uint8_t structure_type, const PellixInitInfo* info) {
  return pellix_engine_.SetInitInfo(structure_type, info);
}

std::uint32_t CBSPInstance::AddFIRToPellixDB(const InputFIR* fir, std::uint32_t user_id,
                                             IndexSearchSampleInfo* sample_info) {
  return WithExportData(fir, [&](const ExportData* data) { return pellix_engine_.AddFIR(data, user_id, sample_info); });
}

std::uint32_t CBSPInstance::RemoveDataFromPellixDB(const PellixKey* key) { return pellix_engine_.RemoveData(key); }

std::uint32_t CBSPInstance::RemoveUserFromPellixDB(std::uint32_t user_id) { return pellix_engine_.RemoveUser(user_id); }

std::uint32_t CBSPInstance::SearchDataFromPellixDB(const InputFIR* probe, PellixCandidate** list,
                                                   PellixExtensionInfo* extension) {
  return WithExportData(probe,
                        [&](const ExportData* data) { return pellix_engine_.SearchData(data, list, extension); });
}

std::uint32_t CBSPInstance::IdentifyDataFromPellixDB(const InputFIR* probe, std::uint32_t security_level,
                                                     PellixKey* result) {
  return WithExportData(
      probe, [&](const ExportData* data) { return pellix_engine_.IdentifyData(data, security_level, result); });
}

std::uint32_t CBSPInstance::ClearPellixDB() { return pellix_engine_.ClearDB(); }

std::uint32_t CBSPInstance::SavePellixDBToFile(const char* path) { return pellix_engine_.SaveDBToFile(path); }

std::uint32_t CBSPInstance::LoadPellixDBFromFile(const char* path) { return pellix_engine_.LoadDBFromFile(path); }

std::uint32_t CBSPInstance::ImportIndexSearchDBToPellixDB(const char* path) {
  return pellix_engine_.ImportIndexSearchDB(path);
}

std::uint32_t CBSPInstance::GetDataCountFromPellixDB(std::uint32_t* count) {
  return pellix_engine_.GetDataCount(count);
}

std::uint32_t CBSPInstance::CheckDataExistFromPellixDB(const PellixKey* key, std::uint32_t* exists) {
  return pellix_engine_.CheckDataExist(key, exists);
}

std::uint32_t CBSPInstance::FreePellixCandidate(PellixCandidate* list) {
  return identify::CPellixEngine::FreeCandidate(list);
}

std::uint32_t CBSPInstance::FreePellixExtensionInfo(PellixExtensionInfo* info) {
  return identify::CPellixEngine::FreeExtensionInfo(info);
}

}  // namespace vexa::api
