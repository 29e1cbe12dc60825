// The in-memory IndexSearch identification database of an instance.
//
// It stores 400-byte templates under a key of user id, finger id and sample number, in
// insertion order (a record's position is its index; removing one closes the gap). A
// probe is identified by offering the stored templates to the matcher in ascending
// summary-block distance to the probe (equal distances by position) until the first
// one passes the security level; a caller's callback may see each candidate first and
// let it be matched, skip it or stop the search.
//
// A search uses up to platform::WorkerThreadCount() threads (VEXA_THREADS caps them)
// and ends exactly as the walk on one thread would: without a callback the threads test
// blocks of the order and the first passing candidate in the order wins; with one, the
// callback is called on the caller's thread, in the same order and with the same
// arguments, while the other threads test candidates ahead of it. One thread gives the
// walk on the caller's thread alone.
//
// Every operation answers VEXA_ERROR_INDEX_NOT_INITIALISED while the database is not
// initialised, then VEXA_ERROR_NULL_ARGUMENT for a missing required pointer, and sets its result as the thread's last
// error. There is no lock here: the instance's lock (instance/instance_lock.h) lets searches share a
// database and keeps every change alone; a search's own threads only read it, and the
// callback runs on the searching thread. A callback that changes the records first
// stops the threads of the searches running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher_setup.h"
#include "identify/index_search_file.h"
#include "identify/record_neighbours.h"
#include "vexa/conversion.h"
#include "vexa/identify.h"

namespace vexa::identify {

inline constexpr std::uint32_t kDefaultInitValue = 12;
inline constexpr std::uint32_t kMaxInitValue = 100;
inline constexpr std::size_t kProbeTemplateSize = 1024;
inline constexpr std::uint8_t kMaxFingerId = 10;
// A search uses one more thread for each of this many records (starting a thread costs
// about as much as testing a few dozen candidates).
inline constexpr std::size_t kRecordsPerThread = 128;

class CLookahead;

class CIndexSearchDB {
 public:
  // Records keep their expanded neighbour slots while there are at most
  // `expandedLimit` of them (record_neighbours.h).
  explicit CIndexSearchDB(std::size_t expandedLimit = kExpandedRecordLimit);

  // Makes the database usable with the matcher it borrows (owned by the FIR engine).
  // Already initialised: nothing changes. Always 0.
  std::uint32_t Initialize(const algorithm::CFeatureMatcher* matcher);
  bool IsInitialised() const noexcept { return initialised_; }
  // Empties the database and makes it unusable until initialised again.
  std::uint32_t Terminate();

  std::uint32_t GetInitInfo(std::uint8_t structureType, IndexSearchInitInfo* out);
  std::uint32_t SetInitInfo(std::uint8_t structureType, const IndexSearchInitInfo* info);

  // Stores every sample of every finger of `data` under userId, in order. A key already
  // stored ends the call with VEXA_ERROR_INDEX_KEY_EXISTS; what was added before it stays.
  std::uint32_t AddFIR(const ExportData* data, std::uint32_t userId, IndexSearchSampleInfo* sampleInfo);
  std::uint32_t RemoveData(const IndexSearchKey* key);
  // Removes the user's records of finger ids 0 to 10 and sample numbers 0 and 1.
  std::uint32_t RemoveUser(std::uint32_t userId);
  std::uint32_t CheckDataExist(const IndexSearchKey* key, std::uint32_t* exists);
  std::uint32_t GetDataCount(std::uint32_t* count);
  std::uint32_t ClearDB();

  // One pass with CFeatureMatcher::Verify, or two passes (probe against candidate, then
  // candidate against probe) over each probe sample, finger-major. VEXA_OK with *result
  // the key of the first match; VEXA_ERROR_INDEX_NOT_IDENTIFIED when nothing matched;
  // VEXA_ERROR_INDEX_STOPPED when the callback stopped the last probe sample.
  std::uint32_t IdentifyData(const ExportData* probe, std::uint32_t securityLevel, IndexSearchKey* result,
                             const IndexSearchCallback* callback);
  std::uint32_t IdentifyDataEx(const ExportData* probe, std::uint32_t securityLevel, IndexSearchKey* result,
                               const IndexSearchCallback* callback);

  // The database file (index_search_file.h). A save writes a new file and renames it
  // over the old one; a load is checked whole before any record is added, so a failed
  // load leaves the database as it was. Loaded records follow those already held.
  std::uint32_t SaveDBToFile(const char* path);
  std::uint32_t LoadDBFromFile(const char* path);
  // The load of a file image already in memory (the same checks and codes).
  std::uint32_t LoadDBFromBytes(const std::uint8_t* data, std::size_t size);

  // The stored records in position order.
  const std::vector<StoredRecord>& Records() const noexcept { return records_; }
  // The matcher's set-up kept for each record, in position order.
  const CRecordNeighbours& Neighbours() const noexcept { return neighbours_; }
  // The stored neighbour slots kept for the record at `position` (below the count);
  // empty once the records are compact.
  std::span<const algorithm::StoredNeighbours> StoredSlotsOf(std::size_t position) const noexcept {
    return neighbours_.SlotsOf(position);
  }

 private:
  struct SearchContext;
  std::uint32_t Identify(const ExportData* probe, std::uint32_t securityLevel, IndexSearchKey* result,
                         const IndexSearchCallback* callback, bool twoPass);
  std::uint32_t IdentifySample(SearchContext& context, std::uint32_t finger, std::uint32_t sample,
                               IndexSearchKey* result);
  // The walk of one probe sample on several threads (`workers`, the caller among them).
  std::uint32_t IdentifySampleInParallel(SearchContext& context, const std::uint8_t* probe,
                                         const std::int8_t* probeSummary, std::uint32_t progress, std::size_t workers,
                                         IndexSearchKey* result);
  // Stops the threads of a search whose callback is about to change the records.
  void HaltSearchThreads() noexcept;
  // Appends records (normalised) whose keys are known to be new.
  void Append(std::vector<StoredRecord>&& batch, bool recomputeSummary);
  void EraseWhere(const std::unordered_set<std::uint64_t>& keys);
  // Cache hints for the search: where the record at `position` keeps its bytes, and
  // those bytes (its template and stored slots).
  void PrefetchRecordEntries(std::uint32_t position) const noexcept;
  void PrefetchRecordBytes(std::uint32_t position) const noexcept;
  // Whether the candidate at `position` passes by the rule.
  bool CandidatePasses(CProbeMatcher& matcher, MatchRule rule, std::uint32_t position) const;

  bool initialised_ = false;
  const algorithm::CFeatureMatcher* matcher_ = nullptr;
  IndexSearchInitInfo init_info_{};
  std::vector<StoredRecord> records_;
  std::vector<std::int8_t> summaries_;  // the decoded block of each record, 48 values each
  // The matcher's set-up of each record, made once when it is added or loaded (empty
  // when the record cannot be matched): a search then does no neighbour search.
  CRecordNeighbours neighbours_;
  std::unordered_set<std::uint64_t> keys_;
  std::uint64_t generation_ = 0;  // changes with every change of the records
  // The look-aheads of the searches with a callback now running (several when searches
  // share the database), whose threads a change of the records stops first.
  class LookaheadRegistration;
  std::mutex lookaheads_lock_;
  std::vector<CLookahead*> lookaheads_;
};

}  // namespace vexa::identify
