/*
 * Derives the frame geometry of an image from its sides and a template size; the block counts
 * follow from the padded sides, the minutiae limit from the template size.
 */
#include "algorithm/extract/extraction_state.h"

#include <limits>

namespace vexa::algorithm {
namespace {

// Larger sides are refused before any buffer exists; bounding them here keeps the
// padded sizes free of overflow.
constexpr std::int32_t kGeometryMaxSide = 1 << 20;

void PaddedSide(std::int32_t side, std::int32_t& pad, std::int32_t& padded) {
  // A refused side gives 0 for both outputs, so its block count becomes 0 too.
  if (side < 0 || side > kGeometryMaxSide) {
    pad = padded = 0;
    return;
  }
  const std::int32_t rest = side % 8;
  pad = (16 - rest) / 2;
  // An odd rest needs one more pixel at the far end: 21 has rest 5 and pad 5, and 21 + 10 + 1 =
  // 32.
  padded = side + 2 * pad + (rest % 2 == 1 ? 1 : 0);
}

}  // namespace

ExtractionGeometry MakeExtractionGeometry(std::int32_t width, std::int32_t height, std::int32_t templateSize) {
  ExtractionGeometry g;
  g.Width = width;
  g.Height = height;
  PaddedSide(width, g.PadX, g.PaddedWidth);
  PaddedSide(height, g.PadY, g.PaddedHeight);
  g.BlockColumns = g.PaddedWidth / 8;
  g.BlockRows = g.PaddedHeight / 8;
  if (templateSize == static_cast<std::int32_t>(kLayout62TemplateSize)) {
    g.TemplateSize = templateSize;
    g.MinutiaeLimit = kLimitLayout62;
  } else if (templateSize == static_cast<std::int32_t>(kLargeTemplateSize)) {
    g.TemplateSize = templateSize;
    g.MinutiaeLimit = kLimitLarge;
  } else {
    g.TemplateSize = static_cast<std::int32_t>(kTemplateSize);
    g.MinutiaeLimit = kLimitStandard;
  }
  return g;
}

}  // namespace vexa::algorithm
