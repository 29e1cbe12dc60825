/*
 * Keeps templates in memory in registration order, ranks them against a probe, and writes them to
 * or reads them from a checksummed file. Public operations take lock_ first; apart from Initialize
 * and Count they then refuse to work until Initialize has set ready_. Search and SearchEx share
 * SearchInto, which has Rank score the entries through Score and ConfidenceOf, then fills the
 * caller's list. Load and LoadBytes both end in Replace, which accepts the layout that Save
 * writes. The private helpers run with lock_ already held and must not take it again. entries_ and
 * keys_ describe the same set and must change together.
 */
#include "standin_database.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fir/crc32.h"
#include "platform/file_io.h"
#include "platform/threads.h"

namespace vexa::standin {
namespace {

constexpr std::uint8_t kFileMagic[4] = {'P', 'X', 'D', 'B'};

// Lowest byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Needs four readable bytes but no alignment. Each byte is widened before its shift, because a
// plain byte would become a signed int and 0x80 << 24 does not fit one.
std::uint32_t GetU32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads the whole file, refusing one larger than the largest database before reading
// beyond that size.
std::uint32_t ReadBoundedFile(const char* path, std::vector<std::uint8_t>* bytes) {
  File file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return VEXA_PELLIX_ENGINE_FILE_OPEN;
  // With 400-byte templates this is 12 + 1048576 * 408 + 4 = 427819024 bytes.
  constexpr std::size_t kLargest = kFileHeaderSize + kMaxEntries * kFileRecordSize + kFileTrailerSize;
  std::vector<std::uint8_t> chunk(1 << 16);
  bytes->clear();
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    // Tested after every chunk, so a file that is too long, or still growing, costs at most one
    // chunk more than the limit.
    if (bytes->size() > kLargest) return VEXA_PELLIX_ENGINE_FILE_FORMAT;
    // A short read means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second read that returns 0.
    if (got < chunk.size()) return std::ferror(file.get()) != 0 ? VEXA_PELLIX_ENGINE_FILE_IO : VEXA_PELLIX_ENGINE_OK;
  }
}

}  // namespace

std::uint8_t StandinDatabase::ConfidenceOf(std::int32_t score) const noexcept {
  // Runs downward so that the first level passed is the highest: a score that passes level 4 but
  // none above gives 4. Stopping at 1 also keeps the unsigned counter from wrapping.
  for (std::uint32_t level = algorithm::kMaxSecurityLevel; level >= 1; --level)
    if (matcher_.IsMatchAtLevel(score, level)) return static_cast<std::uint8_t>(level);
  return 0;
}

// A refused block leaves the state as it was. Calling this again while ready replaces the
// parameters and keeps the entries. The block must hold as many words as parameters_.
std::uint32_t StandinDatabase::Initialize(const std::uint32_t* block, std::uint32_t interfaceVersion) {
  std::lock_guard<std::mutex> guard(lock_);
  if (interfaceVersion != VEXA_PELLIX_ENGINE_INTERFACE_VERSION) return VEXA_PELLIX_ENGINE_BAD_PARAMETER;
  if (block == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  if (block[0] == 0) return VEXA_PELLIX_ENGINE_BAD_PARAMETER;
  std::copy_n(block, parameters_.size(), parameters_.begin());
  ready_ = true;
  return VEXA_PELLIX_ENGINE_OK;
}

// Drops the entries without saving them; a caller that wants to keep them calls Save first.
std::uint32_t StandinDatabase::Terminate() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  entries_.clear();
  keys_.clear();
  ready_ = false;
  return VEXA_PELLIX_ENGINE_OK;
}

// An existing key is refused, not overwritten. That test comes before the capacity test, so a
// duplicate offered to a full database is reported as KEY_EXISTS.
std::uint32_t StandinDatabase::Register(const std::uint8_t* templ, const PellixKey* key) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (templ == nullptr || key == nullptr || key->UserId > VEXA_PELLIX_MAX_USER_ID)
    return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  if (keys_.count(KeyOf(*key)) != 0) return VEXA_PELLIX_ENGINE_KEY_EXISTS;
  if (entries_.size() >= kMaxEntries) return VEXA_PELLIX_ENGINE_NO_MEMORY;
  Entry entry;
  // Rebuilt from the three fields with the last two bytes zero, so whatever the caller left there
  // is not kept. Replace builds its keys the same way.
  entry.Key = PellixKey{key->UserId, key->FingerId, key->SampleNumber, {0, 0}};
  std::copy_n(templ, kTemplateSize, entry.Template.begin());
  entries_.push_back(entry);
  keys_.insert(KeyOf(*key));
  return VEXA_PELLIX_ENGINE_OK;
}

