// Core detection and core direction on the half-resolution orientation field.
//
// Detection works on a grid of 8x8 cells: it cleans the cell orientation field down to
// the main finger area, looks for cells around which the orientation turns by half a
// revolution in the pattern of an arch opening downwards, places each such candidate on
// the pixel of greatest orientation disorder and keeps the candidate nearest to a
// search centre derived from the finger area. The core direction is the direction, seen
// from the core, along which the surrounding ridges run most nearly radially.
//
// Coordinates are half-resolution pixels unless they are cell coordinates; the core in
// SingularPoints is in padded full-resolution pixels.
#pragma once

#include <array>
#include <cstdint>

#include "algorithm/extract/singular_points.h"

namespace vexa::algorithm {

inline constexpr int kMaxSingularCandidates = 100;
inline constexpr int32_t kUndecidedCoreDirection = 60;

// Up to 100 positions; further candidates are ignored.
struct SingularCandidateList {
  int32_t Count = 0;
  std::array<int32_t, kMaxSingularCandidates> X{};
  std::array<int32_t, kMaxSingularCandidates> Y{};

  void Append(int32_t x, int32_t y) {
    if (Count >= kMaxSingularCandidates) return;
    X[Count] = x;
    Y[Count] = y;
    ++Count;
  }
};

// Sets all nine values of `out` to 0 and writes the core (both 0 when none is found).
// Returns 0, or -1 when no good cell remains after cleaning.
int32_t DetectSingularPoints(int32_t halfWidth, int32_t halfHeight, const uint8_t* pixelOrientation,
                             SingularPoints* out, const uint8_t* reliability);

// Direction 0..239 (1.5-degree steps) around the core at (coreX, coreY); 60 when undecided.
int32_t EstimateCoreDirection(int32_t halfWidth, int32_t halfHeight, const uint8_t* pixelOrientation, int32_t coreY,
                              int32_t coreX);

// Stages, exposed for tests.
void ComputeCellOrientation(int32_t halfWidth, int32_t halfHeight, int32_t columns, int32_t rows,
                            const uint8_t* pixelOrientation, uint8_t* cells);
// Labels the good cells (flag 0) of the inner grid (the outer ring is never labelled);
// *labelCount receives the next unused label.
void LabelCellComponents(int32_t* labels, int32_t* labelCount, const uint8_t* badFlags, int32_t columns, int32_t rows);
void ScanSingularCells(uint8_t* classMap, SingularCandidateList* out, const uint8_t* cells, int32_t columns,
                       int32_t rows, int32_t centreX, int32_t centreY);
void ClassifySingularCell(const uint8_t* cells, int32_t columns, SingularCandidateList* out, int32_t y, int32_t x);
void RefineSingularCandidates(int32_t halfWidth, int32_t halfHeight, const uint8_t* pixelOrientation,
                              const SingularCandidateList* cellCandidates, SingularCandidateList* out);
int32_t DirectionDeviation(const uint8_t* pixelOrientation, int32_t x, int32_t y, int32_t width, int32_t height);
void SelectCore(const SingularCandidateList* candidates, SingularPoints* out, int32_t centreX, int32_t centreY);
// Direction of (x, y) seen from (fromX, fromY) in whole degrees 0..359, y downwards.
int32_t DirectionInDegrees(int32_t x, int32_t y, int32_t fromX, int32_t fromY);

}  // namespace vexa::algorithm
