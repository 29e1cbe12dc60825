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

inline constexpr uint8_t kNoOrientation = 127;
inline constexpr uint8_t kUnreliableBit = 0x80;
inline constexpr uint8_t kNoBlockData = 128;
inline constexpr uint8_t kNoReliability = 254;

// Four gradient measures per half-resolution cell (horizontal, the diagonal through
// the upper-left neighbour, vertical, the other diagonal), from the eight pixels
// around (2x, 2y) of the width x height image; cells whose mask is 128 or more stay 0.
void DirectionalGradients(const uint8_t* image, int32_t width, int32_t height, uint8_t* gradients, int32_t hw,
                          int32_t hh, const uint8_t* mask);

// Orientation code and reliability of every cell from the gradient sums of its
// (2r + 1)^2 window. The code keeps the bit 7 it had.
void WindowedOrientation(const uint8_t* gradients, uint8_t* reliability, uint8_t* code, const uint8_t* mask, int32_t hw,
                         int32_t hh, int32_t radius);

// Gradients, then the fine (radius 3) and coarse (radius 15) estimates.
void EstimateOrientationPair(const uint8_t* image, int32_t width, int32_t height, uint8_t* fineCode,
                             uint8_t* coarseCode, uint8_t* fineRel, uint8_t* coarseRel, const uint8_t* mask, int32_t hw,
                             int32_t hh);

// Folded difference of two codes: |a - b|, 120 minus it when above 60.
int32_t FoldedDifference(int32_t a, int32_t b);

// out := the folded difference where both codes are below 128 and it is above 6, else 0.
void OrientationDifferenceMap(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width, int32_t height);

// Sets bit 7 of every code whose clipped (2r + 1)^2 window holds fewer than
// 75 % of 121 cells with reliability below 220.
void FlagLowReliabilityArea(uint8_t* code, const uint8_t* reliability, int32_t hw, int32_t hh, int32_t radius);

// Block codes of the inner blocks from the mean doubled-angle vector of an 8 x 8 cell
// window; border blocks and blocks without usable cells get 128.
void BlockOrientationFromPixels(int32_t hw, int32_t hh, int32_t bw, int32_t bh, const uint8_t* halfCodes,
                                uint8_t* blockCodes);

// Mean of the non-zero vectors of the clipped 3 x 3 window of every inner block.
void SmoothOrientation(uint8_t* blockCodes, int32_t bw, int32_t bh, int32_t radius);

// (CosTable240[2c], SinTable240[2c]) of every code c below 120, else (0, 0).
void OrientationCodesToVectors(int32_t* cosOut, int32_t* sinOut, const uint8_t* codes, int32_t count);

// Direction of (dx, dy) in 1.5-degree steps over a full turn, 0..239.
int32_t AngleFromVector(int32_t dx, int32_t dy);
int32_t AngleBetweenPoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Sector codes 0..7 in steps of 22.5 degrees, 8 for codes above 120.
void QuantizeDirection8(int32_t bw, int32_t bh, uint8_t* blockCodes);

// Repairs the coarse code and coarse block orientation around the singular points
// (nine values: core x, y, direction, second core x, y, left delta x, y, right delta
// x, y; full-resolution pixels, 0 absent). The block grid is (hw / 4) x (hh / 4).
void CorrectSingularRegions(const uint8_t* fineCode, uint8_t* coarseCode, const uint8_t* fineBlock,
                            uint8_t* coarseBlock, uint8_t* diffBlock, int32_t hw, int32_t hh, const int32_t points[9]);

}  // namespace vexa::algorithm
