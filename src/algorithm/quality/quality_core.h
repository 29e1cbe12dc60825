// Core locator of the image-quality estimator: singular points from the estimator's
// own block orientation maps by Poincare indices on the fine block orientation, a fit
// of three fixed orientation models (upper core, lower core, delta), clustering of
// neighbouring candidates and placement at the half-resolution cell of largest
// orientation variation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::algorithm {

// Model rows top to bottom, 8 columns for block columns bx - 4..bx + 3; 255 no code.
using CoreModelRows4 = std::array<std::array<std::uint8_t, 8>, 4>;
using CoreModelRows8 = std::array<std::array<std::uint8_t, 8>, 8>;
inline constexpr std::uint8_t kNoModelCode = 255;

// Rows by - 4..by - 1: the ridges arch over a core that opens downwards.
inline constexpr CoreModelRows4 kUpperCoreModel = {{
    {25, 30, 47, 60, 60, 73, 90, 95},
    {12, 30, 42, 60, 60, 78, 90, 108},
    {12, 17, 30, 30, 90, 90, 103, 108},
    {0, 0, 30, 30, 90, 90, 0, 0},
}};
// Rows by..by + 3: the upper model turned upside down.
inline constexpr CoreModelRows4 kLowerCoreModel = {{
    {0, 0, 90, 90, 30, 30, 0, 0},
    {108, 103, 90, 90, 30, 30, 17, 12},
    {108, 90, 78, 60, 60, 42, 30, 12},
    {95, 90, 73, 60, 60, 47, 30, 25},
}};
// Rows by - 4..by + 3: three ridge systems meeting at a delta.
inline constexpr CoreModelRows8 kDeltaModel = {{
    {40, 40, 40, 255, 255, 80, 80, 80},
    {40, 40, 40, 255, 255, 80, 80, 80},
    {40, 40, 40, 255, 255, 80, 80, 80},
    {40, 40, 255, 255, 255, 255, 80, 80},
    {40, 40, 255, 255, 255, 255, 80, 80},
    {255, 255, 255, 255, 255, 255, 255, 255},
    {255, 60, 60, 60, 60, 60, 60, 255},
    {255, 60, 60, 60, 60, 60, 60, 255},
}};

// Kinds of singular candidates.
inline constexpr std::uint8_t kCoreOpeningDown = 1;
inline constexpr std::uint8_t kCoreOpeningUp = 2;
inline constexpr std::uint8_t kDelta = 3;
inline constexpr size_t kMaxSingularCandidates = 100;
inline constexpr std::int32_t kNoModelFit = 100000;

struct QualitySingularCandidate {
  std::uint8_t kind = 0;
  std::uint8_t flag = 0;
  std::uint8_t sum = 0;
  std::int32_t x = 0;  // block coordinates; pixels in a clustered list
  std::int32_t y = 0;
  std::int32_t misfit = 0;
};
using QualitySingularCandidates = std::vector<QualitySingularCandidate>;

// Per block the mean folded difference to its neighbours with codes below 120
// (0 for codes of 120 or more and blocks without such neighbours).
void DirectionChangeMap(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::uint8_t* out);

struct PoincareIndices {
  std::int32_t ring8 = 0;
  std::int32_t ring12 = 0;
};
// Indices of the 8-ring and the 12-ring around block (bx, by); both 0 unless the whole
// 5 x 5 neighbourhood lies in the map and its centre and ring codes are below 120.
PoincareIndices BlockPoincareIndices(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                                     std::int32_t by);

// Mean misfit of a model placed at block (bx, by), or kNoModelFit when no cell counts.
std::int32_t UpperCoreModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                               std::int32_t by);
std::int32_t LowerCoreModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                               std::int32_t by);
std::int32_t DeltaModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                           std::int32_t by);

// True when (x - xi)^2 + (y - yi)^2 < limit for some member i.
bool IsNearClusterMember(const QualitySingularCandidates& cluster, std::int32_t x, std::int32_t y, std::int32_t limit);

// Sum of the folded differences of the 5 x 5 window's codes to the centre code.
std::int32_t OrientationVariation(std::int32_t hw, std::int32_t hh, const std::uint8_t* fineCode, std::int32_t y,
                                  std::int32_t x);

// Groups 8-connected candidates of one kind, each group placed in pixels.
void ClusterSingularCandidates(std::int32_t hw, std::int32_t hh, const std::uint8_t* fineCode,
                               const QualitySingularCandidates& candidates, QualitySingularCandidates* clustered);

// Best core, second core and a left and a right delta from the clustered list.
void SelectSingularPoints(const QualitySingularCandidates& clustered, std::int32_t points[9]);

// The singular points (core x, y, direction 0, second core x, y, left delta x, y,
// right delta x, y; pixels, 0 absent) and, per inner block, the sum of the two
// direction-change measures. Returns 0.
std::int32_t LocateCore(std::int32_t width, std::int32_t height, const std::uint8_t* fineBlock,
                        const std::uint8_t* coarseBlock, const std::uint8_t* fineCode, std::uint8_t* blockMap,
                        std::int32_t points[9]);

}  // namespace vexa::algorithm
