/*
 * Prepares a probe template once and then decides, candidate by candidate, whether the two match
 * at the probe's level. CPreparedProbe holds the read-only side; CProbeMatcher pairs it, owned or
 * borrowed, with a private workspace. Each decision first prepares the candidate into that
 * workspace and then calls Passes, which scores whatever candidate was prepared last. A template
 * that cannot be prepared yields a non-match rather than an error. As every decision overwrites
 * the workspace, one CProbeMatcher must not be used by two threads at once.
 */
#include "identify/probe_matcher.h"

#include <new>

#include "algorithm/match/matcher.h"
#include "algorithm/match/matcher_pretest.h"
#include "algorithm/match/matcher_setup.h"

namespace vexa::identify {

// The mutable state of one matcher, allocated once and reused for each candidate, so a long search
// does not allocate a fresh workspace per record.
struct CProbeMatcher::Workspace {
  algorithm::PreparedTemplate Candidate;
  algorithm::MatchScratch Scratch;
  // The second order's pre-test, made during the first order's (reset with each candidate).
  algorithm::ReversePretest Reverse;
};

namespace {

// Sets up a template for matching; false means it cannot be used. Empty picks select the full
// preparation. A template that unpacks well but has fewer than kMinMatchMinutiae minutiae is
// refused too, so callers need no count check of their own.
bool Prepare(const std::uint8_t* templ, std::size_t size, algorithm::PreparedTemplate& out,
             CProbeMatcher::Picks picks = {}) noexcept {
  try {
    const std::int32_t code =
        picks.empty() ? algorithm::PrepareMatchTemplate(templ, size, out)
                      : algorithm::PrepareMatchTemplateWithPicks(templ, size, picks.data(), picks.size(), out);
    return code == algorithm::kUnpackOk && out.Count() >= algorithm::kMinMatchMinutiae;
  } catch (const std::bad_alloc&) {
    return false;  // no room for the x index of a template this wide
  }
}

// Same outcome as Prepare, but takes the neighbour structure from stored slots. Empty slots fall
// back to the template's bytes, which is also the path of a record for which StoredFor returned
// nothing.
bool PrepareStored(const std::uint8_t* templ, std::size_t size, algorithm::PreparedTemplate& out,
                   CProbeMatcher::Stored stored) noexcept {
  if (stored.empty()) return Prepare(templ, size, out);
  try {
    const std::int32_t code = algorithm::PrepareMatchTemplateFromStored(templ, size, stored.data(), stored.size(), out);
    return code == algorithm::kUnpackOk && out.Count() >= algorithm::kMinMatchMinutiae;
  } catch (const std::bad_alloc&) {
    return false;  // no room for the x index of a template this wide
  }
}

}  // namespace

CPreparedProbe::CPreparedProbe(const algorithm::CFeatureMatcher& matcher, const std::uint8_t* probe,
                               std::size_t probeSize, std::uint32_t level)
    : matcher_(matcher), level_(level), probe_(std::make_unique<algorithm::PreparedTemplate>()) {
  // The level is tested first, so one above kMaxSecurityLevel skips the preparation. With usable_
  // false, PrepareCandidate fails for every candidate and Passes is not reached.
  usable_ = level <= algorithm::kMaxSecurityLevel && Prepare(probe, probeSize, *probe_);
  // The probe meets every candidate: the views of all its pairs and its pre-test tables
  // are worth computing once.
  if (usable_) {
    // Both tables only save time, so each has its own handler: running out of memory for one
    // neither makes the probe unusable nor prevents the other from being built.
    try {
      algorithm::BuildPairViews(*probe_);
    } catch (const std::bad_alloc&) {
      probe_->PairViews.clear();  // the stages then compute the views as they go
    }
    try {
      algorithm::BuildPretestTables(*probe_);
    } catch (const std::bad_alloc&) {
      probe_->Pretest.Stride = 0;  // the pre-test then compares the columns
    }
  }
}

CPreparedProbe::~CPreparedProbe() = default;

// own_ is declared before probe_ and is therefore initialised first; swapping the two members
// would bind the reference through an empty pointer.
CProbeMatcher::CProbeMatcher(const algorithm::CFeatureMatcher& matcher, const std::uint8_t* probe,
                             std::size_t probeSize, std::uint32_t level)
    : own_(std::make_unique<CPreparedProbe>(matcher, probe, probeSize, level)),
      probe_(*own_),
      work_(std::make_unique<Workspace>()) {}

CProbeMatcher::CProbeMatcher(const CPreparedProbe& probe) : probe_(probe), work_(std::make_unique<Workspace>()) {}

CProbeMatcher::~CProbeMatcher() = default;

bool CProbeMatcher::PrepareCandidate(const std::uint8_t* candidate, std::size_t size, Picks picks) {
  // Clears what the previous candidate left for the second order, even when the preparation below
  // then fails.
  work_->Reverse.Reset();
  return probe_.usable_ && Prepare(candidate, size, work_->Candidate, picks);
}

// Needs no probe, so it can run when a template is stored. The template is prepared on the heap;
// failing to allocate that object throws, whereas running out of memory inside Prepare gives an
// empty result.
std::vector<algorithm::NeighbourPick> CProbeMatcher::PicksFor(const std::uint8_t* templ, std::size_t size) {
  auto prepared = std::make_unique<algorithm::PreparedTemplate>();
  if (!Prepare(templ, size, *prepared)) return {};
  return algorithm::NeighbourPicksOf(*prepared);
}

bool CProbeMatcher::PrepareCandidate(const std::uint8_t* candidate, std::size_t size, Stored stored) {
  work_->Reverse.Reset();
  return probe_.usable_ && PrepareStored(candidate, size, work_->Candidate, stored);
}

std::vector<algorithm::StoredNeighbours> CProbeMatcher::StoredFor(const std::uint8_t* templ, std::size_t size) {
  auto prepared = std::make_unique<algorithm::PreparedTemplate>();
  if (!Prepare(templ, size, *prepared)) return {};
  return algorithm::StoredNeighboursOf(*prepared);
}

// Scores the prepared candidate against the probe in one order; the order matters because the two
// can decide differently. The threshold is handed to the matcher, but the answer still comes from
// IsMatchAtLevel on the score, and any code other than kMatchOk counts as no match.
// PrepareCandidate must have succeeded beforehand.
bool CProbeMatcher::Passes(bool probeFirst) {
  const algorithm::PreparedTemplate& probe = *probe_.probe_;
  const algorithm::PreparedTemplate& a = probeFirst ? probe : work_->Candidate;
  const algorithm::PreparedTemplate& b = probeFirst ? work_->Candidate : probe;
  std::int32_t score = 0;
  std::int32_t matched = 0;
  return algorithm::MatchPreparedForDecision(a, b, work_->Scratch, &score, &matched,
                                             probe_.matcher_.Threshold(probe_.level_),
                                             &work_->Reverse) == algorithm::kMatchOk &&
         probe_.matcher_.IsMatchAtLevel(score, probe_.level_);
}

// One preparation serves both orders. The request has to follow PrepareCandidate, which resets
// Reverse; the single-order methods make no such request.
bool CProbeMatcher::Verify(const std::uint8_t* candidate, std::size_t size, Picks picks) {
  if (!PrepareCandidate(candidate, size, picks)) return false;
  work_->Reverse.Requested = true;  // the second order may follow
  return Passes(true) || Passes(false);
}

bool CProbeMatcher::ProbeAgainstCandidate(const std::uint8_t* candidate, std::size_t size, Picks picks) {
  return PrepareCandidate(candidate, size, picks) && Passes(true);
}

bool CProbeMatcher::CandidateAgainstProbe(const std::uint8_t* candidate, std::size_t size, Picks picks) {
  return PrepareCandidate(candidate, size, picks) && Passes(false);
}

bool CProbeMatcher::Verify(const std::uint8_t* candidate, std::size_t size, Stored stored) {
  if (!PrepareCandidate(candidate, size, stored)) return false;
  work_->Reverse.Requested = true;  // the second order may follow
  return Passes(true) || Passes(false);
}

bool CProbeMatcher::ProbeAgainstCandidate(const std::uint8_t* candidate, std::size_t size, Stored stored) {
  return PrepareCandidate(candidate, size, stored) && Passes(true);
}

bool CProbeMatcher::CandidateAgainstProbe(const std::uint8_t* candidate, std::size_t size, Stored stored) {
  return PrepareCandidate(candidate, size, stored) && Passes(false);
}

}  // namespace vexa::identify
