// Ridge period estimation: the distance between neighbouring ridges, block by block.
//
// Geometry: the padded frame is paddedWidth x paddedHeight u8 pixels (row-major, 0 dark
// ridge, 255 white); its 8x8 block grid has BW = paddedWidth / 8 columns and
// BH = paddedHeight / 8 rows, block (bx, by) at index by * BW + bx. Inner blocks are
// 1 <= bx <= BW - 2 and 1 <= by <= BH - 2.
//
// The RidgePeriodMap (BW x BH u8) holds per block:
//   40..200  the ridge period in tenths of a pixel
//   0        border block, or a block whose sector is unusable
//   255      no period (too few or badly ordered extrema, spacing out of range)
//   254      no period (too far from the mean of its neighbours)
//   253      no period (irregular spacing of the extrema)
//   252      no period (too little contrast)
// The codes 252..255 are the low bytes of the working codes -4..-1 and remain only where
// the filling passes found nothing to fill them from.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

// Working codes of the block periods (i32 per block).
inline constexpr std::int32_t kPeriodNone = -1;
inline constexpr std::int32_t kPeriodOutlier = -2;
inline constexpr std::int32_t kPeriodIrregular = -3;
inline constexpr std::int32_t kPeriodLowContrast = -4;

inline constexpr std::int32_t kMinRidgePeriod = 40;   // 4.0 pixels
inline constexpr std::int32_t kMaxRidgePeriod = 200;  // 20.0 pixels
inline constexpr std::uint8_t kUnusableSector = 8;

// Smallest block grid on which the sampling grids stay inside the frame.
inline constexpr std::int32_t kMinPeriodBlocks = 4;

// The stage. Reads `frame` (paddedWidth x paddedHeight) and `sectors` (BW x BH, sector
// codes 0..7 or 8 unusable; any value above 7 counts as unusable) and writes every byte
// of `ridgePeriodMap` (BW x BH). A grid of fewer than 4 block columns or rows has no
// measurable block and gives a map of zeros; null pointers or a non-positive size write
// nothing. Returns false (and writes a map of zeros) only when its working buffers
// cannot be allocated.
bool EstimateRidgePeriod(std::int32_t paddedWidth, std::int32_t paddedHeight, const std::uint8_t* frame,
                         const std::uint8_t* sectors, std::uint8_t* ridgePeriodMap) noexcept;

// Writes the 24 smoothed profile samples of every inner block whose sector is usable
// into `profiles` (BW * BH * 24 bytes, block i at 24 * i); other blocks are left as
// they are (the caller zeroes the buffer). Does nothing on grids under 4 x 4 blocks.
void ExtractBlockProfiles(std::int32_t paddedWidth, const std::uint8_t* frame, std::int32_t paddedHeight,
                          const std::uint8_t* sectors, std::uint8_t* profiles) noexcept;

// Sets the working code of every inner block in `periods` (BW * BH i32, zeroed by the
// caller) from its profile: extrema, period, regularity and contrast, then neighbour
// consistency. Blocks with an unusable sector get 0.
void PeriodFromProfiles(std::int32_t paddedWidth, std::int32_t paddedHeight, const std::uint8_t* sectors,
                        const std::uint8_t* profiles, std::int32_t* periods) noexcept;

// Fills the inner blocks without a period from their neighbours and smooths the map, in
// place: Gaussian fill, row fill, column fill, 3x3 mean. Returns false when its copy
// buffer cannot be allocated (then `periods` is unchanged).
bool FillPeriodMap(std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t* periods) noexcept;

}  // namespace vexa::algorithm
