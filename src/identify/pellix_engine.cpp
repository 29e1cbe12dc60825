/*
 * Forwards the operations of an identification database to an engine in a dynamic library, loaded
 * at run time and shared by the whole process. The first InitEngine loads and starts it, further
 * wrappers only add to the holder count, and the last TerminateEngine clears, stops and unloads
 * it. In between, each database operation checks engine_ and calls an entry point, so the wrappers
 * work on the same records. Engine codes become the library's codes in MapEngineError, which also
 * sets the last error. The registry's lock covers starting and stopping, not the calls made in
 * between.
 */
#include "identify/pellix_engine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "fir/rvx_template.h"
#include "identify/export_samples.h"
#include "identify/index_search_file.h"
#include "platform/dynamic_library.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "vexa/pellix_engine_plugin.h"
#include "vexa/result.h"

namespace vexa::identify {

// The one loaded engine of the process, with its entry points and the number of
// wrappers holding it.
struct LoadedEngine {
  // Owns the loaded library that the pointers below lead into. Assigning a new LoadedEngine drops
  // the library and the pointers together, so no stale entry point is left behind.
  platform::DynamicLibrary library;
  // Zero means that no engine is running; it becomes 1 only after the engine has started.
  std::size_t holders = 0;
  FPSInitializeEngineFn initialize = nullptr;
  FPSTerminateEngineFn terminate = nullptr;
  FPSRegisterFPFn registerFP = nullptr;
  FPSRemoveFPFn remove = nullptr;
  FPSSearchFPFn search = nullptr;
  FPSIdentifyFPFn identify = nullptr;
  FPSSaveFPDBFn save = nullptr;
  FPSLoadFPDBFn load = nullptr;
  FPSClearFPDBFn clear = nullptr;
  FPSSetEngineParamFn setParam = nullptr;
  FPSGetEngineParamFn getParam = nullptr;
  FPSGetRegistedNumFn count = nullptr;
  FPSCheckDuplicatedIdFn checkDuplicate = nullptr;
  FPSSearchFPExFn searchEx = nullptr;  // optional

