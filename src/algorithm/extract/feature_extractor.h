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
  int32_t ExtractFeatures(const uint8_t* image, uint16_t deviceId, int32_t width, int32_t height, uint8_t* outTemplate,
                          uint32_t* outLength, int32_t templateSize);

  // The LP extraction produces no template: nothing is written and the result is -1.
  int32_t ExtractFeaturesLP(const uint8_t* image, int32_t width, int32_t height, uint8_t* outTemplate,
                            uint32_t* outLength);

 private:
  uint32_t word_ = 0;
};

// Number of live extractors in the process.
int32_t LiveExtractorCount();

}  // namespace vexa::algorithm
