// Ridge binarisation: turns the smoothed grey padded frame into ridge (0) and
// background (200) pixels in place, with a filter matched to the local ridge
// orientation and period, a 3x3 majority vote, and an 8-pixel background border.
//
// Buffers (geometry: paddedWidth x paddedHeight, both multiples of 8 in the pipeline):
//   frame                paddedWidth x paddedHeight u8, grey before, 0 / 200 after
//   pixelOrientationMap  (paddedWidth / 2) x (paddedHeight / 2) u8; frame pixel (x, y)
//                        reads entry (x / 2, y / 2): 0..119 orientation in 1.5-degree
//                        steps, above 120 (127 none, bit 7 unreliable) no filtering
//   ridgePeriodMap       (paddedWidth / 8) x (paddedHeight / 8) u8 from ridge period
//                        estimation; frame pixel (x, y) reads block (x / 8, y / 8)
#pragma once

#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::uint8_t kRidgePixel = 0;
inline constexpr std::uint8_t kBackgroundPixel = 200;
inline constexpr int kBinarizeBorder = 8;

// Window class (0 = 9x9, 1 = 7x7, 2 = 5x5) of a ridge period byte: long periods and
// blocks without a period (252..255) take the widest window.
constexpr int WindowClassOfPeriod(std::uint8_t period) {
  if (period >= 105) return 0;
  if (period >= 36 && period <= 65) return 2;
  return 1;
}

// The stage: OrientedBinarize, MajorityClean, then the border. Returns false (frame
// unchanged or partly filtered, and to be discarded) only when its row buffers cannot
// be allocated; null pointers or a frame too small to hold a filtered pixel leave the
// frame to the border rule alone.
bool BinarizeRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                    const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept;

// The filtering pass over rows and columns 8 .. size - 9; every response is computed
// from the frame as it was before the pass. Afterwards those rows hold 0 / 200 in the
// filtered columns and 0 in columns 0..7 and paddedWidth - 8 .. paddedWidth - 1; the top
// and bottom 8 rows keep their grey values.
bool OrientedBinarize(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                      const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept;

// 3x3 vote over the pixels 1 .. size - 2: a pixel becomes 0 when the sum of its window
// (values from before the pass) is below 909, else 200.
bool MajorityClean(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept;

// Sets the outer 8 rows and columns to background.
void SetBinarizeBorder(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept;

}  // namespace vexa::algorithm
