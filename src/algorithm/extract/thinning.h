// Thinning and minutia labelling of the binarised padded frame.
//
// Buffer: frame, paddedWidth x paddedHeight u8, row-major. The working region is
// columns 8 .. paddedWidth - 9 and rows 8 .. paddedHeight - 9 (the 8-pixel border is
// background after binarisation).
//   before ThinRidges:            0 ridge, 200 background
//   after ThinRidges:             1 skeleton, 0 background (whole frame)
//   after LabelSkeleton:          skeleton pixels carry their label (below), background 0
// All labels are odd, so a test whether a neighbour belongs to the skeleton reads bit 0.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

// Labels by the number of ridge transitions around a skeleton pixel.
inline constexpr std::uint8_t kLabelErased = 0;       // isolated pixel (0 transitions)
inline constexpr std::uint8_t kLabelEnding = 3;       // 2 transitions
inline constexpr std::uint8_t kLabelRidge = 1;        // 4 transitions
inline constexpr std::uint8_t kLabelBifurcation = 5;  // 6 transitions
inline constexpr std::uint8_t kLabelCrossing = 9;     // 8 transitions

inline constexpr int kThinningMargin = 8;
// The iteration number is written into the pixels (kept i, removed 200 - i), which keeps
// the two apart only up to iteration 99; thinning stops there.
inline constexpr int kMaxThinningIterations = 99;

// Thins the ridges of rows 8 .. bottomBound - 1 and columns 8 .. rightBound - 1 in place
// (bounds are clamped to leave a one-pixel frame of neighbours), then turns the whole
// frame into 1 (skeleton) / 0. Returns the number of iterations run: it ends with the
// first iteration that removes nothing, or after kMaxThinningIterations.
std::int32_t ThinRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t rightBound,
                        std::int32_t bottomBound, std::uint8_t* frame) noexcept;
// The usual bounds: paddedWidth - 8 and paddedHeight - 8.
std::int32_t ThinRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept;

// Removes the staircase corners that thinning leaves, in place, over rows top .. bottom - 1
// and columns left .. right - 1 (clamped to the inside of the frame), rows from the top
// and columns from the left, each decision seeing the earlier ones.
void RemoveStaircasePixels(std::int32_t top, std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t left,
                           std::int32_t right, std::int32_t bottom, std::uint8_t* frame) noexcept;
// The usual bounds: 8 .. paddedWidth - 8 and 8 .. paddedHeight - 8.
void RemoveStaircasePixels(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept;

// Labels every non-zero pixel of columns left .. right - 1 and rows top .. bottom - 1
// (clipped to columns 2 .. paddedWidth - 2 and rows 8 .. paddedHeight - 2) by the
// transitions among its eight neighbours. Returns 0.
std::int32_t LabelSkeleton(std::int32_t left, std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t top,
                           std::int32_t right, std::int32_t bottom, std::uint8_t* frame) noexcept;

}  // namespace vexa::algorithm
