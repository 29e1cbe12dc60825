// One probe template matched against many candidates. The matcher's set-up of a
// template (unpacking and neighbour structure) is a pure function of its bytes, so the
// probe is set up once for a whole search and each candidate once for both orders of a
// match. The decisions are those of CFeatureMatcher::Verify, IdentifyPass1 and
// IdentifyPass2 at the same level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "algorithm/feature_matcher.h"

namespace vexa::identify {

class CProbeMatcher {
 public:
  CProbeMatcher(const algorithm::CFeatureMatcher& matcher, const std::uint8_t* probe, std::size_t probeSize,
                std::uint32_t level);
  ~CProbeMatcher();
  CProbeMatcher(const CProbeMatcher&) = delete;
  CProbeMatcher& operator=(const CProbeMatcher&) = delete;

  // The probe against the candidate and, only when that does not pass, the candidate
  // against the probe.
  bool Verify(const std::uint8_t* candidate, std::size_t size);
  // Identification pass 1 (the probe against the candidate) and pass 2 (the reverse).
  bool ProbeAgainstCandidate(const std::uint8_t* candidate, std::size_t size);
  bool CandidateAgainstProbe(const std::uint8_t* candidate, std::size_t size);

 private:
  struct Workspace;
  bool PrepareCandidate(const std::uint8_t* candidate, std::size_t size);
  bool Passes(bool probeFirst);

  const algorithm::CFeatureMatcher& matcher_;
  std::uint32_t level_;
  bool usable_ = false;  // the probe could be set up and the level can be reached
  std::unique_ptr<Workspace> work_;
};

}  // namespace vexa::identify
