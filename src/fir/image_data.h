// The corner rewrite that the image import applies to the caller's images on request.
#pragma once

#include <cstdint>

namespace vexa::fir {

// Images smaller than this on either side have no 3 x 3 block inside each corner.
inline constexpr std::uint32_t kMinCornerImageSide = 4;

// Rewrites the four corner pixels of a width x height grey image in the order top left,
// top right, bottom left, bottom right. Each corner takes half the sum s of its two edge
// neighbours when s is a multiple of 10, otherwise pixel s mod 10 (1..9, reading order)
// of the 3 x 3 block that lies one pixel in from it diagonally. Returns false (nothing
// changed) for a null image or one smaller than 4 x 4.
bool RewriteImageCorners(std::uint8_t* image, std::uint32_t width, std::uint32_t height);

}  // namespace vexa::fir
