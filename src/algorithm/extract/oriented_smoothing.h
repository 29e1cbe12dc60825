// Oriented smoothing of the padded frame: each pixel is blurred along the ridge
// direction at its place and not across it, closing small gaps and pores in ridges
// while keeping valleys apart. The first pass takes the direction of each pixel's 8x8
// block, the second the direction of its half-resolution orientation pixel.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr int kSmoothingCodes = 120;
inline constexpr int kSmoothingMaxTaps = 18;
// Every kernel's centre weight plus twice its tap weights.
inline constexpr std::int32_t kSmoothingKernelTotal = 112211;

// One half-kernel per orientation code: each tap (dx, dy) is used at (x + dx, y + dy)
// and at (x - dx, y - dy). The kernel of code c is the coverage of a bar 11 pixels
// long and 1 pixel wide through the pixel along 1.5c degrees, counted in 1/10201 of a
// pixel (see oriented_smoothing.cpp for the exact sampling).
struct OrientedSmoothingKernels {
  std::array<std::int32_t, kSmoothingCodes> CentreWeight;
  std::array<std::int32_t, kSmoothingCodes> TapCount;
  std::array<std::array<std::int32_t, kSmoothingMaxTaps>, kSmoothingCodes> TapDy;
  std::array<std::array<std::int32_t, kSmoothingMaxTaps>, kSmoothingCodes> TapDx;
  std::array<std::array<std::int32_t, kSmoothingMaxTaps>, kSmoothingCodes> TapWeight;
};

// The kernel bank, generated on first use and read-only afterwards.
const OrientedSmoothingKernels& SmoothingKernels();

// Smooths the width x height frame in place along the block directions: the code of
// pixel (x, y) is blockDirections[y / 8][x / 8] without bit 7 (rows of width / 8).
void SmoothAlongBlockDirections(std::int32_t width, std::int32_t height, std::uint8_t* frame,
                                const std::uint8_t* blockDirections);

// The same along the half-resolution orientation: the code of pixel (x, y) is
// pixelOrientation[y / 2][x / 2] without bit 7 (rows of width / 2).
void SmoothAlongPixelOrientation(std::int32_t width, std::int32_t height, std::uint8_t* frame,
                                 const std::uint8_t* pixelOrientation);

}  // namespace vexa::algorithm
