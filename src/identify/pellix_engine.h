// The wrapper of the external identification engine library ("Pellix.dll" in the
// library folder, vexa/pellix_engine_plugin.h) held by each instance.
//
// The engine is process-wide: its database lives in the one loaded library. The first
// wrapper to initialise it loads and starts it; later ones take a reference to it. A
// wrapper's terminate gives its reference back, and only the last one clears the
// engine's database, stops it and unloads it, so one instance never empties the engine
// of another. Destroying a wrapper gives nothing back: an engine it loaded stays loaded.
//
// Every operation sets its result as the thread's last error. Every one except
// InitEngine answers VEXA_ERROR_PELLIX_NOT_LOADED while this wrapper holds no engine,
// then VEXA_ERROR_NULL_ARGUMENT for a missing required pointer; engine results go through MapEngineError. There is no
// lock in the wrapper: the instance's lock lets one thread at a time use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexa/conversion.h"
#include "vexa/identify.h"
#include "vexa/pellix.h"

namespace vexa::identify {

inline constexpr std::uint32_t kDefaultMaxCandidates = 10;
// The largest number of candidates a search may ask for, so the candidate buffers
// (28 bytes each) stay far below any size limit.
inline constexpr std::uint32_t kMaxCandidatesLimit = 0x10000;
inline constexpr std::uint8_t kMaxPellixFingerId = 10;

struct LoadedEngine;

class CPellixEngine {
 public:
  CPellixEngine() noexcept;
  ~CPellixEngine() = default;
  CPellixEngine(const CPellixEngine&) = delete;
  CPellixEngine& operator=(const CPellixEngine&) = delete;

  // Engine result to library code (also set as the last error): 0 to VEXA_OK; 1 to VEXA_ERROR_PELLIX_NOT_LOADED;
  // 101..104 to VEXA_ERROR_PELLIX_ENGINE_101..104; 201 to VEXA_ERROR_PELLIX_ENGINE_201;
  // 202 to VEXA_ERROR_PELLIX_NOT_IDENTIFIED; 203 to VEXA_ERROR_PELLIX_KEY_EXISTS;
  // 501..503 to VEXA_ERROR_PELLIX_ENGINE_501..503; any other value unchanged.
  static std::uint32_t MapEngineError(std::uint32_t engineResult) noexcept;

  // Already held: VEXA_OK. Loads the engine from the library folder (VEXA_ERROR_PELLIX_LOAD
  // when that fails or an entry point other than "FPSSearchFPEx" is missing) and starts
  // it with the maximum number of candidates; a refusal unloads it and returns the mapped result.
  std::uint32_t InitEngine();
  // Gives this wrapper's reference back; the last one clears, stops and unloads the
  // engine and returns the mapped result of the stop.
  std::uint32_t TerminateEngine();
  bool IsLoaded() const noexcept { return engine_ != nullptr; }

  std::uint32_t GetInitInfo(std::uint8_t structureType, PellixInitInfo* out);
  // Maximum candidates 0 or above kMaxCandidatesLimit: VEXA_ERROR_PELLIX_MAX_CANDIDATES,
  // nothing stored.
  std::uint32_t SetInitInfo(std::uint8_t structureType, const PellixInitInfo* info);

  // Registers every sample of every finger under {userId, finger id, sample index}.
  // The first refusal ends the call; what was registered before it stays.
  std::uint32_t AddFIR(const ExportData* data, std::uint32_t userId, IndexSearchSampleInfo* sampleInfo);
  std::uint32_t RemoveData(const PellixKey* key);
  // Removes finger ids 0 to 10, sample numbers 0 and 1: 0 when any removal succeeded.
  std::uint32_t RemoveUser(std::uint32_t userId);

  // Searches each probe sample in turn. *list receives the candidates (MaxCandidates
  // entries) of the first successful search, or of a later one that found confidence 9,
  // which also ends the search; with the extended search an extension info of structure
  // type 0 receives that search's extended entries. The result is that of the last
  // search made; when it is a failure no list or extended copy is handed out.
  std::uint32_t SearchData(const ExportData* probe, PellixCandidate** list, PellixExtensionInfo* extension);
  // *result receives the first candidate of the highest confidence when that is at
  // least securityLevel (and at least 1); else VEXA_ERROR_PELLIX_NOT_IDENTIFIED.
  std::uint32_t IdentifyData(const ExportData* probe, std::uint32_t securityLevel, PellixKey* result);

  std::uint32_t ClearDB();
  std::uint32_t SaveDBToFile(const char* path);
  std::uint32_t LoadDBFromFile(const char* path);
  std::uint32_t GetDataCount(std::uint32_t* count);
  std::uint32_t CheckDataExist(const PellixKey* key, std::uint32_t* exists);
  // Registers every record of an IndexSearch database file. Version-2 templates are
  // converted to 400 bytes first; one that cannot be converted ends the import with 23.
  std::uint32_t ImportIndexSearchDB(const char* path);

  // Release a candidate list or the extended entries of an extension info (null
  // allowed); the extension's pointer is nulled. Last error 0, result 0.
  static std::uint32_t FreeCandidate(PellixCandidate* list) noexcept;
  static std::uint32_t FreeExtensionInfo(PellixExtensionInfo* info) noexcept;

  const PellixInitInfo& init_info() const noexcept { return init_info_; }

 private:
  std::uint32_t RegisterTemplate(const std::uint8_t* templ, std::size_t size, const PellixKey& key);

  PellixInitInfo init_info_{};
  LoadedEngine* engine_ = nullptr;  // the shared engine while this wrapper holds it
};

}  // namespace vexa::identify
