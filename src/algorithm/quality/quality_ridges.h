// Ridge measures of the image-quality estimator: an orientation-steered ridge filter
// of the grey image, a block map of ridge periods measured on the filtered image and a
// statistic of how isolated the template's minutiae are. The filter and the period map
// use the extraction's smoothing kernels and period rules on the unpadded image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::int32_t kMaxIsolationMinutiae = 150;

// Replaces every pixel by the kernel-weighted mean along the orientation of its
// half-resolution cell (the 3 x 3 mean where the code is 127), reading the old image.
void DirectionalRidgeFilter(std::int32_t width, std::int32_t height, std::uint8_t* image,
                            const std::uint8_t* halfCodes);

// The 24 smoothed profile samples of every inner block with a usable sector, around the
// block centre (8bx + 4, 8by + 4); points whose row-order index falls outside the
// image do not count, and a sample without points reads 255.
void QualityBlockProfiles(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                          const std::uint8_t* sectors, std::uint8_t* profiles);

// Block ridge periods ((W >> 3) x (H >> 3), tenths of a pixel, low byte of the working
// codes) of the image along the block sectors.
void QualityRidgePeriodMap(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                           const std::uint8_t* sectors, std::uint8_t* periods);

// Pixel positions (from the image's top-left corner) of the template's minutiae, at
// most kMaxIsolationMinutiae; the arrays are zeroed first. Returns the number unpacked.
std::int32_t UnpackMinutiaPositions(const std::uint8_t* templ, size_t size, std::int32_t* xs, std::int32_t* ys);

// Share of minutiae with few close neighbours: (A + B) / 2 with A the percentage with
// at most one other minutia closer than 20 pixels and B with at most three closer than
// 30; 3n for fewer than 10 minutiae. xs and ys receive the positions (room for
// kMaxIsolationMinutiae), *count their number.
std::int32_t MinutiaeIsolationScore(const std::uint8_t* templ, size_t size, std::int32_t* xs, std::int32_t* ys,
                                    std::int32_t* count);

}  // namespace vexa::algorithm