  // Resolves the entry points; false when one of the required thirteen is missing.
  bool Resolve() {
    // The Fn types are pointers to functions, while Entry takes the function type itself, hence
    // remove_pointer_t.
    initialize = library.Entry<std::remove_pointer_t<FPSInitializeEngineFn>>("FPSInitializeEngine");
    terminate = library.Entry<std::remove_pointer_t<FPSTerminateEngineFn>>("FPSTerminateEngine");
    registerFP = library.Entry<std::remove_pointer_t<FPSRegisterFPFn>>("FPSRegisterFP");
    remove = library.Entry<std::remove_pointer_t<FPSRemoveFPFn>>("FPSRemoveFP");
    search = library.Entry<std::remove_pointer_t<FPSSearchFPFn>>("FPSSearchFP");
    identify = library.Entry<std::remove_pointer_t<FPSIdentifyFPFn>>("FPSIdentifyFP");
    save = library.Entry<std::remove_pointer_t<FPSSaveFPDBFn>>("FPSSaveFPDB");
    load = library.Entry<std::remove_pointer_t<FPSLoadFPDBFn>>("FPSLoadFPDB");
    clear = library.Entry<std::remove_pointer_t<FPSClearFPDBFn>>("FPSClearFPDB");
    setParam = library.Entry<std::remove_pointer_t<FPSSetEngineParamFn>>("FPSSetEngineParam");
    getParam = library.Entry<std::remove_pointer_t<FPSGetEngineParamFn>>("FPSGetEngineParam");
    count = library.Entry<std::remove_pointer_t<FPSGetRegistedNumFn>>("FPSGetRegistedNum");
    checkDuplicate = library.Entry<std::remove_pointer_t<FPSCheckDuplicatedIdFn>>("FPSCheckDuplicatedId");
    searchEx = library.Entry<std::remove_pointer_t<FPSSearchFPExFn>>("FPSSearchFPEx");
    // searchEx is left out of the test: when it is null, SearchData falls back to search.
    return initialize && terminate && registerFP && remove && search && identify && save && load && clear && setParam &&
           getParam && count && checkDuplicate;
  }
};

namespace {

using platform::SetLastError;
using platform::SetLastErrorAndReturn;

using Template = std::array<std::uint8_t, VEXA_PELLIX_ENGINE_TEMPLATE_BYTES>;

// The process-wide engine and the lock over loading, unloading and its holder count.
struct EngineRegistry {
  std::mutex lock;
  LoadedEngine engine;
};

// The static is built on first use, which C++ makes thread-safe, and keeps its address, so every
// engine_ points to the same object even after its contents are reset and loaded again.
EngineRegistry& Registry() {
  static EngineRegistry registry;
  return registry;
}

// The maximum itself is a valid id, and so is 0.
bool ValidUserId(std::uint32_t userId) noexcept { return userId <= VEXA_PELLIX_MAX_USER_ID; }

// The number of candidates a search asks for. The stored value may come from the
// engine's own parameter block, so it is bounded here as well.
std::size_t SearchSize(const PellixInitInfo& info) noexcept {
  // Only the upper end is bounded; a stored 0 stays 0.
  return info.MaxCandidates < kMaxCandidatesLimit ? info.MaxCandidates : kMaxCandidatesLimit;
}

// Candidate lists come from calloc and may be released by the caller with free, so the smart
// pointers must use free too and not delete.
struct MallocFree {
  void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, MallocFree>;

// A zeroed array of n records that the caller releases with free; null when it cannot
// be had (calloc checks n * size for overflow).
template <typename T>
MallocPtr<T> AllocateRecords(std::size_t n) {
  // calloc may return null for zero records, which would look like a lack of memory, so at least
  // one is requested.
  return MallocPtr<T>(static_cast<T*>(std::calloc(n == 0 ? 1 : n, sizeof(T))));
}

// The confidence lies at byte 6 of both the plain and the extended candidate, so one loop serves
// both, given the record size as stride. With a stride of 8, the byte of entry 2 is at 22.
bool AnyConfidenceNine(const std::uint8_t* entries, std::size_t n, std::size_t stride) noexcept {
  constexpr std::size_t kConfidenceOffset = 6;
  constexpr std::uint8_t kTopConfidence = 9;
  for (std::size_t i = 0; i < n; ++i)
    if (entries[i * stride + kConfidenceOffset] == kTopConfidence) return true;
  return false;
}

}  // namespace

CPellixEngine::CPellixEngine() noexcept {
  // The defaults apply until SetInitInfo or GetInitInfo replaces them. InitEngine passes the
  // candidate limit on when it is the call that starts the engine.
  init_info_.StructureType = 1;
  init_info_.MaxCandidates = kDefaultMaxCandidates;
}

std::uint32_t CPellixEngine::MapEngineError(std::uint32_t engineResult) noexcept {
  // A code without a case below goes back to the caller unchanged: 202 becomes
  // VEXA_ERROR_PELLIX_NOT_IDENTIFIED, while 105 stays 105.
  std::uint32_t code = engineResult;
  switch (engineResult) {
    case VEXA_PELLIX_ENGINE_OK: code = VEXA_OK; break;
    case VEXA_PELLIX_ENGINE_NOT_READY: code = VEXA_ERROR_PELLIX_NOT_LOADED; break;
    case 101: code = VEXA_ERROR_PELLIX_ENGINE_101; break;
    case 102: code = VEXA_ERROR_PELLIX_ENGINE_102; break;
    case 103: code = VEXA_ERROR_PELLIX_ENGINE_103; break;
    case 104: code = VEXA_ERROR_PELLIX_ENGINE_104; break;
    case 201: code = VEXA_ERROR_PELLIX_ENGINE_201; break;
    case 202: code = VEXA_ERROR_PELLIX_NOT_IDENTIFIED; break;
    case 203: code = VEXA_ERROR_PELLIX_KEY_EXISTS; break;
    case 501: code = VEXA_ERROR_PELLIX_ENGINE_501; break;
    case 502: code = VEXA_ERROR_PELLIX_ENGINE_502; break;
    case 503: code = VEXA_ERROR_PELLIX_ENGINE_503; break;
    default: break;
  }
  return SetLastErrorAndReturn(code);
}

std::uint32_t CPellixEngine::InitEngine() {
  // A repeated call adds no second hold, so a single TerminateEngine always ends this wrapper's
  // use.
  if (engine_ != nullptr) return SetLastErrorAndReturn(VEXA_OK);
  EngineRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  LoadedEngine& engine = registry.engine;
  // The engine already runs for another wrapper. It is joined as it is, without a new initialize,
  // so this wrapper's own candidate limit is not sent to it.
  if (engine.holders != 0) {
    ++engine.holders;
    engine_ = &engine;
    return SetLastErrorAndReturn(VEXA_OK);
  }
  if (!engine.library.Open(platform::LibraryDir(), VEXA_PELLIX_ENGINE_LIBRARY))
    return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_LOAD);
  if (!engine.Resolve()) {
    // Back to the empty state, so that the next InitEngine starts again from Open. Nobody can be
    // using the pointers, as the holder count is 0 here.
    engine = LoadedEngine{};
    return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_LOAD);
  }
  // Word 0 is the candidate limit; the initialiser sets the remaining words to zero.
  std::uint32_t block[VEXA_PELLIX_ENGINE_PARAMETER_WORDS] = {init_info_.MaxCandidates};
  const std::uint32_t started = engine.initialize(block, VEXA_PELLIX_ENGINE_INTERFACE_VERSION);
  if (started != VEXA_PELLIX_ENGINE_OK) {
    engine = LoadedEngine{};
    return MapEngineError(started);
  }
  // Counted only now, so a failed start leaves the holder count at 0 and engine_ null.
  engine.holders = 1;
  engine_ = &engine;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::TerminateEngine() {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  EngineRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  LoadedEngine& engine = *engine_;
  engine_ = nullptr;
  // With two wrappers, the first call takes the count from 2 to 1 and leaves the engine and its
  // records in place; only the second goes on to stop it.
  if (--engine.holders != 0) return SetLastErrorAndReturn(VEXA_OK);
  // The result of the clearing does not stop the shutdown, and the last error it sets is replaced
  // by that of terminate below.
  MapEngineError(engine.clear());
  const std::uint32_t stopped = engine.terminate();
  // This drops the library, so it must follow terminate, whose code lies in it. The result was
  // saved before and can still be mapped.
  engine = LoadedEngine{};
  return MapEngineError(stopped);
}

std::uint32_t CPellixEngine::GetInitInfo(std::uint8_t structureType, PellixInitInfo* out) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (out == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (structureType != VEXA_PELLIX_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_UNSUPPORTED);
  // The caller must fill in StructureType before the call, even though the structure is an output.
  // On an error nothing is written to it.
  if (out->StructureType != VEXA_PELLIX_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_STRUCTURE_TYPE);
  std::uint32_t block[VEXA_PELLIX_ENGINE_PARAMETER_WORDS] = {};
  const std::uint32_t result = engine_->getParam(block);
  if (result != VEXA_PELLIX_ENGINE_OK) return MapEngineError(result);
  init_info_.StructureType = VEXA_PELLIX_INIT_INFO_0;
  // The engine's current limit replaces the stored one, so this call also changes how many
  // candidates later searches of this wrapper ask for.
  init_info_.MaxCandidates = block[0];
  std::memcpy(init_info_.EngineParameters, block + 1, sizeof init_info_.EngineParameters);
  *out = init_info_;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::SetInitInfo(std::uint8_t structureType, const PellixInitInfo* info) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (info == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (structureType != VEXA_PELLIX_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_UNSUPPORTED);
  if (info->StructureType != VEXA_PELLIX_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_STRUCTURE_TYPE);
  // Accepts 1 up to and including the limit. The value sizes the lists of a search, so zero is
  // refused.
  if (info->MaxCandidates == 0 || info->MaxCandidates > kMaxCandidatesLimit)
    return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_MAX_CANDIDATES);
  init_info_ = *info;
  // The same layout that GetInitInfo reads back: the candidate limit in word 0, the engine's own
  // parameters from word 1 on.
  std::uint32_t block[VEXA_PELLIX_ENGINE_PARAMETER_WORDS] = {info->MaxCandidates};
  std::memcpy(block + 1, info->EngineParameters, sizeof info->EngineParameters);
  return MapEngineError(engine_->setParam(block));
}

std::uint32_t CPellixEngine::RegisterTemplate(const std::uint8_t* templ, std::size_t size, const PellixKey& key) {
  // The engine gets a buffer of fixed size: a shorter template is followed by zeros, a longer one
  // is cut. The caller must have checked engine_, and must map the engine code returned here.
  Template bytes{};
  std::memcpy(bytes.data(), templ, size < bytes.size() ? size : bytes.size());
  return engine_->registerFP(bytes.data(), &key);
}

std::uint32_t CPellixEngine::AddFIR(const ExportData* data, std::uint32_t userId, IndexSearchSampleInfo* sampleInfo) {
  // Filled before any check, so that after an early error the structure holds the user id and zero
  // counts, not old values.
  if (sampleInfo != nullptr) {
    *sampleInfo = IndexSearchSampleInfo{};
    sampleInfo->UserId = userId;
  }
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (data == nullptr || !SamplesPresent(*data)) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (!ValidUserId(userId)) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_USER_ID_RANGE);
  for (std::size_t f = 0; f < data->FingerCount; ++f) {
    for (std::size_t s = 0; s < data->SamplesPerFinger; ++s) {
      SampleBytes sample;
      GetSample(*data, f, s, &sample);
      Template templ{};
      CopyInto(templ.data(), templ.size(), sample);
      // The sample number is the position within the finger, not within the whole export. The
      // second sample of finger 3 of user 7 gets the key 7, 3, 1.
      const PellixKey key{userId, sample.FingerId, static_cast<std::uint8_t>(s), {0, 0}};
      const std::uint32_t result = engine_->registerFP(templ.data(), &key);
      // The first refusal ends the call. Samples registered before it stay in the engine, and
      // sampleInfo counts just those.
      if (result != VEXA_PELLIX_ENGINE_OK) return MapEngineError(result);
      // The test keeps the index inside SampleCounts. A sample with a higher finger id is
      // registered all the same but not counted.
      if (sampleInfo != nullptr && sample.FingerId <= kMaxPellixFingerId) ++sampleInfo->SampleCounts[sample.FingerId];
    }
  }
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::RemoveData(const PellixKey* key) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (key == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (!ValidUserId(key->UserId)) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_USER_ID_RANGE);
  // The engine is handed this local key, not the caller's structure.
  const PellixKey copy = *key;
  return MapEngineError(engine_->remove(&copy));
}

