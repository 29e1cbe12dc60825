// Image pre-processing: contrast stretch, segmentation of the finger area and local
// contrast normalisation of the work image, plus the half-resolution foreground mask.
#pragma once

#include <cstdint>

#include "algorithm/extract/extraction_geometry.h"

namespace vexa::algorithm {

// Normalises `image` (geometry.Width x geometry.Height) in place to 8..248 and writes
// the sampled foreground mask (0 foreground, 1 background) into `foregroundMask`
// (half-resolution size of the padded frame, filled with 1 by the caller).
void PreprocessImage(const ExtractionGeometry& geometry, std::uint8_t* image, std::uint8_t* foregroundMask);

// 0, or -1 when width or height is below 2 or memory is short (nothing written).
// Source and destination may be the same buffer.
std::int32_t StretchContrast(std::int32_t width, std::int32_t height, const std::uint8_t* source,
                             std::uint8_t* destination);

// Replaces every pixel by the truncated mean of its clipped (2 radius + 1) square.
void BoxMean(std::int32_t width, std::int32_t height, std::uint8_t* image, std::int32_t radius);

// Full-resolution mask of `image`: 0 foreground, 1 background.
void SegmentForeground(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* mask);

// A pixel whose 25 x 25 window holds at most 312 foreground pixels becomes background.
void CleanForegroundMask(std::int32_t width, std::int32_t height, std::uint8_t* mask);

// Writes the locally normalised image (8..248, background 248) into `out`.
void NormaliseLocalContrast(std::int32_t width, std::uint8_t* out, const std::uint8_t* image, const std::uint8_t* mask,
                            std::int32_t height);

}  // namespace vexa::algorithm
