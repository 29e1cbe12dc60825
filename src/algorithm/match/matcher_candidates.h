// The first matching stage: candidate correspondences found by comparing the sector
// neighbours of every minutia of A with those of the B minutiae in its search window.
#pragma once

#include <cstdint>

#include "algorithm/match/matcher_records.h"

namespace vexa::algorithm {

// One agreeing neighbour found in a sector comparison.
struct SectorEntry {
  std::int32_t Score = 0;  // 0 empty
  std::int32_t DirectionError = 0;
  std::int32_t AngleError = 0;
  std::int32_t DistanceError = 0;
  std::uint8_t Neighbour = 0;  // index in B
};

// Per sector of the A minutia, up to three agreeing B neighbours by descending score.
struct SectorMatch {
  SectorEntry Entries[kSectors][3];
};

// The pre-test of the reverse order of a pair of templates (B as A against A's slot
// tables), made by the order with A's tables, whose pass walks the same slots of B, for
// the reverse order to take instead of making its own. Reset it whenever either
// template is prepared again; it is taken only for the two templates it was made for.
struct ReversePretest {
  static constexpr std::int32_t kGroups = kMaxMatchMinutiae / 32;
  // Set by the caller when the reverse order may follow: the next order with A's
  // tables makes it.
  bool Requested = false;
  const PreparedTemplate* MadeForA = nullptr;  // the order it was made in; none: not made
  const PreparedTemplate* MadeForB = nullptr;
  // Per minutia of the reverse order's A, the minutiae of its B (bit j of word j / 32)
  // with two of its windows or more passed.
  std::uint32_t Promising[kMaxMatchMinutiae][kGroups];
  void Reset() noexcept {
    Requested = false;
    MadeForA = MadeForB = nullptr;
  }
};

// Fills the candidate set of every A minutia (the sets must be cleared: Count 0).
// `reverse`, when given, is made (when requested and A has tables) or taken (when made
// for B and A).
void FindCandidatePairs(const PreparedTemplate& a, const PreparedTemplate& b, CandidateSet* sets,
                        ReversePretest* reverse = nullptr) noexcept;

// Compares the neighbours of A minutia i with those of B minutia j.
void CompareNeighbourhoods(SectorMatch& match, std::int32_t i, std::int32_t j, const MinutiaWorkRecord* recordsA,
                           std::int32_t nA, const MinutiaWorkRecord* recordsB, std::int32_t nB) noexcept;

// One pass of the removal of B neighbours matched in two sectors: returns 1 when it
// removed something and must run again, 0 when done; total and sectors hold the sum of
// the best scores and the number of sectors with a match as far as the pass got.
std::int32_t ResolveDuplicateNeighbours(std::int32_t& total, SectorMatch& match, std::int32_t& sectors) noexcept;

void AddCandidate(const SectorMatch& match, std::int32_t dy, std::int32_t score, std::int32_t i, std::int32_t j,
                  std::int32_t directionDelta, std::int32_t dx, CandidateSet* sets) noexcept;

}  // namespace vexa::algorithm
