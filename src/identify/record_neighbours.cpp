/*
 * Keeps the neighbour data of many records back to back in one array, with a second array of
 * running end positions that tells where each record stops. Records start out as full slots; once
 * the limit is reached, all of them are converted to smaller picks, and later additions are stored
 * as picks too. Passes hands the matcher whichever form is held. Positions follow the order of
 * Add, so the owner of the templates has to truncate, retain and clear both sides alike.
 */
#include "identify/record_neighbours.h"
#include "identify/prefetch.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vexa::identify {
namespace {

// Copies just the index and relative direction of each sector's slot, which is what the matcher
// needs to skip the neighbour search.
algorithm::NeighbourPick PickOf(const algorithm::StoredNeighbours& minutia) noexcept {
  algorithm::NeighbourPick pick;
  for (std::int32_t s = 0; s < algorithm::kSectors; ++s) {
    pick.Index[s] = minutia.Slots[s].Index;
    pick.Relative[s] = minutia.Slots[s].RelativeDirection;
  }
  return pick;
}

// Keeps the entries of the records whose `keep` is true, moving them only towards the
// front (so each copy reads entries not yet overwritten), and their new ends.
template <typename Entry>
void RetainEntries(std::vector<Entry>& entries, std::vector<std::uint32_t>& ends, const std::vector<bool>& keep) {
  // Example: ends {3, 5, 9} with keep {true, false, true} copies entries 5 to 8 down to 3 and
  // leaves ends {3, 7} and 7 entries. keep needs a value for each record.
  std::size_t kept = 0;
  std::size_t to = 0;
  std::uint32_t from = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Read before ends[kept] is written, since both may be the same element.
    const std::uint32_t end = ends[i];
    if (keep[i]) {
      std::copy(entries.begin() + from, entries.begin() + end, entries.begin() + static_cast<std::ptrdiff_t>(to));
      to += end - from;
      ends[kept++] = static_cast<std::uint32_t>(to);
    }
    from = end;
  }
  ends.resize(kept);
  entries.resize(to);
}

template <typename T>
void Release(std::vector<T>& v) noexcept {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<T>().swap(v);
}

}  // namespace

