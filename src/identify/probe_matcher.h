// One probe template matched against many candidates. The matcher's set-up of a
// template (unpacking and neighbour structure) is a pure function of its bytes, so the
// probe is set up once for a whole search and each candidate once for both orders of a
// match. The decisions are those of CFeatureMatcher::Verify, IdentifyPass1 and
// IdentifyPass2 at the same level.
//
// A search on several threads sets the probe up once (CPreparedProbe, read-only from
// then on) and gives each thread a CProbeMatcher of its own over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher_setup.h"

namespace vexa::identify {

// The probe of one search, set up for the matcher once; never changed afterwards, so
// any number of threads may match against it at once.
class CPreparedProbe {
 public:
  CPreparedProbe(const algorithm::CFeatureMatcher& matcher, const std::uint8_t* probe, std::size_t probeSize,
                 std::uint32_t level);
  ~CPreparedProbe();
  CPreparedProbe(const CPreparedProbe&) = delete;
  CPreparedProbe& operator=(const CPreparedProbe&) = delete;

 private:
  friend class CProbeMatcher;
  const algorithm::CFeatureMatcher& matcher_;
  std::uint32_t level_;
  bool usable_ = false;  // the probe could be set up and the level can be reached
  std::unique_ptr<algorithm::PreparedTemplate> probe_;
};

class CProbeMatcher {
 public:
  // A matcher with a probe of its own.
  CProbeMatcher(const algorithm::CFeatureMatcher& matcher, const std::uint8_t* probe, std::size_t probeSize,
                std::uint32_t level);
  // A matcher over a probe shared with others (which must outlive it).
  explicit CProbeMatcher(const CPreparedProbe& probe);
  ~CProbeMatcher();
  CProbeMatcher(const CProbeMatcher&) = delete;
  CProbeMatcher& operator=(const CProbeMatcher&) = delete;

  // The neighbour picks of a stored candidate (NeighbourPicksOf its earlier
  // preparation) spare the neighbour search; without them the candidate is prepared
  // from its bytes alone. Either way the decision is the same.
  using Picks = std::span<const algorithm::NeighbourPick>;

  // The probe against the candidate and, only when that does not pass, the candidate
  // against the probe.
  bool Verify(const std::uint8_t* candidate, std::size_t size, Picks picks = {});
  // Identification pass 1 (the probe against the candidate) and pass 2 (the reverse).
  bool ProbeAgainstCandidate(const std::uint8_t* candidate, std::size_t size, Picks picks = {});
  bool CandidateAgainstProbe(const std::uint8_t* candidate, std::size_t size, Picks picks = {});

  // The picks to keep with a stored template; empty when it cannot be matched.
  static std::vector<algorithm::NeighbourPick> PicksFor(const std::uint8_t* templ, std::size_t size);

  // The same decisions for a candidate prepared from its stored slots
  // (StoredNeighboursOf its earlier preparation), which spare all of its set-up but the
  // unpacking; without them (empty) the candidate is prepared from its bytes alone.
  using Stored = std::span<const algorithm::StoredNeighbours>;
  bool Verify(const std::uint8_t* candidate, std::size_t size, Stored stored);
  bool ProbeAgainstCandidate(const std::uint8_t* candidate, std::size_t size, Stored stored);
  bool CandidateAgainstProbe(const std::uint8_t* candidate, std::size_t size, Stored stored);

  // The stored slots to keep with a stored template; empty when it cannot be matched.
  static std::vector<algorithm::StoredNeighbours> StoredFor(const std::uint8_t* templ, std::size_t size);

 private:
  struct Workspace;
  bool PrepareCandidate(const std::uint8_t* candidate, std::size_t size, Picks picks);
  bool PrepareCandidate(const std::uint8_t* candidate, std::size_t size, Stored stored);
  bool Passes(bool probeFirst);

  std::unique_ptr<CPreparedProbe> own_;  // the probe, when not shared
  const CPreparedProbe& probe_;
  std::unique_ptr<Workspace> work_;
};

}  // namespace vexa::identify
