// Image-quality estimator: rates how usable a grey fingerprint image is, given the
// image and the MinutiaeTemplate extracted from it. It is a pipeline of its own,
// separate from extraction: a foreground mask, two orientation fields, block ridge
// measures, a core position and a minutiae statistic are combined from coverage,
// orientation consistency, ridge clarity, symmetry about the core and minutiae
// isolation into one score of at most 99 (the lowest reachable value is -4).
//
// Nothing is shared between calls: any number of estimations may run at once, also
// during an extraction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// Images narrower or lower than this are not rated: the block and filter windows need
// more room (the estimator returns kQualityNotRated for them).
inline constexpr std::int32_t kMinQualityImageSide = 16;
// The largest side the estimator rates (templates hold half extents up to 1024).
inline constexpr std::int32_t kMaxQualityImageSide = 2048;
// Score of an image that cannot be rated: bad arguments, a size outside the limits, a
// buffer shorter than width x height, or working memory that cannot be allocated.
inline constexpr std::int32_t kQualityNotRated = 0;
inline constexpr std::int32_t kMaxQualityScore = 99;

// The score of the width x height image (`imageSize` bytes, at least width x height)
// with its template (`templateSize` bytes). The image is not modified.
std::int32_t EstimateFingerprintQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                        size_t imageSize, const std::uint8_t* templ, size_t templateSize) noexcept;

// The adapters through which the FIR engine and the enrolment flow reach the estimator:
// EstimateFingerprintQuality of a width x height image (`imageSize` bytes) and its
// template (`size` bytes), unchanged.
std::int32_t ScoreImageQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                               std::size_t imageSize, const std::uint8_t* templ, std::size_t size) noexcept;
std::int32_t EstimateImageQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                  std::size_t imageSize, const std::uint8_t* templ, std::size_t size) noexcept;

// The statistics of one estimation, for tests and for looking at.
struct QualityStatistics {
  std::int64_t foreground = 0;   // fg
  std::int64_t clarity = 0;      // S2
  std::int64_t disagreeing = 0;  // X
  std::int64_t periodSum = 0;    // S
  std::int32_t isolation = 0;    // M
  std::int32_t coreX = 0;
  std::int32_t coreY = 0;
  double symmetryA = 1.0;
  double symmetryB = 1.0;
  std::int32_t score = kQualityNotRated;
};
// The same estimation, also handing back its statistics; false when it could not rate.
bool EstimateFingerprintQualityDetailed(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                        size_t imageSize, const std::uint8_t* templ, size_t templateSize,
                                        QualityStatistics* out) noexcept;

// The final formula over the statistics (fg = 0 counts as the whole image).
std::int32_t QualityScoreFromStatistics(std::int64_t pixels, std::int64_t foreground, std::int64_t clarity,
                                        std::int64_t disagreeing, std::int64_t periodSum, std::int32_t isolation,
                                        double a, double b);

}  // namespace vexa::algorithm
