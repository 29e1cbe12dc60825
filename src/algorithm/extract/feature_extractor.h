// The adapter through which the rest of the library extracts minutiae: an 8-bit grey
// image in, a MinutiaeTemplate out. Every extraction of the process runs under the
// one ExtractionLock.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

class CFeatureExtractor {
 public:
  CFeatureExtractor();
  ~CFeatureExtractor();
  CFeatureExtractor(const CFeatureExtractor&) = delete;
  CFeatureExtractor& operator=(const CFeatureExtractor&) = delete;

  // Extracts the template of a width x height image (row-major, 0 black ridge) into
  // outTemplate. templateSize 1 or at most 400 means 400; 600 builds a 600-byte
  // template with 128 minutiae; any other size builds a 400-byte template that is
  // checked against a buffer of the size given. The buffer must hold max(templateSize,
  // 400) bytes. Returns 0 when outTemplate holds a valid template with at least one
  // minutia (then *outLength, when given, is 4 x count + 80), otherwise -1 with a
  // zeroed template. The device id is not used.
  std::int32_t ExtractFeatures(const std::uint8_t* image, std::uint16_t deviceId, std::int32_t width,
                               std::int32_t height, std::uint8_t* outTemplate, std::uint32_t* outLength,
                               std::int32_t templateSize);

  // The LP extraction produces no template: nothing is written and the result is -1.
  std::int32_t ExtractFeaturesLP(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                                 std::uint8_t* outTemplate, std::uint32_t* outLength);

 private:
  std::uint32_t word_ = 0;
};

// Number of live extractors in the process.
std::int32_t LiveExtractorCount();

}  // namespace vexa::algorithm
