#include "algorithm/extract/feature_extractor.h"

#include <mutex>

#include "algorithm/extract/extract_minutiae.h"
#include "algorithm/extract/extraction_state.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

std::int32_t NormalisedTemplateSize(std::int32_t templateSize) {
  return templateSize == 1 || templateSize <= static_cast<std::int32_t>(kTemplateSize)
             ? static_cast<std::int32_t>(kTemplateSize)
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

std::int32_t CFeatureExtractor::ExtractFeatures(const std::uint8_t* image, std::uint16_t /*deviceId*/,
                                                std::int32_t width, std::int32_t height, std::uint8_t* outTemplate,
                                                std::uint32_t* outLength, std::int32_t templateSize) {
  if (image == nullptr || outTemplate == nullptr) return -1;
  const std::int32_t size = NormalisedTemplateSize(templateSize);
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.ExtractionLock);
  SetExtractionParameters(width, height, size);
  ExtractTemplate(image, outTemplate, outLength);  // the check below gives the verdict
  ResetExtractionParameters();
  return CheckMinutiaeTemplate(static_cast<size_t>(size), outTemplate);
}

std::int32_t CFeatureExtractor::ExtractFeaturesLP(const std::uint8_t*, std::int32_t, std::int32_t, std::uint8_t*,
                                                  std::uint32_t*) {
  return -1;
}

std::int32_t LiveExtractorCount() {
  ExtractionState& state = ProcessExtractionState();
  std::lock_guard<std::mutex> hold(state.CountGuard);
  return state.ExtractorCount;
}

}  // namespace vexa::algorithm
