/*
 * Runs a full match of two templates, from raw bytes to a score, a matched count and a result
 * code, and builds the near-copy test on top of it. The byte-level entries clear the outputs,
 * prepare both templates in the calling thread's workspace and hand them to the stage driver;
 * callers with prepared templates of their own enter at that driver directly. The first template
 * owns the candidate sets, which the stages fill, thin out and score strictly in order. The
 * near-copy test runs an ordinary match and then judges the positions written to its detail.
 */
#include "algorithm/match/matcher.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "algorithm/match/matcher_candidates.h"
#include "algorithm/match/matcher_consolidation.h"
#include "algorithm/match/matcher_score.h"
#include "algorithm/match/matcher_setup.h"
#include "algorithm/match/matcher_tables.h"

namespace vexa::algorithm {
namespace {

// Overwritten by the next match on the same thread, so no pointer into it may be kept across
// calls.
struct MatchWorkspace {
  PreparedTemplate A;
  PreparedTemplate B;
  MatchScratch Scratch;
  MatchDetail Detail;
};

// One workspace per thread, made on the thread's first match and reused afterwards.
MatchWorkspace* ThreadWorkspace() noexcept {
  thread_local std::unique_ptr<MatchWorkspace> workspace;
  // A failed allocation leaves the pointer null, so the caller gets nullptr and the thread's next
  // match tries again.
  if (!workspace) workspace.reset(new (std::nothrow) MatchWorkspace);
  return workspace.get();
}

void FillDetailSide(const PreparedTemplate& t, MatchDetailSide& side) noexcept {
  // A prepared template may hold more minutiae than a side has room for: 128 give a Count of 120,
  // and the rest are dropped.
  side.Count = std::min<std::int32_t>(t.Count(), kDetailEntries);
  for (std::int32_t i = 0; i < side.Count; ++i) {
    const MinutiaWorkRecord& r = t.Records[i];
    side.Direction[i] = r.Direction;
    side.Type[i] = r.Type;
    // Record coordinates are relative to the image centre: with a half width of 128, an X of -20
    // becomes 108.
    side.X[i] = r.X + t.Header.HalfWidth;
    side.Y[i] = r.Y + t.Header.HalfHeight;
  }
}

// A is prepared first, so when both templates are unusable the code names the first. A failed
// self-test is reported as such whichever side met it. May throw std::bad_alloc, which RunMatch
// catches.
std::uint32_t PrepareBoth(MatchWorkspace& ws, const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                          std::size_t bSize) {
  const std::int32_t codeA = PrepareMatchTemplate(a, aSize, ws.A);
  if (codeA == kUnpackSelfTestFailed) return kMatchSelfTestFailed;
  if (codeA != kUnpackOk) return kMatchFirstUnusable;
  const std::int32_t codeB = PrepareMatchTemplate(b, bSize, ws.B);
  if (codeB == kUnpackSelfTestFailed) return kMatchSelfTestFailed;
  if (codeB != kUnpackOk) return kMatchSecondUnusable;
  return kMatchOk;
}

// The local rescoring keeps a minutia only with three agreeing matched neighbours.
constexpr std::int32_t kMinRescoredMinutiae = 4;

// Declared here because MatchPrepared, outside this unnamed namespace, calls it before its
// definition. The default for `reverse` is given only here.
std::uint32_t RunStages(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                        std::int32_t* score, std::int32_t* matched, MatchDetail* detail, std::int32_t needed,
                        ReversePretest* reverse = nullptr) noexcept;

// The early returns leave score and matched unwritten, so callers clear them first.
std::uint32_t RunMatch(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                       std::int32_t* score, std::int32_t* matched, MatchDetail* detail) noexcept {
  MatchWorkspace* ws = ThreadWorkspace();
  if (ws == nullptr) return kMatchRejected;
  // The function is noexcept, so an allocation failure that escaped would end the program.
  try {
    const std::uint32_t code = PrepareBoth(*ws, a, aSize, b, bSize);
    if (code != kMatchOk) return code;
  } catch (const std::bad_alloc&) {
    return kMatchRejected;  // no room for an x index this wide
  }
  return MatchPrepared(ws->A, ws->B, ws->Scratch, score, matched, detail);
}

}  // namespace

std::uint32_t MatchPrepared(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                            std::int32_t* score, std::int32_t* matched, MatchDetail* detail) noexcept {
  // A negative `needed` turns off the early stops, so the detail and score come from a full run.
  return RunStages(a, b, scratch, score, matched, detail, -1);
}

// Only the sign of `needed` is used: 0 and 500 stop at the same places. A match that completes
// returns its real score, and the caller makes the comparison.
std::uint32_t MatchPreparedForDecision(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                                       std::int32_t* score, std::int32_t* matched, std::int32_t needed,
                                       ReversePretest* reverse) noexcept {
  return RunStages(a, b, scratch, score, matched, nullptr, needed, reverse);
}

namespace {

std::uint32_t RunStages(const PreparedTemplate& a, const PreparedTemplate& b, MatchScratch& scratch,
                        std::int32_t* score, std::int32_t* matched, MatchDetail* detail, std::int32_t needed,
                        ReversePretest* reverse) noexcept {
  std::int32_t ignoredScore = 0;
  std::int32_t ignoredMatched = 0;
  // Null outputs are pointed at locals so that the stages below can write without testing.
  if (score == nullptr) score = &ignoredScore;
  if (matched == nullptr) matched = &ignoredMatched;
  *score = 0;
  *matched = 0;
  // Must come before MatchParams is read, since a caller with prepared templates may arrive here
  // first.
  if (InitMatcher() != 0) return kMatchSelfTestFailed;
  if (a.Count() < kMinMatchMinutiae) return kMatchFirstUnusable;
  if (b.Count() < kMinMatchMinutiae) return kMatchSecondUnusable;

  const MatcherParameters& params = MatchParams();
  const std::int32_t nA = a.Count();
  const std::int32_t nB = b.Count();
  CandidateSet* sets = scratch.Sets;
  // The scratch is reused, so counts and states of the previous match must go. Only the first nA
  // sets are reset, and the later stages are given nA as their limit.
  for (std::int32_t i = 0; i < nA; ++i) {
    sets[i].Count = 0;
    sets[i].Confirmations = 0;
    sets[i].State = kPropagationNone;
  }
  // Reset even when the anchor is off, because the penalty is passed to the scoring either way.
  scratch.Anchor = AnchorPair{};
  scratch.Penalty = AnchorPenalty{};

  // Asked only for a decision, the match may stop wherever fewer than four minutiae of
  // A are left with candidates: the local rescoring would keep none, so the score is 0.
  const bool mayStop = needed >= 0 && params.UseLocalRescoring;
  // True with three non-empty sets, false with four.
  auto tooFewLeft = [&] {
    std::int32_t withCandidates = 0;
    for (std::int32_t i = 0; i < nA; ++i) withCandidates += sets[i].Count > 0 ? 1 : 0;
    return withCandidates < kMinRescoredMinutiae;
  };
  FindCandidatePairs(a, b, sets, reverse);
  if (mayStop && tooFewLeft()) return kMatchRejected;
  if (params.UseAnchor) {
    auto source = [&](const PreparedTemplate& t) {
      PairViewSource s{t.Records, t.Count()};
      if (!t.PairViews.empty()) s.Matrix = t.PairViews.data();
      return s;
    };
    // Without an anchor the pair is rejected; the outputs still hold the zeros written at the
    // start.
    if (!SelectAnchorPair(source(a), source(b), sets, &scratch.Anchor)) return kMatchRejected;
  }
  // The anchor filter, the sorting and the conflict resolution in one walk.
  SettleSteps steps;
  if (params.UseAnchor) {
    steps.Anchor = &scratch.Anchor;
    steps.Penalty = &scratch.Penalty;
    if (!a.PairViews.empty()) steps.ViewsA = a.PairViews.data();
    if (!b.PairViews.empty()) steps.ViewsB = b.PairViews.data();
    steps.CountB = nB;
  }
  steps.Sort = params.UseSorting != 0;
  steps.MinScore = params.MinCandidateScore;
  steps.ResolveConflicts = params.UseConflictResolution != 0;
  // Returns a count that is held against the same limit of four as after the candidate stage.
  const std::int32_t left = SettleCandidates(a.Records, sets, nA, b.Records, steps);
  if (mayStop && left < kMinRescoredMinutiae) return kMatchRejected;
  if (params.UseLocalRescoring) KeepBestCandidates(nA, sets, a.Records, b.Records);
  if (params.UsePropagation) PropagateMatches(a.Records, sets, b.Records, nA, nB);
  // Runs after propagation, which may change the sets, and before the scoring and the detail,
  // which read what is left.
  ResolveOneToOne(sets, params.MinFinalScore, nA);

  const MatchScore result = ComputeMatchScore(a.Records, nA, sets, scratch.Penalty);
  *score = result.Score;
  *matched = result.Matched;

  // Both sides are filled before the marking, because filling overwrites Type. A matched minutia
  // of type 1 then reads 3.
  if (detail != nullptr) {
    FillDetailSide(a, detail->First);
    FillDetailSide(b, detail->Second);
    for (std::int32_t i = 0; i < nA && i < kDetailEntries; ++i) {
      if (sets[i].Count < 1) continue;
      const std::int32_t j = sets[i].Pairs[0].OtherIndex;
      // A partner past the 120 entries has no place in the detail, so neither side of that pair is
      // marked.
      if (j >= kDetailEntries) continue;
      detail->First.Type[i] += 2;
      detail->Second.Type[j] += 2;
    }
  }
  return kMatchOk;
}

}  // namespace

std::uint32_t MatchTemplatesVerify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                   std::int32_t* score, std::int32_t* matched, MatchDetail* detail) noexcept {
  // Cleared before any early return, since unusable templates never reach the stage driver.
  if (score != nullptr) *score = 0;
  if (matched != nullptr) *matched = 0;
  if (InitMatcher() != 0) return kMatchSelfTestFailed;
  return RunMatch(a, aSize, b, bSize, score, matched, detail);
}