std::uint32_t StandinDatabase::Remove(const PellixKey* key) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (key == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  if (keys_.erase(KeyOf(*key)) == 0) return VEXA_PELLIX_ENGINE_KEY_NOT_FOUND;
  // The erase above proved that the key exists, and each key in keys_ has its entry, so find_if
  // cannot return end() here. Erasing from the vector keeps the others in registration order,
  // which settles ties in a ranking.
  entries_.erase(
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return KeyOf(e.Key) == KeyOf(*key); }));
  return VEXA_PELLIX_ENGINE_OK;
}

// Runs on several threads at once during a search. It only reads entries_, which SearchInto's lock
// keeps unchanged meanwhile.
StandinDatabase::Ranked StandinDatabase::Score(const std::uint8_t* templ, std::size_t index, bool* unusable) const {
  const std::uint8_t* stored = entries_[index].Template.data();
  Ranked r;
  r.Index = index;
  std::int32_t score = 0;
  std::int32_t pairs = 0;
  const std::uint32_t forward = matcher_.GetMatchScore(templ, kTemplateSize, stored, kTemplateSize, &score, &pairs);
  // Ends the whole search, as Rank then discards every result. Another non-zero result only leaves
  // the score at 0, and the reverse order is still tried.
  if (forward == 5) {
    *unusable = true;  // the probe cannot be matched
    return r;
  }
  if (forward == 0) {
    r.Score = score;
    r.Pairs = pairs;
  }
  // Score and pairs are taken together from one order: 40 forward and 55 in reverse keeps 55 with
  // its own pairs. On a tie the forward result stays.
  if (matcher_.GetMatchScore(stored, kTemplateSize, templ, kTemplateSize, &score, &pairs) == 0 && score > r.Score) {
    r.Score = score;
    r.Pairs = pairs;
  }
  r.Confidence = ConfidenceOf(r.Score);
  return r;
}

std::uint32_t StandinDatabase::Rank(const std::uint8_t* templ, const void* list, std::uint32_t max,
                                    std::vector<Ranked>* out) {
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  // A null list is accepted with max 0; the ranking still runs, so the caller learns whether the
  // probe is usable.
  if (templ == nullptr || (list == nullptr && max != 0)) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  if (entries_.empty()) return VEXA_PELLIX_ENGINE_NO_CANDIDATE;
  // Every entry is scored, so the threads (one for each kEntriesPerThread entries, at
  // most WorkerThreadCount()) take blocks of them in any order: the ranking is the same.
  out->assign(entries_.size(), Ranked{});
  // Rounds up: 64 entries make 1 share, 65 make 2. It is at least 1, since an empty database has
  // returned above.
  const std::size_t shares = (entries_.size() + kEntriesPerThread - 1) / kEntriesPerThread;
  const std::size_t workers = std::min(platform::WorkerThreadCount(), shares);
  constexpr std::size_t kBlock = 32;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> unusable{false};
  auto work = [&](std::size_t) {
    for (;;) {
      // Each call hands out a different block. With 70 entries the blocks start at 0, 32 and 64,
      // the last covers 64 to 69, and a thread that gets 96 stops. Relaxed order is enough because
      // the counter guards no other data.
      const std::size_t start = next.fetch_add(kBlock, std::memory_order_relaxed);
      if (start >= entries_.size()) return;
      for (std::size_t i = start; i < std::min(entries_.size(), start + kBlock); ++i) {
        // Lets the other threads stop early once one has found the probe unusable.
        if (unusable.load(std::memory_order_relaxed)) return;
        bool probeUnusable = false;
        (*out)[i] = Score(templ, i, &probeUnusable);
        if (probeUnusable) unusable.store(true, std::memory_order_relaxed);
      }
    }
  };
  {
    platform::WorkerThreads threads;
    // The calling thread does a share itself, hence one fewer is started. What follows the block
    // relies on the started threads having finished when it ends.
    threads.Start(workers - 1, work);
    work(0);
  }
  if (unusable.load()) return VEXA_PELLIX_ENGINE_TEMPLATE_UNUSABLE;
  // Must be stable: entries equal in confidence and score keep their index order, which is the
  // order of registration.
  std::stable_sort(out->begin(), out->end(), [](const Ranked& a, const Ranked& b) {
    return a.Confidence != b.Confidence ? a.Confidence > b.Confidence : a.Score > b.Score;
  });
  return VEXA_PELLIX_ENGINE_OK;
}

