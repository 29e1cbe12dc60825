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
inline constexpr std::int32_t kUndecidedCoreDirection = 60;

// Up to 100 positions; further candidates are ignored.
struct SingularCandidateList {
  std::int32_t Count = 0;
  std::array<std::int32_t, kMaxSingularCandidates> X{};
  std::array<std::int32_t, kMaxSingularCandidates> Y{};

  void Append(std::int32_t x, std::int32_t y) {
    if (Count >= kMaxSingularCandidates) return;
    X[Count] = x;
    Y[Count] = y;
    ++Count;
  }
};

// Sets all nine values of `out` to 0 and writes the core (both 0 when none is found).
// Returns 0, or -1 when no good cell remains after cleaning.
std::int32_t DetectSingularPoints(std::int32_t halfWidth, std::int32_t halfHeight, const std::uint8_t* pixelOrientation,
                                  SingularPoints* out, const std::uint8_t* reliability);

// Direction 0..239 (1.5-degree steps) around the core at (coreX, coreY); 60 when undecided.
std::int32_t EstimateCoreDirection(std::int32_t halfWidth, std::int32_t halfHeight,
                                   const std::uint8_t* pixelOrientation, std::int32_t coreY, std::int32_t coreX);

// Stages, exposed for tests.
void ComputeCellOrientation(std::int32_t halfWidth, std::int32_t halfHeight, std::int32_t columns, std::int32_t rows,
                            const std::uint8_t* pixelOrientation, std::uint8_t* cells);
// Labels the good cells (flag 0) of the inner grid (the outer ring is never labelled);
// *labelCount receives the next unused label.
void LabelCellComponents(std::int32_t* labels, std::int32_t* labelCount, const std::uint8_t* badFlags,
                         std::int32_t columns, std::int32_t rows);
void ScanSingularCells(std::uint8_t* classMap, SingularCandidateList* out, const std::uint8_t* cells,
                       std::int32_t columns, std::int32_t rows, std::int32_t centreX, std::int32_t centreY);
void ClassifySingularCell(const std::uint8_t* cells, std::int32_t columns, SingularCandidateList* out, std::int32_t y,
                          std::int32_t x);
void RefineSingularCandidates(std::int32_t halfWidth, std::int32_t halfHeight, const std::uint8_t* pixelOrientation,
                              const SingularCandidateList* cellCandidates, SingularCandidateList* out);
std::int32_t DirectionDeviation(const std::uint8_t* pixelOrientation, std::int32_t x, std::int32_t y,
                                std::int32_t width, std::int32_t height);
void SelectCore(const SingularCandidateList* candidates, SingularPoints* out, std::int32_t centreX,
                std::int32_t centreY);
// Direction of (x, y) seen from (fromX, fromY) in whole degrees 0..359, y downwards.
std::int32_t DirectionInDegrees(std::int32_t x, std::int32_t y, std::int32_t fromX, std::int32_t fromY);

}  // namespace vexa::algorithm
