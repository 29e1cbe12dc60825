// Ridge orientation field: per-pixel orientation and reliability on the
// half-resolution image, unreliable marks, and per-block orientation.
//
// Orientation codes are 0..119 in steps of 1.5 degrees from +x towards +y (0
// horizontal, 60 vertical), 127 where the window is flat; bit 7 marks a value as
// unreliable.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::uint8_t kNoOrientation = 127;
inline constexpr std::uint8_t kUnreliableBit = 0x80;
inline constexpr std::uint8_t kNoBlockValue = 128;     // outer ring of the block map
inline constexpr std::uint8_t kUnreliableLevel = 255;  // reliability of a flat or weak window

// Writes orientation codes into `orientation` and the reliability (0..254, lower is
// better; 255 flat or weak) over `image`. With a mask, only pixels whose mask is 0
// contribute, and the others are marked unreliable. Bit 7 already set in
// `orientation` is kept.
void ComputePixelOrientation(std::int32_t width, std::int32_t height, std::uint8_t* image, std::uint8_t* orientation,
                             const std::uint8_t* mask);

// Sets bit 7 of every code whose (2 radius + 1) square holds at most half its
// nominal area of pixels with a reliability below 205.
void MarkUnreliableOrientation(const std::uint8_t* reliability, std::int32_t width, std::int32_t height,
                               std::uint8_t* orientation, std::int32_t radius);

// Block orientation of every inner block into `blockDirections` (blockColumns x
// blockRows); the outer ring holds 128.
void ComputeBlockOrientation(std::int32_t halfWidth, std::int32_t halfHeight, std::int32_t blockColumns,
                             std::int32_t blockRows, const std::uint8_t* orientation, std::uint8_t* blockDirections);

// Replaces each usable block code by the mean direction of its 3 x 3 neighbourhood.
void SmoothBlockDirections(std::uint8_t* blockDirections, std::int32_t columns, std::int32_t rows);

// Unit vectors (scale 8192) of the doubled angle of each code (bit 7 ignored);
// 127, and any code without a direction (120..126), give (0, 0).
void OrientationToVectors(std::int32_t count, std::int32_t* cosOut, std::int32_t* sinOut, const std::uint8_t* codes);

}  // namespace vexa::algorithm
