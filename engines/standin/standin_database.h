// The stand-in identification engine: templates kept in memory under their keys and
// searched with the library's matcher. The entry points of the plug-in forward to the
// one database of the process; tests may drive a database of their own.
//
// Results are those of vexa/pellix_engine_plugin.h. A search matches the probe against
// every stored template in both orders and keeps the better score; a candidate's
// confidence is the highest security level (1 to 9) that score passes, 0 when none.
// Candidates come best first (confidence, then score, then the order of registration),
// and a list longer than the database ends in zero entries.
//
// The database file: "PXDB", u32 format version 1, u32 count, then count records of a
// u32 user id, u8 finger id, u8 sample number, 2 zero bytes and 400 template bytes,
// then the CRC-32 of every byte before it; little-endian. A load checks the whole file
// before it replaces the database, so a failed load changes nothing; a save writes a new
// file (mode 0600, or the mode of the file it replaces) and renames it over the old one.
//
// Every operation takes the database's lock, so the entry points may be called from
// any thread. A search scores the entries on up to platform::WorkerThreadCount()
// threads (VEXA_THREADS caps them), with the same result as on one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "vexa/pellix_engine_plugin.h"

namespace vexa::standin {

inline constexpr std::size_t kTemplateSize = VEXA_PELLIX_ENGINE_TEMPLATE_BYTES;
inline constexpr std::size_t kMaxEntries = 1u << 20;
// A search uses one more thread for each of this many entries.
inline constexpr std::size_t kEntriesPerThread = 64;
inline constexpr std::uint32_t kFileFormatVersion = 1;
inline constexpr std::size_t kFileHeaderSize = 12;
inline constexpr std::size_t kFileRecordSize = 8 + kTemplateSize;
inline constexpr std::size_t kFileTrailerSize = 4;

// Where the extended entries keep the score: EngineData bytes 0-3 (u32, little-endian)
// and the number of paired minutiae at bytes 4-7.
inline constexpr std::size_t kExtendedScoreOffset = 0;
inline constexpr std::size_t kExtendedPairsOffset = 4;

class StandinDatabase {
 public:
  std::uint32_t Initialize(const std::uint32_t* block, std::uint32_t interfaceVersion);
  std::uint32_t Terminate();
  std::uint32_t Register(const std::uint8_t* templ, const PellixKey* key);
  std::uint32_t Remove(const PellixKey* key);
  std::uint32_t Search(const std::uint8_t* templ, PellixCandidate* list, std::uint32_t max);
  std::uint32_t SearchEx(const std::uint8_t* templ, PellixCandidateEx* list, std::uint32_t max);
  std::uint32_t Save(const char* path);
  std::uint32_t Load(const char* path);
  // The load of a file image already in memory (the same checks and results).
  std::uint32_t LoadBytes(const std::uint8_t* data, std::size_t size);
  std::uint32_t Clear();
  std::uint32_t SetParameters(const std::uint32_t* block);
  std::uint32_t GetParameters(std::uint32_t* block);
  std::uint32_t Count();
  std::uint32_t CheckKey(const PellixKey* key);

 private:
  struct Entry {
    PellixKey Key{};
    std::array<std::uint8_t, kTemplateSize> Template{};
  };
  struct Ranked {
    std::size_t Index = 0;
    std::int32_t Score = 0;
    std::int32_t Pairs = 0;
    std::uint8_t Confidence = 0;
  };
  // The entry at `index` scored against the probe; *unusable set when the probe cannot
  // be matched.
  Ranked Score(const std::uint8_t* templ, std::size_t index, bool* unusable) const;
  // The stored entries ranked against the probe, best first. 0, or the result that
  // ends the search.
  std::uint32_t Rank(const std::uint8_t* templ, const void* list, std::uint32_t max, std::vector<Ranked>* out);
  std::uint8_t ConfidenceOf(std::int32_t score) const noexcept;
  // Checks a whole file image and only then replaces the entries with its records.
  std::uint32_t Replace(const std::uint8_t* data, std::size_t size);
  template <typename Candidate>
  std::uint32_t SearchInto(const std::uint8_t* templ, Candidate* list, std::uint32_t max);

  std::mutex lock_;
  bool ready_ = false;
  std::array<std::uint32_t, VEXA_PELLIX_ENGINE_PARAMETER_WORDS> parameters_{};
  std::vector<Entry> entries_;
  std::unordered_set<std::uint64_t> keys_;
  algorithm::CFeatureMatcher matcher_;
};

// The key as one number: user id, finger id, sample number.
inline std::uint64_t KeyOf(const PellixKey& key) noexcept {
  return (static_cast<std::uint64_t>(key.UserId) << 16) | (static_cast<std::uint64_t>(key.FingerId) << 8) |
         key.SampleNumber;
}

}  // namespace vexa::standin