std::uint32_t CPellixEngine::RemoveUser(std::uint32_t userId) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (!ValidUserId(userId)) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_USER_ID_RANGE);
  // Most of the keys tried usually do not exist, so one successful removal makes the whole call a
  // success. If none succeeds, the answer is the engine's result for finger 0, sample 0.
  bool anyRemoved = false;
  bool first = true;
  std::uint32_t firstResult = VEXA_PELLIX_ENGINE_OK;
  for (std::uint8_t finger = 0; finger <= kMaxPellixFingerId; ++finger) {
    // Sample numbers 0 and 1 are tried for each finger; a record with a higher number is removed
    // by its own key through RemoveData.
    for (std::uint8_t sample = 0; sample < 2; ++sample) {
      const PellixKey key{userId, finger, sample, {0, 0}};
      const std::uint32_t result = engine_->remove(&key);
      if (result == VEXA_PELLIX_ENGINE_OK) anyRemoved = true;
      if (first) firstResult = result;
      first = false;
    }
  }
  return MapEngineError(anyRemoved ? VEXA_PELLIX_ENGINE_OK : firstResult);
}

std::uint32_t CPellixEngine::SearchData(const ExportData* probe, PellixCandidate** list,
                                        PellixExtensionInfo* extension) {
  // Cleared before any check, so the caller can pass the pointer to free after every outcome.
  // IdentifyData relies on this.
  if (list != nullptr) *list = nullptr;
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (probe == nullptr || list == nullptr || !SamplesPresent(*probe))
    return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);

  const std::size_t max = SearchSize(init_info_);
  std::vector<PellixCandidate> plain(max);
  std::vector<PellixCandidateEx> extended(max);
  // The caller asks for the extended list by setting StructureType beforehand; with another type
  // the extension is ignored.
  const bool wantsExtension = extension != nullptr && extension->StructureType == VEXA_PELLIX_EXTENSION_INFO_0;
  // These own the lists until the end, so an error return or an exception on the way releases
  // them.
  MallocPtr<PellixCandidate> handedList;
  MallocPtr<PellixCandidateEx> handedExtension;
  std::uint32_t last = VEXA_PELLIX_ENGINE_NO_CANDIDATE;  // a probe without samples finds nobody
  bool done = false;

  for (std::size_t f = 0; f < probe->FingerCount && !done; ++f) {
    for (std::size_t s = 0; s < probe->SamplesPerFinger && !done; ++s) {
      SampleBytes sample;
      GetSample(*probe, f, s, &sample);
      Template templ{};
      CopyInto(templ.data(), templ.size(), sample);
      // Both buffers are emptied for each sample, or entries of an earlier search could remain
      // behind a shorter result and pass for candidates.
      std::fill(plain.begin(), plain.end(), PellixCandidate{});
      std::fill(extended.begin(), extended.end(), PellixCandidateEx{});
      bool topFound = false;
      if (engine_->searchEx != nullptr) {
        last = engine_->searchEx(templ.data(), extended.data(), static_cast<std::uint32_t>(max));
        // A failed search does not end the loop. The next sample is tried, and its result replaces
        // the one in last.
        if (last != VEXA_PELLIX_ENGINE_OK) continue;
        // The extended results are reduced to plain ones, so the code below handles one kind of
        // list whichever entry point was used.
        for (std::size_t i = 0; i < max; ++i)
          plain[i] = {extended[i].UserId, extended[i].FingerId, extended[i].SampleNumber, extended[i].Confidence, 0};
        if (wantsExtension) {
          MallocPtr<PellixCandidateEx> copy = AllocateRecords<PellixCandidateEx>(max);
          if (!copy) throw std::bad_alloc();
          std::copy_n(extended.data(), max, copy.get());
          // Moving in the new copy frees the one from an earlier sample.
          handedExtension = std::move(copy);
        }
        topFound =
            AnyConfidenceNine(reinterpret_cast<const std::uint8_t*>(extended.data()), max, sizeof(PellixCandidateEx));
      } else {
        last = engine_->search(templ.data(), plain.data(), static_cast<std::uint32_t>(max));
        if (last != VEXA_PELLIX_ENGINE_OK) continue;
        topFound = AnyConfidenceNine(reinterpret_cast<const std::uint8_t*>(plain.data()), max, sizeof(PellixCandidate));
      }
      // The list of the first successful search is kept, and only a list with a confidence of 9
      // replaces it. Samples with best confidences 5, 7 and 9 end with the third list; 5, 7 and 6
      // leave the first.
      if (!handedList || topFound) {
        if (!handedList) {
          handedList = AllocateRecords<PellixCandidate>(max);
          if (!handedList) throw std::bad_alloc();
        }
        std::copy_n(plain.data(), max, handedList.get());
      }
      // Ends both loops, so samples after one with top confidence are not searched.
      done = topFound;
    }
  }
  // A failing last search hands out nothing, so a caller that sees an error has
  // nothing to release.
  if (last != VEXA_PELLIX_ENGINE_OK) return MapEngineError(last);
  *list = handedList.release();
  // Set only when an extended list was made. Otherwise, as with an engine without searchEx,
  // Candidates keeps the value the caller had put there.
  if (handedExtension) extension->Candidates = handedExtension.release();
  return MapEngineError(last);
}