std::uint32_t MatchTemplatesIdentify(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                     std::int32_t* score, std::int32_t* matched, std::uint32_t first,
                                     std::int32_t mode) noexcept {
  if (score != nullptr) *score = 0;
  if (matched != nullptr) *matched = 0;
  // `first` = 1 forces the set-up call; otherwise it is made only while the matcher is not
  // initialised.
  if ((first == 1 || !MatcherInitialised()) && InitMatcher() != 0) return kMatchSelfTestFailed;
  // The roles swap, so code 5 now refers to b and 6 to a. Any mode other than 3 keeps the given
  // order.
  if (mode == 3) return RunMatch(b, bSize, a, aSize, score, matched, nullptr);
  return RunMatch(a, aSize, b, bSize, score, matched, nullptr);
}

std::uint32_t MatchTemplatePair(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize,
                                std::int32_t* score, std::int32_t* matched) noexcept {
  return MatchTemplatesVerify(a, aSize, b, bSize, score, matched, nullptr);
}

std::uint32_t MatchForIdentify(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                               std::size_t candidateSize, std::int32_t* score, std::int32_t* matched,
                               std::uint32_t first) noexcept {
  return MatchTemplatesIdentify(probe, probeSize, candidate, candidateSize, score, matched, first, 2);
}

