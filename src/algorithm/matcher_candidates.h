// The first matching stage: candidate correspondences found by comparing the sector
// neighbours of every minutia of A with those of the B minutiae in its search window.
#pragma once

#include <cstdint>

#include "algorithm/matcher_records.h"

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

// Fills the candidate set of every A minutia (the sets must be cleared: Count 0).
void FindCandidatePairs(const PreparedTemplate& a, const PreparedTemplate& b, CandidateSet* sets) noexcept;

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
