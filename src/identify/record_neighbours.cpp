#include "identify/record_neighbours.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vexa::identify {

void CRecordNeighbours::Add(const std::uint8_t* templ, std::size_t size) {
  std::vector<algorithm::StoredNeighbours> stored = CProbeMatcher::StoredFor(templ, size);
  if (!compact_ && expanded_.size() < limit_) {
    expanded_.push_back(std::move(stored));
    return;
  }
  if (!compact_) MakeCompact();
  if (picks_.size() + stored.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  pick_end_.reserve(pick_end_.size() + 1);
  const std::size_t before = picks_.size();
  picks_.resize(before + stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i)
    for (std::int32_t s = 0; s < algorithm::kSectors; ++s) {
      picks_[before + i].Index[s] = stored[i].Slots[s].Index;
      picks_[before + i].Relative[s] = stored[i].Slots[s].RelativeDirection;
    }
  pick_end_.push_back(static_cast<std::uint32_t>(picks_.size()));
}

void CRecordNeighbours::MakeCompact() {
  std::size_t total = 0;
  for (const auto& stored : expanded_) total += stored.size();
  if (total > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  std::vector<algorithm::NeighbourPick> picks(total);
  std::vector<std::uint32_t> ends;
  ends.reserve(std::max(expanded_.size() + 1, limit_ + limit_ / 2));
  std::size_t at = 0;
  for (const auto& stored : expanded_) {
    for (const algorithm::StoredNeighbours& minutia : stored) {
      for (std::int32_t s = 0; s < algorithm::kSectors; ++s) {
        picks[at].Index[s] = minutia.Slots[s].Index;
        picks[at].Relative[s] = minutia.Slots[s].RelativeDirection;
      }
      ++at;
    }
    ends.push_back(static_cast<std::uint32_t>(at));
  }
  picks_ = std::move(picks);
  pick_end_ = std::move(ends);
  expanded_.clear();
  expanded_.shrink_to_fit();
  compact_ = true;
}

void CRecordNeighbours::Truncate(std::size_t count) noexcept {
  if (count >= Count()) return;
  if (!compact_) {
    expanded_.resize(count);
    return;
  }
  pick_end_.resize(count);
  picks_.resize(count == 0 ? 0 : pick_end_.back());
}

void CRecordNeighbours::Retain(const std::vector<bool>& keep) noexcept {
  std::size_t kept = 0;
  if (!compact_) {
    for (std::size_t i = 0; i < expanded_.size(); ++i) {
      if (!keep[i]) continue;
      if (kept != i) expanded_[kept] = std::move(expanded_[i]);
      ++kept;
    }
    expanded_.resize(kept);
    return;
  }
  // Records move only towards the front, so each copy reads picks not yet overwritten.
  std::size_t to = 0;
  std::uint32_t from = 0;
  for (std::size_t i = 0; i < pick_end_.size(); ++i) {
    const std::uint32_t end = pick_end_[i];
    if (keep[i]) {
      std::copy(picks_.begin() + from, picks_.begin() + end, picks_.begin() + static_cast<std::ptrdiff_t>(to));
      to += end - from;
      pick_end_[kept++] = static_cast<std::uint32_t>(to);
    }
    from = end;
  }
  pick_end_.resize(kept);
  picks_.resize(to);
}

void CRecordNeighbours::Clear() noexcept {
  expanded_.clear();
  expanded_.shrink_to_fit();
  picks_.clear();
  picks_.shrink_to_fit();
  pick_end_.clear();
  pick_end_.shrink_to_fit();
  compact_ = false;
}

std::span<const algorithm::StoredNeighbours> CRecordNeighbours::SlotsOf(std::size_t position) const noexcept {
  if (compact_) return {};
  return expanded_[position];
}

std::span<const algorithm::NeighbourPick> CRecordNeighbours::PicksOf(std::size_t position) const noexcept {
  if (!compact_) return {};
  const std::uint32_t begin = position == 0 ? 0 : pick_end_[position - 1];
  return {picks_.data() + begin, pick_end_[position] - begin};
}

bool CRecordNeighbours::Passes(CProbeMatcher& matcher, MatchRule rule, std::size_t position, const std::uint8_t* templ,
                               std::size_t size) const {
  if (compact_) {
    const CProbeMatcher::Picks picks = PicksOf(position);
    // A record that cannot be matched kept no picks: prepared from its bytes, it fails.
    switch (rule) {
      case MatchRule::kVerify: return matcher.Verify(templ, size, picks);
      case MatchRule::kProbeFirst: return matcher.ProbeAgainstCandidate(templ, size, picks);
      case MatchRule::kCandidateFirst: return matcher.CandidateAgainstProbe(templ, size, picks);
    }
    return false;
  }
  const CProbeMatcher::Stored stored = expanded_[position];
  switch (rule) {
    case MatchRule::kVerify: return matcher.Verify(templ, size, stored);
    case MatchRule::kProbeFirst: return matcher.ProbeAgainstCandidate(templ, size, stored);
    case MatchRule::kCandidateFirst: return matcher.CandidateAgainstProbe(templ, size, stored);
  }
  return false;
}

namespace {

constexpr std::size_t kCacheLine = 64;

void PrefetchBytes(const void* data, std::size_t size) noexcept {
  const auto* p = static_cast<const char*>(data);
  for (std::size_t at = 0; at < size; at += kCacheLine) __builtin_prefetch(p + at);
}

}  // namespace

void CRecordNeighbours::PrefetchEntry(std::size_t position) const noexcept {
  if (compact_) {
    __builtin_prefetch(&pick_end_[position]);
    return;
  }
  __builtin_prefetch(&expanded_[position]);
}

void CRecordNeighbours::Prefetch(std::size_t position) const noexcept {
  if (compact_) {
    const std::span<const algorithm::NeighbourPick> picks = PicksOf(position);
    PrefetchBytes(picks.data(), picks.size_bytes());
    return;
  }
  const std::vector<algorithm::StoredNeighbours>& stored = expanded_[position];
  PrefetchBytes(stored.data(), stored.size() * sizeof(algorithm::StoredNeighbours));
}

std::size_t CRecordNeighbours::BytesOf(std::size_t position) const noexcept {
  if (compact_) return PicksOf(position).size_bytes() + sizeof(std::uint32_t);
  return expanded_[position].size() * sizeof(algorithm::StoredNeighbours) +
         sizeof(std::vector<algorithm::StoredNeighbours>);
}

}  // namespace vexa::identify
