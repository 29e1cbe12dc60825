#include "identify/index_search_db.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/summary_block.h"
#include "algorithm/templates/template_utilities.h"
#include "identify/candidate_order.h"
#include "identify/export_samples.h"
#include "identify/parallel_walk.h"
#include "identify/prefetch.h"
#include "identify/probe_matcher.h"
#include "platform/file_io.h"
#include "platform/last_error.h"
#include "platform/threads.h"
#include "vexa/result.h"

namespace vexa::identify {
namespace {

using algorithm::kSummaryValues;
using platform::SetLastErrorAndReturn;

// Finishes a template before it is stored or searched with: flags 0xCD count as 0, a
// template without its summary block is completed, and the standard-record mark is
// dropped.
void NormalizeForSearch(std::uint8_t* templ, std::size_t size) noexcept {
  std::uint8_t& flags = templ[algorithm::kOffsetFlags];
  // This comes first because the tests below would otherwise read the fill value as real flag
  // bits. Once it is 0, the summary bit is clear and the template gets finalised.
  if (flags == algorithm::kFlagsUninitialised) flags = 0;
  if ((flags & algorithm::kFlagSummaryBlock) == 0) algorithm::FinalizeTemplate(templ, size);
  // flags refers into the template, so this also sees what FinalizeTemplate wrote there.
  flags = static_cast<std::uint8_t>(flags & ~algorithm::kFlagStandardRecord);
}

// Room for `size` elements, growing geometrically so that adding one record at a time
// stays linear.
template <typename T>
void ReserveFor(std::vector<T>& v, std::size_t size) {
  // With a capacity of 100, a request for 101 reserves 200 and a request for 500 reserves 500.
  // Reserving just the requested size could copy the whole vector again for each added record.
  if (size > v.capacity()) v.reserve(size > 2 * v.capacity() ? size : 2 * v.capacity());
}

IndexSearchInitInfo DefaultInitInfo() noexcept {
  IndexSearchInitInfo info{};
  info.StructureType = VEXA_INDEX_SEARCH_INIT_INFO_0;
  info.Value = kDefaultInitValue;
  return info;
}

// Reads the file's header and as many record bytes as its count asks for (never more
// than the file holds). nullopt when the file cannot be opened.
bool ReadDatabaseFile(const char* path, std::vector<std::uint8_t>* bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return false;
  bytes->resize(kFileHeaderSize);
  bytes->resize(std::fread(bytes->data(), 1, kFileHeaderSize, file.get()));
  if (bytes->size() < kFileHeaderSize) return true;
  const std::size_t wanted = ExpectedFileSize(algorithm::ReadU32(bytes->data()),
                                              static_cast<std::int32_t>(algorithm::ReadU32(bytes->data() + 4)));
  // Grow by chunks as the bytes arrive, so a count that lies allocates nothing for it.
  constexpr std::size_t kChunk = 1 << 20;
  while (bytes->size() < wanted) {
    const std::size_t have = bytes->size();
    const std::size_t step = wanted - have < kChunk ? wanted - have : kChunk;
    bytes->resize(have + step);
    const std::size_t got = std::fread(bytes->data() + have, 1, step, file.get());
    bytes->resize(have + got);
    if (got < step) break;
  }
  return true;
}

// The walks of one sample's search: one by the verification rule, or with two passes the
// probe-first walk and, when it found nothing and the records are unchanged, the
// candidate-first walk, whose exhaustion gives the first walk's answer.
template <typename StillCurrent, typename Walk>
std::uint32_t RunPasses(bool twoPass, StillCurrent still_current, Walk walk) {
  if (!twoPass) return walk(MatchRule::kVerify);
  const std::uint32_t first = walk(MatchRule::kProbeFirst);
  if (first == VEXA_OK) return VEXA_OK;
  if (!still_current()) return VEXA_ERROR_INDEX_STOPPED;
  const std::uint32_t second = walk(MatchRule::kCandidateFirst);
  return second == VEXA_ERROR_INDEX_NOT_IDENTIFIED ? first : second;
}

}  // namespace

struct CIndexSearchDB::SearchContext {
  const ExportData* Probe = nullptr;
  std::uint32_t Level = 0;
  const IndexSearchCallback* Callback = nullptr;  // null or with a function
  bool TwoPass = false;
  std::uint32_t Total = 0;