namespace {

// Takes the same arguments as the overload below so that SearchInto can call either by candidate
// type; the plain candidate has no place for score and pairs.
void Fill(PellixCandidate& c, const PellixKey& k, std::uint8_t confidence, std::int32_t, std::int32_t) noexcept {
  c = PellixCandidate{k.UserId, k.FingerId, k.SampleNumber, confidence, 0};
}

void Fill(PellixCandidateEx& c, const PellixKey& k, std::uint8_t confidence, std::int32_t score,
          std::int32_t pairs) noexcept {
  c.UserId = k.UserId;
  c.FingerId = k.FingerId;
  c.SampleNumber = k.SampleNumber;
  c.Confidence = confidence;
  for (int b = 0; b < 4; ++b) {
    // A score of 300 (0x12C) is stored as 2C 01 00 00. The other EngineData bytes keep the zeros
    // that SearchInto set.
    c.EngineData[kExtendedScoreOffset + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(score) >> (8 * b));
    c.EngineData[kExtendedPairsOffset + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(pairs) >> (8 * b));
  }
}

}  // namespace

template <typename Candidate>
std::uint32_t StandinDatabase::SearchInto(const std::uint8_t* templ, Candidate* list, std::uint32_t max) {
  // Held until the list is filled, because the ranking refers to entries by index and a removal in
  // between would shift them.
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Ranked> ranked;
  const std::uint32_t result = Rank(templ, list, max, &ranked);
  if (result != VEXA_PELLIX_ENGINE_OK) return result;
  // On an error above, the list is left untouched. With max 5 and 3 entries, the last two slots
  // become zero entries.
  for (std::uint32_t i = 0; i < max; ++i) {
    list[i] = Candidate{};
    if (i < ranked.size())
      Fill(list[i], entries_[ranked[i].Index].Key, ranked[i].Confidence, ranked[i].Score, ranked[i].Pairs);
  }
  return VEXA_PELLIX_ENGINE_OK;
}

std::uint32_t StandinDatabase::Search(const std::uint8_t* templ, PellixCandidate* list, std::uint32_t max) {
  return SearchInto(templ, list, max);
}

std::uint32_t StandinDatabase::SearchEx(const std::uint8_t* templ, PellixCandidateEx* list, std::uint32_t max) {
  return SearchInto(templ, list, max);
}