std::uint32_t MatchForIdentifySwapped(const std::uint8_t* probe, std::size_t probeSize, const std::uint8_t* candidate,
                                      std::size_t candidateSize, std::int32_t* score, std::int32_t* matched,
                                      std::uint32_t first) noexcept {
  return MatchTemplatesIdentify(probe, probeSize, candidate, candidateSize, score, matched, first, 3);
}

// Compares the i-th minutiae of both sides by position in the template, not the pairs the match
// found.
std::uint32_t NearDuplicateFromDetail(const MatchDetail& detail, std::int32_t matched) noexcept {
  if (matched <= 0) return 0;
  // Each minutia's share of about 1000, rounded down: 12 matched give 83, so perfect agreement
  // sums to 996.
  const std::int32_t q = 1000 / matched;
  const MatcherTables& t = MatchTables();
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < matched && i < detail.First.Count && i < detail.Second.Count; ++i) {
    const std::int32_t dx = std::abs(detail.First.X[i] - detail.Second.X[i]);
    const std::int32_t dy = std::abs(detail.First.Y[i] - detail.Second.Y[i]);
    // Keeps both table indexes within 0 to 6.
    if (dx >= 7 || dy >= 7) continue;
    const std::int32_t d = t.Hypot[dx][dy];
    // The share falls linearly with distance. With q = 83, d = 1 adds 71 and d = 2 adds 59; twelve
    // of them sum to 852, which passes the limit of 750, or 708, which does not.
    if (d < 7) sum += ((7 - d) * q) / 7;
  }
  return sum > 750 ? kMatchNearCopies : 0;
}

std::uint32_t NearDuplicateTest(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                std::size_t bSize) noexcept {
  // With no workspace the answer is 0, the same as for templates that are not near copies.
  MatchWorkspace* ws = ThreadWorkspace();
  if (ws == nullptr) return 0;
  std::int32_t score = 0;
  std::int32_t matched = 0;
  // Removes the previous call's entries. The match below uses this same workspace but writes
  // Detail only through the pointer it is given.
  ws->Detail = MatchDetail{};
  // The code is not used: an incomplete match leaves the matched count at 0.
  MatchTemplatesVerify(a, aSize, b, bSize, &score, &matched, &ws->Detail);
  return NearDuplicateFromDetail(ws->Detail, matched);
}

std::uint32_t NearDuplicateCheck(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                 std::size_t bSize) noexcept {
  return NearDuplicateTest(a, aSize, b, bSize);
}

}  // namespace vexa::algorithm