// Appends one record, converting to picks first when the limit is already reached: with a limit of
// 1000, the 1001st call converts. A template that cannot be matched adds no entries but still gets
// an end, so later positions stay in step; records of 30, 0 and 25 entries give ends 30, 30, 55.
void CRecordNeighbours::Add(const std::uint8_t* templ, std::size_t size) {
  if (!compact_ && ends_.size() >= limit_) MakeCompact();
  const std::vector<algorithm::StoredNeighbours> stored = CProbeMatcher::StoredFor(templ, size);
  const std::size_t before = compact_ ? picks_.size() : slots_.size();
  // Ends are 32-bit, so a total that would not fit is refused before anything is appended.
  if (before + stored.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // Room for the end first (growing geometrically), so that nothing fails after the
  // entries are in.
  if (ends_.size() == ends_.capacity()) ends_.reserve(2 * ends_.capacity() + 64);
  if (compact_) {
    std::vector<algorithm::NeighbourPick> picks(stored.size());
    std::transform(stored.begin(), stored.end(), picks.begin(), PickOf);
    picks_.insert(picks_.end(), picks.begin(), picks.end());
  } else {
    slots_.insert(slots_.end(), stored.begin(), stored.end());
  }
  ends_.push_back(static_cast<std::uint32_t>(before + stored.size()));
}

// Builds the picks aside and releases the slots only afterwards, so a failed allocation leaves the
// records unchanged. Both arrays exist for a moment, which raises the peak memory use.
void CRecordNeighbours::MakeCompact() {
  std::vector<algorithm::NeighbourPick> picks;
  // Room for as many records again as the limit, at the size of those held.
  picks.reserve(slots_.size() + slots_.size() / 2);
  for (const algorithm::StoredNeighbours& minutia : slots_) picks.push_back(PickOf(minutia));
  picks_ = std::move(picks);
  Release(slots_);
  compact_ = true;
}

void CRecordNeighbours::Truncate(std::size_t count) noexcept {
  if (count >= Count()) return;
  ends_.resize(count);
  // The last remaining end is the number of entries to keep; with no records left there is no end
  // to read, hence the zero case.
  const std::size_t end = count == 0 ? 0 : ends_.back();
  if (compact_)
    picks_.resize(end);
  else
    slots_.resize(end);
}

void CRecordNeighbours::Retain(const std::vector<bool>& keep) noexcept {
  if (compact_)
    RetainEntries(picks_, ends_, keep);
  else
    RetainEntries(slots_, ends_, keep);
}

// Also returns to the full form, so records added afterwards are stored as slots until the limit
// is reached again.
void CRecordNeighbours::Clear() noexcept {
  Release(slots_);
  Release(picks_);
  Release(ends_);
  compact_ = false;
}

// Empty while the picks form is in use, and also for a record without entries. The position is not
// checked, and the span is valid only until the records are next changed.
std::span<const algorithm::StoredNeighbours> CRecordNeighbours::SlotsOf(std::size_t position) const noexcept {
  if (compact_) return {};
  return {slots_.data() + Begin(position), ends_[position] - Begin(position)};
}

std::span<const algorithm::NeighbourPick> CRecordNeighbours::PicksOf(std::size_t position) const noexcept {
  if (!compact_) return {};
  return {picks_.data() + Begin(position), ends_[position] - Begin(position)};
}

// templ must be the bytes given to Add for this position, because the stored neighbours refer to
// that template's minutiae. A rule outside the three gives false.
bool CRecordNeighbours::Passes(CProbeMatcher& matcher, MatchRule rule, std::size_t position, const std::uint8_t* templ,
                               std::size_t size) const {
  if (compact_) {
    // A record that cannot be matched kept no picks: prepared from its bytes, it fails.
    const CProbeMatcher::Picks picks = PicksOf(position);
    switch (rule) {
      case MatchRule::kVerify: return matcher.Verify(templ, size, picks);
      case MatchRule::kProbeFirst: return matcher.ProbeAgainstCandidate(templ, size, picks);
      case MatchRule::kCandidateFirst: return matcher.CandidateAgainstProbe(templ, size, picks);
    }
    return false;
  }
  const CProbeMatcher::Stored stored = SlotsOf(position);
  switch (rule) {
    case MatchRule::kVerify: return matcher.Verify(templ, size, stored);
    case MatchRule::kProbeFirst: return matcher.ProbeAgainstCandidate(templ, size, stored);
    case MatchRule::kCandidateFirst: return matcher.CandidateAgainstProbe(templ, size, stored);
  }
  return false;
}

// Prefetch has to read the record's end to find its entries, so requesting that end some records
// earlier keeps Prefetch itself from waiting on memory.
void CRecordNeighbours::PrefetchEntry(std::size_t position) const noexcept { __builtin_prefetch(&ends_[position]); }

void CRecordNeighbours::Prefetch(std::size_t position) const noexcept {
  if (compact_) {
    const std::span<const algorithm::NeighbourPick> picks = PicksOf(position);
    PrefetchBytes(picks.data(), picks.size_bytes());
    return;
  }
  const std::span<const algorithm::StoredNeighbours> slots = SlotsOf(position);
  PrefetchBytes(slots.data(), slots.size_bytes());
}

// Counts the entries in the form now held plus 4 bytes for the end; spare capacity of the vectors
// is not included.
std::size_t CRecordNeighbours::BytesOf(std::size_t position) const noexcept {
  const std::size_t entries = compact_ ? PicksOf(position).size_bytes() : SlotsOf(position).size_bytes();
  return entries + sizeof(std::uint32_t);
}

}  // namespace vexa::identify
