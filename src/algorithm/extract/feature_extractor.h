// The adapter through which the rest of the library extracts minutiae: an 8-bit grey
// image in, a MinutiaeTemplate out. Every extraction works on a state of its own, so
// any number of threads extract at once, on one extractor or on several.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

class ExtractionSink;

class CFeatureExtractor {
 public:
  CFeatureExtractor() = default;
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
                               std::int32_t templateSize) const;

  // The LP extraction produces no template: nothing is written and the result is -1.
  std::int32_t ExtractFeaturesLP(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                                 std::uint8_t* outTemplate, std::uint32_t* outLength) const;

  // Installs a debug observer for the later extractions of this extractor (nullptr
  // turns it off). Set it while no extraction runs on this extractor; the caller keeps
  // the sink alive until it is removed, and a sink shared by threads that extract at
  // once is called from all of them.
  void SetSink(ExtractionSink* sink) { sink_ = sink; }

 private:
  ExtractionSink* sink_ = nullptr;
};

}  // namespace vexa::algorithm
