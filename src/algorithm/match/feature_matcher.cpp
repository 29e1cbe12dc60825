/*
 * Turns the matcher's score for two templates into a match code by comparing it with a per-level
 * threshold held in the object. Both verification entries run one routine that tries the pair in
 * one order and then, if needed, in the other. Both identification passes share a helper and
 * differ only in the matcher function they hand to it. A score is judged only after the matcher
 * has returned kMatchOk.
 */
#include "algorithm/match/feature_matcher.h"

#include "algorithm/match/matcher.h"

namespace vexa::algorithm {

CFeatureMatcher::CFeatureMatcher() noexcept : SecurityLevelThresholds(kSecurityLevelThresholds) {}

bool CFeatureMatcher::IsMatchAtLevel(std::int32_t score, std::uint32_t level) const noexcept {
  // The level test comes first so that the short circuit keeps level 10 from indexing past the ten
  // thresholds. At level 4 the threshold is 750: 750 fails, 751 passes.
  return level <= kMaxSecurityLevel && score > SecurityLevelThresholds[level];
}

std::uint32_t CFeatureMatcher::Verify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                      std::size_t bSize, std::uint32_t level) const noexcept {
  return VerifySymmetric(a, aSize, b, bSize, level);
}

std::uint32_t CFeatureMatcher::VerifySymmetric(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                               std::size_t bSize, std::uint32_t level) const noexcept {
  if (level > kMaxSecurityLevel) return kMatchRejected;
  std::int32_t score = 0;
  std::int32_t matched = 0;
  std::uint32_t r = MatchTemplatePair(a, aSize, b, bSize, &score, &matched);
  if (r == kMatchOk && IsMatchAtLevel(score, level)) return kMatchOk;
  // A rejection or a score too low for the level falls through to the second order; any other code
  // ends the call here.
  if (r != kMatchOk && r != kMatchRejected) return r;
  // The two directions are judged separately, not summed: at level 4, 700 one way and 760 the
  // other is a match.
  r = MatchTemplatePair(b, bSize, a, aSize, &score, &matched);
  if (r != kMatchOk) return r;
  return IsMatchAtLevel(score, level) ? kMatchOk : kMatchRejected;
}

// Scores one order only, unlike VerifySymmetric; the other order takes a call to the other pass.
std::uint32_t CFeatureMatcher::Identify(IdentifyEntry entry, const std::uint8_t* probe, std::size_t probeSize,
                                        const std::uint8_t* candidate, std::size_t candidateSize, std::uint32_t level,
                                        std::uint32_t first) const noexcept {
  // The matcher is not called for such a level, so it does not see `first` either.
  if (level > kMaxSecurityLevel) return kMatchRejected;
  std::int32_t score = 0;
  std::int32_t matched = 0;
  const std::uint32_t r = entry(probe, probeSize, candidate, candidateSize, &score, &matched, first);
  if (r != kMatchOk) return r;
  return IsMatchAtLevel(score, level) ? kMatchOk : kMatchRejected;
}

std::uint32_t CFeatureMatcher::IdentifyPass1(const std::uint8_t* probe, std::size_t probeSize,
                                             const std::uint8_t* candidate, std::size_t candidateSize,
                                             std::uint32_t level, std::uint32_t first) const noexcept {
  return Identify(MatchForIdentify, probe, probeSize, candidate, candidateSize, level, first);
}

std::uint32_t CFeatureMatcher::IdentifyPass2(const std::uint8_t* probe, std::size_t probeSize,
                                             const std::uint8_t* candidate, std::size_t candidateSize,
                                             std::uint32_t level, std::uint32_t first) const noexcept {
  return Identify(MatchForIdentifySwapped, probe, probeSize, candidate, candidateSize, level, first);
}

std::uint32_t CFeatureMatcher::GetMatchScore(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                             std::size_t bSize, std::int32_t* score,
                                             std::int32_t* matched) const noexcept {
  return MatchTemplatePair(a, aSize, b, bSize, score, matched);
}

std::uint32_t CFeatureMatcher::CheckNearDuplicate(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                                  std::size_t bSize) const noexcept {
  return NearDuplicateTest(a, aSize, b, bSize);
}

std::uint32_t CFeatureMatcher::VerifyLP(std::int32_t, std::int32_t, const std::uint8_t*, const std::uint8_t*,
                                        std::uint32_t) const noexcept {
  return kMatchRejected;
}

std::int32_t CFeatureMatcher::ConvertLPTemplate(std::uint8_t*, std::uint32_t*) const noexcept { return -1; }

}  // namespace vexa::algorithm
