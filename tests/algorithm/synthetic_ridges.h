// Synthetic ridge images for stage tests: parallel sinusoidal ridges of a known period
// (pixels) running at a known angle (degrees, from the x axis towards y, y downwards).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vexa::test {

struct RidgePattern {
  double periodPixels = 8.0;
  double angleDegrees = 0.0;
  double phase = 0.0;  // ridge-centre offset across the ridges, in pixels
};

// Distance across the ridges of pixel (x, y), measured from a ridge centre line.
inline double AcrossRidges(const RidgePattern& p, int x, int y) {
  const double a = p.angleDegrees * 3.14159265358979323846 / 180.0;
  return -x * std::sin(a) + y * std::cos(a) - p.phase;
}

// Grey value: 0 on the ridge centre lines, 255 halfway between them.
inline std::vector<std::uint8_t> MakeRidgeImage(int width, int height, const RidgePattern& p) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double c = std::cos(2.0 * 3.14159265358979323846 * AcrossRidges(p, x, y) / p.periodPixels);
      image[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::lround(127.5 - 127.5 * c));
    }
  return image;
}

// True when pixel (x, y) lies in the dark half of a ridge.
inline bool IsOnRidge(const RidgePattern& p, int x, int y) {
  return std::cos(2.0 * 3.14159265358979323846 * AcrossRidges(p, x, y) / p.periodPixels) > 0.0;
}

}  // namespace vexa::test