std::uint32_t CPellixEngine::IdentifyData(const ExportData* probe, std::uint32_t securityLevel, PellixKey* result) {
  if (result != nullptr) *result = PellixKey{};
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (probe == nullptr || result == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  PellixCandidate* raw = nullptr;
  const std::uint32_t searched = SearchData(probe, &raw, nullptr);
  // Takes ownership before the result is looked at, so every return below frees the list.
  MallocPtr<PellixCandidate> list(raw);
  if (searched != VEXA_OK) return SetLastErrorAndReturn(searched);
  // Must be the length SearchData allocated. Both take it from init_info_, which does not change
  // in between.
  const std::size_t max = SearchSize(init_info_);
  std::uint8_t best = 0;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < max; ++i) {
    // The strict comparison keeps the first of equal entries: confidences 4, 7, 7 choose index 1.
    // With a security level of 8, that 7 is then not enough.
    if (list.get()[i].Confidence > best) {
      best = list.get()[i].Confidence;
      bestIndex = i;
    }
  }
  // An entry of confidence 0 is an empty slot, never a match, whatever the level.
  if (best == 0 || best < securityLevel) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_IDENTIFIED);
  const PellixCandidate& c = list.get()[bestIndex];
  *result = PellixKey{c.UserId, c.FingerId, c.SampleNumber, {0, 0}};
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::ClearDB() {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  // The records belong to the shared engine, so this empties the database for every wrapper
  // holding it.
  return MapEngineError(engine_->clear());
}

