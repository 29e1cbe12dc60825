// What a search keeps of each stored record besides its bytes: the matcher's neighbour
// set-up, so that a candidate is prepared without the neighbour search.
//
// It is kept in one of two forms of the same data. Expanded, a record keeps every
// neighbour slot (80 bytes a minutia) and is prepared by copying them: the fastest
// set-up. Compact, it keeps the neighbour picks (16 bytes a minutia) and the set-up
// works the slots' geometry out again, a little slower per candidate. The records are
// expanded while there are at most `expandedLimit` of them; past it they all turn
// compact (so that a million records fit in well under 1.5 GB) and stay compact until
// the store is emptied. A candidate passes or fails alike in both forms.
//
// Each form keeps every record's entries back to back in one buffer, with where each
// record's end: no allocation per record, and a buffer large enough to be given back
// to the system whole when the store turns compact or is emptied.
//
// One thread changes the store; any number may read it while nobody changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "algorithm/match/matcher_setup.h"
#include "identify/probe_matcher.h"

namespace vexa::identify {

// 131,072 records of real prints take about 0.42 GB of expanded slots.
inline constexpr std::size_t kExpandedRecordLimit = std::size_t{1} << 17;

// The three ways a search matches a candidate.
enum class MatchRule {
  kVerify,          // the probe against the candidate, then the reverse
  kProbeFirst,      // identification pass 1
  kCandidateFirst,  // identification pass 2
};

class CRecordNeighbours {
 public:
  explicit CRecordNeighbours(std::size_t expandedLimit = kExpandedRecordLimit) : limit_(expandedLimit) {}

  std::size_t Count() const noexcept { return ends_.size(); }
  bool Compact() const noexcept { return compact_; }

  // Adds the set-up of the next record (none when the template cannot be matched).
  // On an exception nothing was added.
  void Add(const std::uint8_t* templ, std::size_t size);
  // Keeps the first `count` records.
  void Truncate(std::size_t count) noexcept;
  // Keeps the records whose entry in `keep` is true, in order.
  void Retain(const std::vector<bool>& keep) noexcept;
  // Empties the store, which is expanded again.
  void Clear() noexcept;

  // Whether the candidate (the bytes of the record at `position`) passes by the rule.
  bool Passes(CProbeMatcher& matcher, MatchRule rule, std::size_t position, const std::uint8_t* templ,
              std::size_t size) const;
  // Asks for the cache lines a set-up of the record will read.
  void Prefetch(std::size_t position) const noexcept;
  // Where the store keeps the record: a hint for the cache, read before Prefetch.
  void PrefetchEntry(std::size_t position) const noexcept;
  // Bytes kept for the record, its entry included.
  std::size_t BytesOf(std::size_t position) const noexcept;
  // The record's slots while expanded (empty when compact), its picks while compact
  // (empty when expanded); either is empty for a record that cannot be matched.
  std::span<const algorithm::StoredNeighbours> SlotsOf(std::size_t position) const noexcept;
  std::span<const algorithm::NeighbourPick> PicksOf(std::size_t position) const noexcept;

 private:
  void MakeCompact();

  // Where the record's entries begin and end in the buffer of its form.
  std::size_t Begin(std::size_t position) const noexcept { return position == 0 ? 0 : ends_[position - 1]; }

  std::size_t limit_;
  bool compact_ = false;
  std::vector<algorithm::StoredNeighbours> slots_;  // expanded: every record's slots
  std::vector<algorithm::NeighbourPick> picks_;     // compact: every record's picks
  std::vector<std::uint32_t> ends_;                 // where each record's entries end
};

}  // namespace vexa::identify
