// Grey-level and mask stages of the image-quality estimator.
//
// The estimator works on three grids of one W x H grey image: the full image, a
// half-resolution grid of hw x hh cells (hw = W >> 1, hh = H >> 1) and a block grid of
// bw x bh cells (bw = W / 8, bh = H / 8). All maps are u8 in row order. These stages
// smooth the image, take local statistics, measure block contrast and block
// reliability, move maps between the grids and clean the block mask that becomes the
// foreground. Each allocates its own scratch storage and keeps nothing between calls.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

inline constexpr int kQualityBlockSize = 8;

// 3 x 3 smoothing with weights 0 1 0 / 1 2 1 / 0 1 0 (sum divided by 6), reading the
// old image; every border pixel becomes 255 (an image under 3 rows or columns is all 255).
void Smooth3x3(std::int32_t width, std::int32_t height, std::uint8_t* image);

// Mean of the clipped (2r + 1)^2 window of every pixel, and the mean absolute
// difference of the window's pixels from their own means.
void LocalMeanDeviation(std::uint8_t* mean, std::uint8_t* deviation, const std::uint8_t* image, std::int32_t width,
                        std::int32_t height, std::int32_t radius);

// Class 2 where the deviation is below 5, 1 where it is below 17, else 0.
void PixelClassMap(std::uint8_t* classes, const std::uint8_t* deviation, std::int32_t width, std::int32_t height);

// dst zeroed, then every source cell written to (trunc(x * dstW / srcW),
// trunc(y * dstH / srcH)) in row order (ratios in double): the last writer wins.
void ResampleNearest(const std::uint8_t* src, std::int32_t srcW, std::int32_t srcH, std::uint8_t* dst,
                     std::int32_t dstW, std::int32_t dstH);

// dst zeroed, then every source cell fills its (dstW / srcW) x (dstH / srcH) rectangle;
// the pixels beyond those rectangles stay 0.
void ExpandBlocks(const std::uint8_t* src, std::int32_t srcW, std::int32_t srcH, std::uint8_t* dst, std::int32_t dstW,
                  std::int32_t dstH);

// Block contrast (mean absolute deviation from the block mean, limited to 50, scaled to
// 0..255) and block mask (255 where that deviation is above 5). The remainder pixels
// join the last block column and row; sums are divided by 64 whatever their count.
void BlockContrastMap(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* contrast,
                      std::uint8_t* mask, std::int32_t bw, std::int32_t bh, std::int32_t blockSize);

// Block reliability score from the half-resolution reliability (0 clearest .. 254):
// d = (255 - mean of the block's 4 x 4 cells) * 100 / 220 limited to 100, score
// trunc(d * 2.55); a 255 mask cell becomes 0 where d < 11.
void BlockDarknessMap(const std::uint8_t* reliability, std::int32_t hw, std::int32_t hh, std::uint8_t* score,
                      std::uint8_t* mask, std::int32_t bw, std::int32_t bh, std::int32_t blockSize);

// Keeps the connected parts of the 255 cells that hold at least 2 * max(bw, bh) cells
// (labels by a row scan and three relabelling passes), then fills holes whose 5 x 5
// neighbourhood holds more than 16 foreground cells. The result holds 0 and 255 only.
void CleanBlockMask(std::uint8_t* mask, std::int32_t bw, std::int32_t bh);

// Closes short gaps between long runs of 255 cells within each row.
void FillMaskRowGaps(std::uint8_t* mask, std::int32_t bw, std::int32_t bh);

// Clears every inner non-zero cell one of whose four neighbours is 0.
void ErodeMask(std::uint8_t* mask, std::int32_t bw, std::int32_t bh);

}  // namespace vexa::algorithm