std::uint32_t CPellixEngine::SaveDBToFile(const char* path) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (path == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  // The engine writes the file itself; the path is only tested for null here.
  return MapEngineError(engine_->save(path));
}

std::uint32_t CPellixEngine::LoadDBFromFile(const char* path) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (path == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  return MapEngineError(engine_->load(path));
}

std::uint32_t CPellixEngine::GetDataCount(std::uint32_t* count) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (count == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *count = engine_->count();
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::CheckDataExist(const PellixKey* key, std::uint32_t* exists) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (key == nullptr || exists == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (!ValidUserId(key->UserId)) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_USER_ID_RANGE);
  *exists = 0;
  const PellixKey copy = *key;
  const std::uint32_t result = engine_->checkDuplicate(&copy);
  // For this question the code is the answer yes and not an error, so it must not reach
  // MapEngineError. After any other result *exists stays 0.
  if (result == VEXA_PELLIX_ENGINE_KEY_EXISTS) {
    *exists = 1;
    return SetLastErrorAndReturn(VEXA_OK);
  }
  return MapEngineError(result);
}

std::uint32_t CPellixEngine::ImportIndexSearchDB(const char* path) {
  if (engine_ == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_NOT_LOADED);
  if (path == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  // The deleter closes the file on each of the many returns below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_READ);
  std::uint8_t word[4];
  if (std::fread(word, 1, sizeof word, file.get()) != sizeof word)
    return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_READ);
  const std::uint32_t version = algorithm::ReadU32(word);
  if (version != kFileVersion1 && version != kFileVersion2) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_VERSION);
  if (std::fread(word, 1, sizeof word, file.get()) != sizeof word)
    return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_READ);
  const auto count = static_cast<std::int32_t>(algorithm::ReadU32(word));
  // The count is signed, as in ParseIndexSearchFile: zero or a negative number is an empty
  // database and a success.
  if (count < 1) return SetLastErrorAndReturn(VEXA_OK);

  const std::size_t templateSize = version == kFileVersion1 ? kStoredTemplateSize : kVersion2TemplateSize;
  // One buffer serves all records, so memory does not grow with the count. In return, records are
  // registered as they are read: if the fifth is cut short, the first four stay in the engine.
  std::vector<std::uint8_t> record(kRecordKeySize + templateSize);
  std::vector<std::uint8_t> converted;
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::fread(record.data(), 1, record.size(), file.get()) != record.size())
      return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_READ);
    const PellixKey key{algorithm::ReadU32(record.data()), record[4], record[5], {0, 0}};
    const std::uint8_t* templ = record.data() + kRecordKeySize;
    std::size_t size = kStoredTemplateSize;
    // Version-1 templates are registered as stored; those of version 2 are converted to the plain
    // format first.
    if (version == kFileVersion2) {
      if (fir::ConvertRvxTemplate(VEXA_RVX_NATIVE, templ, static_cast<std::uint32_t>(templateSize), VEXA_RVX_PLAIN,
                                  &converted, key.FingerId) != fir::kRvxConverted)
        return SetLastErrorAndReturn(VEXA_ERROR_TEMPLATE_CONVERSION);
      // Points into converted, which the next round overwrites, so the template must be registered
      // within this round.
      templ = converted.data();
      size = converted.size();
    }
    // Tested after the conversion, so a record with both a bad template and an id out of range
    // reports the template.
    if (!ValidUserId(key.UserId)) return SetLastErrorAndReturn(VEXA_ERROR_PELLIX_USER_ID_RANGE);
    const std::uint32_t result = RegisterTemplate(templ, size, key);
    if (result != VEXA_PELLIX_ENGINE_OK) return MapEngineError(result);
  }
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::FreeCandidate(PellixCandidate* list) noexcept {
  // The list must come from SearchData, which allocates it with calloc. A null pointer is
  // accepted, as free ignores it.
  std::free(list);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CPellixEngine::FreeExtensionInfo(PellixExtensionInfo* info) noexcept {
  if (info != nullptr && info->StructureType == VEXA_PELLIX_EXTENSION_INFO_0) {
    std::free(info->Candidates);
    // Cleared so that a second call on the same structure frees nothing twice. A structure of
    // another type is left untouched, and the call still succeeds.
    info->Candidates = nullptr;
  }
  return SetLastErrorAndReturn(VEXA_OK);
}

}  // namespace vexa::identify
