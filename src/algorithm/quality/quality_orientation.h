// Orientation stages of the image-quality estimator.
//
// Ridge orientation is measured twice at half resolution (a fine estimate over 7 x 7
// cells and a coarse one over 31 x 31), compared, averaged into block orientations and
// repaired around singular points. Codes are 0..119 in steps of 1.5 degrees (0 along
// x, 60 along y), 127 no orientation, bit 7 unreliable; a block map may hold 128 (no
// data). Reliability is 0 for the clearest orientation up to 254 (none), 255 only
// where the mask is 255. Half-resolution cell (x, y) sits on pixel (2x, 2y); block
// (bx, by) covers cells 4bx..4bx + 3, 4by..4by + 3.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::uint8_t kNoOrientation = 127;
inline constexpr std::uint8_t kUnreliableBit = 0x80;
inline constexpr std::uint8_t kNoBlockData = 128;
inline constexpr std::uint8_t kNoReliability = 254;

// Four gradient measures per half-resolution cell (horizontal, the diagonal through
// the upper-left neighbour, vertical, the other diagonal), from the eight pixels
// around (2x, 2y) of the width x height image; cells whose mask is 128 or more stay 0.
void DirectionalGradients(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* gradients,
                          std::int32_t hw, std::int32_t hh, const std::uint8_t* mask);

// Orientation code and reliability of every cell from the gradient sums of its
// (2r + 1)^2 window. The code keeps the bit 7 it had.
void WindowedOrientation(const std::uint8_t* gradients, std::uint8_t* reliability, std::uint8_t* code,
                         const std::uint8_t* mask, std::int32_t hw, std::int32_t hh, std::int32_t radius);

// Gradients, then the fine (radius 3) and coarse (radius 15) estimates.
void EstimateOrientationPair(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* fineCode,
                             std::uint8_t* coarseCode, std::uint8_t* fineRel, std::uint8_t* coarseRel,
                             const std::uint8_t* mask, std::int32_t hw, std::int32_t hh);

// Folded difference of two codes: |a - b|, 120 minus it when above 60.
std::int32_t FoldedDifference(std::int32_t a, std::int32_t b);

// out := the folded difference where both codes are below 128 and it is above 6, else 0.
void OrientationDifferenceMap(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                              std::int32_t height);

// Sets bit 7 of every code whose clipped (2r + 1)^2 window holds fewer than
// 75 % of 121 cells with reliability below 220.
void FlagLowReliabilityArea(std::uint8_t* code, const std::uint8_t* reliability, std::int32_t hw, std::int32_t hh,
                            std::int32_t radius);

// Block codes of the inner blocks from the mean doubled-angle vector of an 8 x 8 cell
// window; border blocks and blocks without usable cells get 128.
void BlockOrientationFromPixels(std::int32_t hw, std::int32_t hh, std::int32_t bw, std::int32_t bh,
                                const std::uint8_t* halfCodes, std::uint8_t* blockCodes);

// Mean of the non-zero vectors of the clipped 3 x 3 window of every inner block.
void SmoothOrientation(std::uint8_t* blockCodes, std::int32_t bw, std::int32_t bh, std::int32_t radius);

// (CosTable240[2c], SinTable240[2c]) of every code c below 120, else (0, 0).
void OrientationCodesToVectors(std::int32_t* cosOut, std::int32_t* sinOut, const std::uint8_t* codes,
                               std::int32_t count);

// Direction of (dx, dy) in 1.5-degree steps over a full turn, 0..239.
std::int32_t AngleFromVector(std::int32_t dx, std::int32_t dy);
std::int32_t AngleBetweenPoints(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// Sector codes 0..7 in steps of 22.5 degrees, 8 for codes above 120.
void QuantizeDirection8(std::int32_t bw, std::int32_t bh, std::uint8_t* blockCodes);

// Repairs the coarse code and coarse block orientation around the singular points
// (nine values: core x, y, direction, second core x, y, left delta x, y, right delta
// x, y; full-resolution pixels, 0 absent). The block grid is (hw / 4) x (hh / 4).
void CorrectSingularRegions(const std::uint8_t* fineCode, std::uint8_t* coarseCode, const std::uint8_t* fineBlock,
                            std::uint8_t* coarseBlock, std::uint8_t* diffBlock, std::int32_t hw, std::int32_t hh,
                            const std::int32_t points[9]);

}  // namespace vexa::algorithm
