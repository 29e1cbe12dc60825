// Geometry of the image being extracted: the padded frame around it, its
// half-resolution sample and its grid of 8 x 8 blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// Number of bytes of a width x height map (non-negative sides).
inline std::size_t MapArea(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

struct ExtractionGeometry {
  std::int32_t Width = 0;          // input image width W
  std::int32_t Height = 0;         // input image height H
  std::int32_t PadX = 0;           // left border: (16 - W mod 8) / 2, 4..8
  std::int32_t PadY = 0;           // top border, likewise from H
  std::int32_t PaddedWidth = 0;    // PW = 8 (W div 8) + 16
  std::int32_t PaddedHeight = 0;   // PH likewise
  std::int32_t BlockColumns = 0;   // BW = PW / 8
  std::int32_t BlockRows = 0;      // BH = PH / 8
  std::int32_t TemplateSize = 0;   // 256, 400 or 600
  std::int32_t MinutiaeLimit = 0;  // 62, 80 or 128

  std::int32_t HalfWidth() const { return PaddedWidth / 2; }    // HW
  std::int32_t HalfHeight() const { return PaddedHeight / 2; }  // HH
};

// The geometry of a W x H image and a template size (any size other than 256 and 600
// builds a 400-byte template).
ExtractionGeometry MakeExtractionGeometry(std::int32_t width, std::int32_t height, std::int32_t templateSize);

}  // namespace vexa::algorithm
