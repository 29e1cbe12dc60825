// The match entries: a 1:1 match of two templates, the two identification variants and
// the near-copy test, with the driver that runs the matching stages in their order.
//
// Result codes: 0 score computed; 1 the matcher's table self-test failed; 5 the
// template in the first role (A) is unusable; 6 the one in the second role (B) is;
// 104 a stage rejected the pair; 107 near copies (near-copy test only). On any code but
// 0 the score and the matched count are 0.
//
// A template is unusable when it has fewer than 8 minutiae, is in the 62-minutia
// layout, holds more minutiae than its buffer or the matcher's 128, or has a zero half
// extent. Every template is passed with the length of its buffer.
//
// Every call works on storage of its own (one reusable workspace per thread), so any
// number of matches may run at the same time; the shared tables are read-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "algorithm/match/matcher_candidates.h"
#include "algorithm/match/matcher_records.h"

namespace vexa::algorithm {

inline constexpr std::uint32_t kMatchOk = 0;
inline constexpr std::uint32_t kMatchSelfTestFailed = 1;
inline constexpr std::uint32_t kMatchFirstUnusable = 5;
inline constexpr std::uint32_t kMatchSecondUnusable = 6;
inline constexpr std::uint32_t kMatchRejected = 104;
inline constexpr std::uint32_t kMatchNearCopies = 107;

inline constexpr std::int32_t kDetailEntries = 120;

// Optional output of the 1:1 driver: per template its first (at most 120) minutiae in
// template order, in its own image coordinates; Type has 2 added when it is matched.
struct MatchDetailSide {
  std::int32_t Count = 0;
  std::int32_t Direction[kDetailEntries] = {};
  std::int32_t Type[kDetailEntries] = {};
  std::int32_t X[kDetailEntries] = {};  // x + half width
  std::int32_t Y[kDetailEntries] = {};  // y + half height
};
struct MatchDetail {
  MatchDetailSide First;
  MatchDetailSide Second;
};

// The per-match working storage besides the two prepared templates (about 36 KB):
// allocate one per thread and reuse it.
struct MatchScratch {
  CandidateSet Sets[kMaxMatchMinutiae];
  AnchorPair Anchor;
  AnchorPenalty Penalty;
};

// Runs the stages on two prepared templates (A owns the candidate sets). Both must have
// been prepared successfully (a count of at least 8); otherwise 5 or 6.
std::uint32_t MatchPrepared(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                            std::int32_t* score, std::int32_t* matched, MatchDetail* detail = nullptr) noexcept;

// MatchPrepared for a caller that may need only a decision.
//
// A caller that only asks whether the score exceeds `needed` (0 or more) may let the
// match stop once it proves it cannot: when fewer than four minutiae of A have
// candidates after the candidate stage or after the conflict resolution, none can keep
// the three agreeing matched neighbours the local rescoring asks, nothing is left to
// propagate from, and the score is 0. The result is then 104 with a score of 0. With
// `needed` below 0 every stage runs.
//
// `reverse`, when given, carries the candidate stage's pre-test from one order of the
// two templates to the other (see ReversePretest); the caller resets it whenever either
// template is prepared again.
std::uint32_t MatchPreparedForDecision(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                                       std::int32_t* score, std::int32_t* matched, std::int32_t needed = -1,
                                       ReversePretest* reverse = nullptr) noexcept;

std::uint32_t MatchTemplatesVerify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                   std::int32_t* score, std::int32_t* matched, MatchDetail* detail) noexcept;

// mode 2: A = a (probe), B = b (candidate); mode 3: A = b, B = a. `first` = 1 runs the
// once-only set-up (it also runs when it has not succeeded yet).
std::uint32_t MatchTemplatesIdentify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                     std::int32_t* score, std::int32_t* matched, std::uint32_t first,
                                     std::int32_t mode) noexcept;

std::uint32_t MatchTemplatePair(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                std::int32_t* score, std::int32_t* matched) noexcept;
std::uint32_t MatchForIdentify(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                               std::size_t candidateSize, std::int32_t* score, std::int32_t* matched,
                               std::uint32_t first) noexcept;
std::uint32_t MatchForIdentifySwapped(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                                      std::size_t candidateSize, std::int32_t* score, std::int32_t* matched,
                                      std::uint32_t first) noexcept;

// 107 when the two templates are near copies of each other (their i-th minutiae lie
// within a few pixels, weighted over the matched count), else 0.
std::uint32_t NearDuplicateTest(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                std::size_t bSize) noexcept;
std::uint32_t NearDuplicateCheck(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                 std::size_t bSize) noexcept;

// The near-copy decision on a filled detail and matched count.
std::uint32_t NearDuplicateFromDetail(const MatchDetail& detail, std::int32_t matched) noexcept;

}  // namespace vexa::algorithm