  // The callback's answer on one candidate, at the given count of candidates asked before.
  std::uint32_t Ask(const StoredRecord& candidate, std::uint32_t progress) const {
    IndexSearchCallbackInfo info{};
    info.Total = Total;
    info.Progress = progress;
    info.UserId = candidate.UserId;
    info.FingerId = candidate.FingerId;
    info.SampleNumber = candidate.SampleNumber;
    return Callback->Function(&info, Callback->UserParam);
  }
};

CIndexSearchDB::CIndexSearchDB(std::size_t expandedLimit) : init_info_(DefaultInitInfo()), neighbours_(expandedLimit) {}

void CIndexSearchDB::HaltSearchThreads() noexcept {
  const std::lock_guard<std::mutex> guard(lookaheads_lock_);
  for (CLookahead* ahead : lookaheads_) ahead->Halt();
}

// Only the pointer is kept, so the matcher has to outlive the searches that use it. A second call
// with another matcher is ignored until Terminate has run.
std::uint32_t CIndexSearchDB::Initialize(const algorithm::CFeatureMatcher* matcher) {
  if (!initialised_) {
    matcher_ = matcher;
    initialised_ = true;
  }
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::Terminate() {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  // ClearDB refuses to work on an uninitialised database, so it has to run before the flag is
  // dropped. init_info_ is not reset and survives a later Initialize.
  ClearDB();
  initialised_ = false;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::GetInitInfo(std::uint8_t structureType, IndexSearchInitInfo* out) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (out == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (structureType != VEXA_INDEX_SEARCH_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_UNSUPPORTED);
  if (out->StructureType != VEXA_INDEX_SEARCH_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_STRUCTURE_TYPE);
  *out = init_info_;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::SetInitInfo(std::uint8_t structureType, const IndexSearchInitInfo* info) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (info == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (structureType != VEXA_INDEX_SEARCH_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_UNSUPPORTED);
  if (info->StructureType != VEXA_INDEX_SEARCH_INIT_INFO_0) return SetLastErrorAndReturn(VEXA_ERROR_STRUCTURE_TYPE);
  if (info->Value > kMaxInitValue) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_VALUE_RANGE);
  init_info_ = *info;
  return SetLastErrorAndReturn(VEXA_OK);
}

void CIndexSearchDB::Append(std::vector<StoredRecord>&& batch, bool recomputeSummary) {
  HaltSearchThreads();
  const std::size_t before = records_.size();
  ReserveFor(records_, before + batch.size());
  ReserveFor(summaries_, (before + batch.size()) * kSummaryValues);
  keys_.reserve(before + batch.size());
  try {
    for (StoredRecord& r : batch) {
      std::uint8_t* t = r.Template.data();
      // Blocks read from a file may come from another projection: compute them again.
      if (recomputeSummary) t[algorithm::kOffsetFlags] &= static_cast<std::uint8_t>(~algorithm::kFlagSummaryBlock);
      NormalizeForSearch(t, r.Template.size());
      std::int8_t values[kSummaryValues];
      algorithm::DecodeSummaryBlock(t, r.Template.size(), values);
      neighbours_.Add(t, r.Template.size());
      keys_.insert(PackKey(r));
      records_.push_back(r);
      summaries_.insert(summaries_.end(), values, values + kSummaryValues);
    }
  } catch (...) {
    for (std::size_t i = before; i < records_.size(); ++i) keys_.erase(PackKey(records_[i]));
    records_.resize(before);
    summaries_.resize(before * kSummaryValues);
    neighbours_.Truncate(before);
    throw;
  }
  ++generation_;
}

std::uint32_t CIndexSearchDB::AddFIR(const ExportData* data, std::uint32_t userId, IndexSearchSampleInfo* sampleInfo) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (data == nullptr || !SamplesPresent(*data)) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  if (sampleInfo != nullptr) {
    *sampleInfo = IndexSearchSampleInfo{};
    sampleInfo->UserId = userId;
  }
  for (std::size_t f = 0; f < data->FingerCount; ++f) {
    for (std::size_t s = 0; s < data->SamplesPerFinger; ++s) {
      SampleBytes sample;
      GetSample(*data, f, s, &sample);
      StoredRecord r;
      r.UserId = userId;
      r.FingerId = sample.FingerId;
      r.SampleNumber = static_cast<std::uint8_t>(s);
      if (keys_.count(PackKey(r)) != 0) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_KEY_EXISTS);
      CopyInto(r.Template.data(), r.Template.size(), sample);
      std::vector<StoredRecord> one{r};
      Append(std::move(one), false);
    }
    const std::uint8_t fingerId = FingerIdAt(*data, f);
    if (sampleInfo != nullptr && fingerId <= kMaxFingerId) sampleInfo->SampleCounts[fingerId] = data->SamplesPerFinger;
  }
  return SetLastErrorAndReturn(VEXA_OK);
}

void CIndexSearchDB::EraseWhere(const std::unordered_set<std::uint64_t>& keys) {
  HaltSearchThreads();
  std::vector<bool> keep(records_.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const std::uint64_t key = PackKey(records_[i]);
    if (keys.count(key) != 0) {
      keys_.erase(key);
      continue;
    }
    keep[i] = true;
    if (kept != i) {
      records_[kept] = records_[i];
      std::memcpy(&summaries_[kept * kSummaryValues], &summaries_[i * kSummaryValues], kSummaryValues);
    }
    ++kept;
  }
  records_.resize(kept);
  summaries_.resize(kept * kSummaryValues);
  neighbours_.Retain(keep);
  ++generation_;
}

std::uint32_t CIndexSearchDB::RemoveData(const IndexSearchKey* key) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (key == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  const std::uint64_t packed = PackKey(key->UserId, key->FingerId, key->SampleNumber);
  // An unknown key is no error. It also leaves generation_ alone, so such a call from a search
  // callback does not end the search.
  if (keys_.count(packed) != 0) EraseWhere({packed});
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::RemoveUser(std::uint32_t userId) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  // The up to 22 keys (11 fingers with 2 samples each) are collected first, so the records are
  // compacted once rather than once per key.
  std::unordered_set<std::uint64_t> keys;
  for (std::uint8_t finger = 0; finger <= kMaxFingerId; ++finger)
    for (std::uint8_t sample = 0; sample < 2; ++sample) {
      const std::uint64_t packed = PackKey(userId, finger, sample);
      if (keys_.count(packed) != 0) keys.insert(packed);
    }
  if (!keys.empty()) EraseWhere(keys);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::CheckDataExist(const IndexSearchKey* key, std::uint32_t* exists) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (key == nullptr || exists == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *exists = keys_.count(PackKey(key->UserId, key->FingerId, key->SampleNumber)) != 0 ? 1 : 0;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::GetDataCount(std::uint32_t* count) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (count == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *count = static_cast<std::uint32_t>(records_.size());
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::ClearDB() {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  HaltSearchThreads();
  records_.clear();
  records_.shrink_to_fit();
  summaries_.clear();
  summaries_.shrink_to_fit();
  neighbours_.Clear();
  keys_.clear();
  ++generation_;
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::IdentifyData(const ExportData* probe, std::uint32_t securityLevel, IndexSearchKey* result,
                                           const IndexSearchCallback* callback) {
  return Identify(probe, securityLevel, result, callback, false);
}

std::uint32_t CIndexSearchDB::IdentifyDataEx(const ExportData* probe, std::uint32_t securityLevel,
                                             IndexSearchKey* result, const IndexSearchCallback* callback) {
  return Identify(probe, securityLevel, result, callback, true);
}

// Tries the probe samples finger by finger and ends at the first match. A stop ends only the
// current sample: the next one is still searched, and the last sample's code is the one returned.
std::uint32_t CIndexSearchDB::Identify(const ExportData* probe, std::uint32_t securityLevel, IndexSearchKey* result,
                                       const IndexSearchCallback* callback, bool twoPass) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (probe == nullptr || result == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *result = IndexSearchKey{};
  if (!SamplesPresent(*probe)) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  SearchContext context;
  context.Probe = probe;
  context.Level = securityLevel;
  // A callback structure without a function counts as no callback, so IdentifySample has to test
  // the pointer alone.
  context.Callback = callback != nullptr && callback->Function != nullptr ? callback : nullptr;
  context.TwoPass = twoPass;
  // Two fingers with two samples each against 100 records give a total of 400.
  context.Total = static_cast<std::uint32_t>(probe->SamplesPerFinger) * probe->FingerCount *
                  static_cast<std::uint32_t>(records_.size());
  // A probe without fingers or samples identifies nobody.
  std::uint32_t code = VEXA_ERROR_INDEX_NOT_IDENTIFIED;
  for (std::uint32_t f = 0; f < probe->FingerCount; ++f) {
    for (std::uint32_t s = 0; s < probe->SamplesPerFinger; ++s) {
      code = IdentifySample(context, f, s, result);
      if (code == VEXA_OK) return SetLastErrorAndReturn(VEXA_OK);
    }
  }
  return SetLastErrorAndReturn(code);
}

void CIndexSearchDB::PrefetchRecordEntries(std::uint32_t position) const noexcept {
  __builtin_prefetch(&records_[position]);
  neighbours_.PrefetchEntry(position);
}

void CIndexSearchDB::PrefetchRecordBytes(std::uint32_t position) const noexcept {
  // The matcher reads the 32-byte header and four bytes per minutia: four cache lines
  // hold those of 56 minutiae, more than a print usually has.
  const StoredRecord& record = records_[position];
  PrefetchBytes(record.Template.data(), std::min<std::size_t>(record.Template.size(), 4 * kCacheLine));
  neighbours_.Prefetch(position);
}

bool CIndexSearchDB::CandidatePasses(CProbeMatcher& matcher, MatchRule rule, std::uint32_t position) const {
  const StoredRecord& candidate = records_[position];
  return neighbours_.Passes(matcher, rule, position, candidate.Template.data(), candidate.Template.size());
}

std::uint32_t CIndexSearchDB::IdentifySample(SearchContext& context, std::uint32_t finger, std::uint32_t sample,
                                             IndexSearchKey* result) {
  *result = IndexSearchKey{};
  std::uint32_t progress =
      (finger * context.Probe->SamplesPerFinger + sample) * static_cast<std::uint32_t>(records_.size());

  std::array<std::uint8_t, kProbeTemplateSize> probe;
  SampleBytes bytes;
  GetSample(*context.Probe, finger, sample, &bytes);
  CopyInto(probe.data(), probe.size(), bytes);
  NormalizeForSearch(probe.data(), probe.size());
  if (records_.empty()) return VEXA_ERROR_INDEX_NOT_IDENTIFIED;

  std::int8_t probeSummary[kSummaryValues];
  algorithm::DecodeSummaryBlock(probe.data(), probe.size(), probeSummary);
  // A thread takes some work to start: each is given a few blocks' worth at least.
  const std::size_t shares = (records_.size() + kRecordsPerThread - 1) / kRecordsPerThread;
  const std::size_t workers = std::min(platform::WorkerThreadCount(), shares);
  if (workers > 1) return IdentifySampleInParallel(context, probe.data(), probeSummary, progress, workers, result);

  CCandidateOrder order(probeSummary, summaries_.data(), records_.size());
  CProbeMatcher matcher(*matcher_, probe.data(), probe.size(), context.Level);
  const std::uint64_t generation = generation_;

  // One walk of the order: VEXA_OK at a match, VEXA_ERROR_INDEX_STOPPED when stopped,
  // VEXA_ERROR_INDEX_NOT_IDENTIFIED when exhausted.
  auto walk = [&](MatchRule rule) -> std::uint32_t {
    order.Rewind();
    // The order jumps about the records: the two positions after the one being matched
    // are taken early and their bytes asked for, the next one's whole, the one after
    // that's record entries (which say where its bytes are).
    std::uint32_t following[2] = {};
    bool has[2] = {order.Next(&following[0]), false};
    if (has[0]) has[1] = order.Next(&following[1]);
    while (has[0]) {
      const std::uint32_t position = following[0];
      following[0] = following[1];
      has[0] = has[1];
      has[1] = has[0] && order.Next(&following[1]);
      // The records are as the order found them: a callback that changed them ended the walk.
      if (has[0]) PrefetchRecordBytes(following[0]);
      if (has[1]) PrefetchRecordEntries(following[1]);
      const StoredRecord& candidate = records_[position];
      if (context.Callback != nullptr) {
        const std::uint32_t answer = context.Ask(candidate, progress);
        ++progress;
        // A callback that changed the records has invalidated the order: the search ends.
        if (generation_ != generation) return VEXA_ERROR_INDEX_STOPPED;
        if (answer == VEXA_INDEX_CANDIDATE_STOP) return VEXA_ERROR_INDEX_STOPPED;
        if (answer != VEXA_INDEX_CANDIDATE_MATCH) continue;
      }
      if (CandidatePasses(matcher, rule, position)) {
        *result = IndexSearchKey{candidate.UserId, candidate.FingerId, candidate.SampleNumber, {0, 0}};
        return VEXA_OK;
      }
    }
    return VEXA_ERROR_INDEX_NOT_IDENTIFIED;
  };

  return RunPasses(
      context.TwoPass, [&] { return generation_ == generation; }, walk);
}

// Makes a search's look-ahead known to HaltSearchThreads for the life of the object.
class CIndexSearchDB::LookaheadRegistration {
 public:
  LookaheadRegistration(CIndexSearchDB& db, CLookahead& ahead) : db_(db), ahead_(ahead) {
    const std::lock_guard<std::mutex> guard(db_.lookaheads_lock_);
    db_.lookaheads_.push_back(&ahead_);
  }
  ~LookaheadRegistration() {
    const std::lock_guard<std::mutex> guard(db_.lookaheads_lock_);
    db_.lookaheads_.erase(std::find(db_.lookaheads_.begin(), db_.lookaheads_.end(), &ahead_));
  }
  LookaheadRegistration(const LookaheadRegistration&) = delete;
  LookaheadRegistration& operator=(const LookaheadRegistration&) = delete;

 private:
  CIndexSearchDB& db_;
  CLookahead& ahead_;
};

std::uint32_t CIndexSearchDB::IdentifySampleInParallel(SearchContext& context, const std::uint8_t* probe,
                                                       const std::int8_t* probeSummary, std::uint32_t progress,
                                                       std::size_t workers, IndexSearchKey* result) {
  const std::vector<std::uint32_t> order = SortedCandidates(probeSummary, summaries_.data(), records_.size(), workers);
  const std::size_t count = order.size();
  const CPreparedProbe prepared(*matcher_, probe, kProbeTemplateSize, context.Level);
  // A matcher for each thread, made here so that no thread allocates.
  std::vector<std::unique_ptr<CProbeMatcher>> matchers(workers);
  for (std::unique_ptr<CProbeMatcher>& m : matchers) m = std::make_unique<CProbeMatcher>(prepared);
  const std::uint64_t generation = generation_;

  auto found = [&](std::size_t index) -> std::uint32_t {
    const StoredRecord& candidate = records_[order[index]];
    *result = IndexSearchKey{candidate.UserId, candidate.FingerId, candidate.SampleNumber, {0, 0}};
    return VEXA_OK;
  };
  // One walk of the order, ending as the walk on one thread does.
  auto walk = [&](MatchRule rule) -> std::uint32_t {
    const CandidateTest test = [&](std::size_t worker, std::size_t index) {
      return CandidatePasses(*matchers[worker], rule, order[index]);
    };
    if (context.Callback == nullptr) {
      const std::size_t first = FirstPassing(count, workers, test);
      return first < count ? found(first) : VEXA_ERROR_INDEX_NOT_IDENTIFIED;
    }
    // The callback decides candidate by candidate on this thread; the others test
    // ahead of it, a few blocks each at most.
    CLookahead ahead(count, workers, 4 * workers * kSearchBlock, test);
    const LookaheadRegistration registration(*this, ahead);
    for (std::size_t index = 0; index < count; ++index) {
      ahead.Reach(index);
      const StoredRecord& candidate = records_[order[index]];
      const std::uint32_t answer = context.Ask(candidate, progress);
      ++progress;
      // A callback that changed the records has invalidated the order (and stopped the
      // threads first): the search ends.
      if (generation_ != generation) return VEXA_ERROR_INDEX_STOPPED;
      if (answer == VEXA_INDEX_CANDIDATE_STOP) return VEXA_ERROR_INDEX_STOPPED;
      if (answer != VEXA_INDEX_CANDIDATE_MATCH) continue;
      if (ahead.Passes(index)) return found(index);
    }
    return VEXA_ERROR_INDEX_NOT_IDENTIFIED;
  };

  return RunPasses(
      context.TwoPass, [&] { return generation_ == generation; }, walk);
}

std::uint32_t CIndexSearchDB::SaveDBToFile(const char* path) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (path == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  const std::vector<std::uint8_t> bytes = EncodeIndexSearchFile(records_);
  if (platform::ReplaceFileContents(path, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
      platform::FileSave::kSaved)
    return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_WRITE);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CIndexSearchDB::LoadDBFromFile(const char* path) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  if (path == nullptr) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  std::vector<std::uint8_t> bytes;
  if (!ReadDatabaseFile(path, &bytes)) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_FILE_READ);
  // From here on the checks, the codes and the last error are those of LoadDBFromBytes.
  return LoadDBFromBytes(bytes.data(), bytes.size());
}

std::uint32_t CIndexSearchDB::LoadDBFromBytes(const std::uint8_t* data, std::size_t size) {
  if (!initialised_) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_NOT_INITIALISED);
  std::vector<StoredRecord> batch;
  const std::uint32_t parsed = ParseIndexSearchFile(data, size, &batch);
  // The records are checked in file order, so the first fault of the file decides the code.
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(batch.size());
  for (const StoredRecord& r : batch) {
    const std::uint64_t key = PackKey(r);
    if (keys_.count(key) != 0 || !seen.insert(key).second) return SetLastErrorAndReturn(VEXA_ERROR_INDEX_KEY_EXISTS);
  }
  if (parsed != VEXA_OK) return SetLastErrorAndReturn(parsed);
  if (!batch.empty()) Append(std::move(batch), true);
  return SetLastErrorAndReturn(VEXA_OK);
}

}  // namespace vexa::identify
