#include "algorithm/extract/feature_extractor.h"

#include <mutex>

#include "algorithm/extract/extract_minutiae.h"
#include "algorithm/extract/extraction_state.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

int32_t NormalisedTemplateSize(int32_t templateSize) {
  return templateSize == 1 || templateSize <= static_cast<int32_t>(kTemplateSize) ? static_cast<int32_t>(kTemplateSize)
                                                                                  : templateSize;
}

}  // namespace

CFeatureExtractor::CFeatureExtractor() {
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.CountGuard);
  ++state.ExtractorCount;
}

CFeatureExtractor::~CFeatureExtractor() {
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.CountGuard);
  --state.ExtractorCount;
  // Only the last extractor resets the geometry: an extraction another extractor is
  // running keeps the geometry it derived.
  if (state.ExtractorCount == 0) ResetExtractionParameters();
}

int32_t CFeatureExtractor::ExtractFeatures(const uint8_t* image, uint16_t /*deviceId*/, int32_t width, int32_t height,
                                           uint8_t* outTemplate, uint32_t* outLength, int32_t templateSize) {
  if (image == nullptr || outTemplate == nullptr) return -1;
  const int32_t size = NormalisedTemplateSize(templateSize);
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.ExtractionLock);
  SetExtractionParameters(width, height, size);
  ExtractTemplate(image, outTemplate, outLength);  // the check below gives the verdict
  ResetExtractionParameters();
  return CheckMinutiaeTemplate(static_cast<size_t>(size), outTemplate);
}

int32_t CFeatureExtractor::ExtractFeaturesLP(const uint8_t*, int32_t, int32_t, uint8_t*, uint32_t*) { return -1; }

int32_t LiveExtractorCount() {
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.CountGuard);
  return state.ExtractorCount;
}

}  // namespace vexa::algorithm
