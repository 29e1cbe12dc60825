#include "algorithm/extract/feature_extractor.h"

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

std::int32_t CFeatureExtractor::ExtractFeatures(const std::uint8_t* image, std::uint16_t /*deviceId*/,
                                                std::int32_t width, std::int32_t height, std::uint8_t* outTemplate,
                                                std::uint32_t* outLength, std::int32_t templateSize) const {
  if (image == nullptr || outTemplate == nullptr) return -1;
  const std::int32_t size = NormalisedTemplateSize(templateSize);
  // The state of this call alone: the geometry is derived from this image, and
  // nothing of another extraction reaches it.
  ExtractionState state;
  state.Sink = sink_;
  SetExtractionParameters(state, width, height, size);
  ExtractTemplate(state, image, outTemplate, outLength);  // the check below gives the verdict
  return CheckMinutiaeTemplate(static_cast<size_t>(size), outTemplate);
}

std::int32_t CFeatureExtractor::ExtractFeaturesLP(const std::uint8_t*, std::int32_t, std::int32_t, std::uint8_t*,
                                                  std::uint32_t*) const {
  return -1;
}

}  // namespace vexa::algorithm
