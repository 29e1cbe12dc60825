// CFeatureMatcher: the road from the FIR engine and the identification database into
// the minutiae matcher. It turns the matcher's score into a decision by the threshold of
// a security level, verifies in both directions and forwards the identification passes
// and the near-copy check.
//
// Result codes: 0 match (or score computed); 104 no match at the level, also when a
// matcher stage rejected the pair; 107 near copies; the matcher's 1 (table self-test
// failed), 5 (first template unusable) and 6 (second template unusable) pass through.
// Levels run 1 (lowest) to 9 (highest); a level above 9 never matches.
//
// The object is read-only after construction and takes no lock: any number of threads
// may use one object at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::uint32_t kMaxSecurityLevel = 9;
inline constexpr std::array<std::int32_t, kMaxSecurityLevel + 1> kSecurityLevelThresholds = {
    258, 343, 435, 544, 750, 1015, 1240, 1442, 1666, 1908};

class CFeatureMatcher {
 public:
  CFeatureMatcher() noexcept;

  // A score is a match at a level when it is strictly greater than the level's threshold.
  bool IsMatchAtLevel(std::int32_t score, std::uint32_t level) const noexcept;
  // The threshold of a level; levels above 9 have none that any score passes.
  std::int32_t Threshold(std::uint32_t level) const noexcept {
    return level <= kMaxSecurityLevel ? SecurityLevelThresholds[level] : INT32_MAX;
  }

  std::uint32_t Verify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                       std::uint32_t level) const noexcept;
  // a against b, and only when that is no match, b against a.
  std::uint32_t VerifySymmetric(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                std::uint32_t level) const noexcept;

  // The probe against the candidate (pass 1) or the candidate against the probe
  // (pass 2). `first` is 1 for the first candidate of a pass.
  std::uint32_t IdentifyPass1(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                              std::size_t candidateSize, std::uint32_t level, std::uint32_t first) const noexcept;
  std::uint32_t IdentifyPass2(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                              std::size_t candidateSize, std::uint32_t level, std::uint32_t first) const noexcept;

  // The matcher's score without a threshold.
  std::uint32_t GetMatchScore(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                              std::int32_t* score, std::int32_t* matched) const noexcept;
  // 107 near copies, else 0.
  std::uint32_t CheckNearDuplicate(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                   std::size_t bSize) const noexcept;

  // The LP path computes no score and produces no template: 104 and -1, writing nothing.
  std::uint32_t VerifyLP(std::int32_t width, std::int32_t height, const std::uint8_t* image, const std::uint8_t* stored,
                         std::uint32_t level) const noexcept;
  std::int32_t ConvertLPTemplate(std::uint8_t* templ, std::uint32_t* length) const noexcept;

 private:
  using IdentifyEntry = std::uint32_t (*)(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                                          std::int32_t*, std::int32_t*, std::uint32_t) noexcept;
  std::uint32_t Identify(IdentifyEntry entry, const std::uint8_t* probe, std::size_t probeSize,
                         const std::uint8_t* candidate, std::size_t candidateSize, std::uint32_t level,
                         std::uint32_t first) const noexcept;

  std::array<std::int32_t, kMaxSecurityLevel + 1> SecurityLevelThresholds;
};

}  // namespace vexa::algorithm