std::uint32_t StandinDatabase::Save(const char* path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (path == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  std::vector<std::uint8_t> bytes(kFileMagic, kFileMagic + 4);
  // Two entries need 12 + 2 * 408 + 4 = 832 bytes.
  bytes.reserve(kFileHeaderSize + entries_.size() * kFileRecordSize + kFileTrailerSize);
  PutU32(bytes, kFileFormatVersion);
  PutU32(bytes, static_cast<std::uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    PutU32(bytes, e.Key.UserId);
    bytes.push_back(e.Key.FingerId);
    bytes.push_back(e.Key.SampleNumber);
    // These two bytes bring the record's head to 8. Replace does not look at them, though the
    // checksum covers them.
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.insert(bytes.end(), e.Template.begin(), e.Template.end());
  }
  // The checksum is computed before PutU32 appends it, so it covers the header and records but not
  // itself.
  PutU32(bytes, fir::Crc32(bytes.data(), bytes.size()));

  // Written beside the file and renamed over it, created 0600: the file holds every
  // enrolled user's templates.
  switch (platform::ReplaceFileContents(path, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    case platform::FileSave::kSaved: return VEXA_PELLIX_ENGINE_OK;
    case platform::FileSave::kCannotCreate: return VEXA_PELLIX_ENGINE_FILE_OPEN;
    case platform::FileSave::kCannotWrite: break;
  }
  return VEXA_PELLIX_ENGINE_FILE_IO;
}

std::uint32_t StandinDatabase::Load(const char* path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (path == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  std::vector<std::uint8_t> bytes;
  const std::uint32_t read = ReadBoundedFile(path, &bytes);
  if (read != VEXA_PELLIX_ENGINE_OK) return read;
  return Replace(bytes.data(), bytes.size());
}

// Null data with size 0 gets past this test and is refused by Replace as too short.
std::uint32_t StandinDatabase::LoadBytes(const std::uint8_t* data, std::size_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (data == nullptr && size != 0) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  return Replace(data, size);
}

std::uint32_t StandinDatabase::Replace(const std::uint8_t* data, std::size_t size) {
  // Comes first because the header and trailer reads below need at least these 16 bytes.
  if (size < kFileHeaderSize + kFileTrailerSize) return VEXA_PELLIX_ENGINE_FILE_FORMAT;
  if (std::memcmp(data, kFileMagic, 4) != 0 || GetU32(data + 4) != kFileFormatVersion)
    return VEXA_PELLIX_ENGINE_FILE_FORMAT;
  const std::size_t count = GetU32(data + 8);
  // The count is bounded before it is multiplied, so the product cannot overflow even a 32-bit
  // size. The size must match exactly: a count of 2 requires 832 bytes.
  if (count > kMaxEntries || size != kFileHeaderSize + count * kFileRecordSize + kFileTrailerSize)
    return VEXA_PELLIX_ENGINE_FILE_FORMAT;
  const std::size_t body = size - kFileTrailerSize;
  if (fir::Crc32(data, body) != GetU32(data + body)) return VEXA_PELLIX_ENGINE_FILE_FORMAT;

  std::vector<Entry> entries(count);
  std::unordered_set<std::uint64_t> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = data + kFileHeaderSize + i * kFileRecordSize;
    Entry& e = entries[i];
    e.Key = PellixKey{GetU32(r), r[4], r[5], {0, 0}};
    // A correct checksum says nothing about the keys, so Register's rules are applied again. One
    // duplicate or too large user id refuses the whole image.
    if (e.Key.UserId > VEXA_PELLIX_MAX_USER_ID || !keys.insert(KeyOf(e.Key)).second)
      return VEXA_PELLIX_ENGINE_FILE_FORMAT;
    std::copy_n(r + 8, kTemplateSize, e.Template.begin());
  }
  // Reached only after the last check that can fail; until here the work was done on local copies.
  entries_ = std::move(entries);
  keys_ = std::move(keys);
  return VEXA_PELLIX_ENGINE_OK;
}

// Unlike Terminate, leaves the database ready and its parameters in place.
std::uint32_t StandinDatabase::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  entries_.clear();
  keys_.clear();
  return VEXA_PELLIX_ENGINE_OK;
}

std::uint32_t StandinDatabase::SetParameters(const std::uint32_t* block) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (block == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  if (block[0] == 0) return VEXA_PELLIX_ENGINE_BAD_PARAMETER;
  std::copy_n(block, parameters_.size(), parameters_.begin());
  return VEXA_PELLIX_ENGINE_OK;
}

// Copies out the whole parameter array, so the block must have room for all its words.
std::uint32_t StandinDatabase::GetParameters(std::uint32_t* block) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (block == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  std::copy(parameters_.begin(), parameters_.end(), block);
  return VEXA_PELLIX_ENGINE_OK;
}

// Works without ready_ and then gives 0, since entries are added only while ready and Terminate
// removes them.
std::uint32_t StandinDatabase::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::uint32_t>(entries_.size());
}

// Reports a taken key with the code Register would give. The user id's range is not tested here,
// so OK means only that no entry has this key.
std::uint32_t StandinDatabase::CheckKey(const PellixKey* key) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ready_) return VEXA_PELLIX_ENGINE_NOT_READY;
  if (key == nullptr) return VEXA_PELLIX_ENGINE_BAD_ARGUMENT;
  return keys_.count(KeyOf(*key)) != 0 ? VEXA_PELLIX_ENGINE_KEY_EXISTS : VEXA_PELLIX_ENGINE_OK;
}

}  // namespace vexa::standin
