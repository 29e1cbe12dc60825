// The image-quality estimator on arbitrary image bytes, sizes and templates: a width
// and a height from the front of the input, then a template length and the template
// bytes, the image from the rest (repeated to fill the image). Every score lies in the
// estimator's range.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "algorithm/quality/quality_estimator.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  vexa::fuzz::FuzzInput in(data, size);
  // Mostly small sides, odd ones included; bit 14 allows sides past the largest rated
  // one, bit 15 tries negatives.
  auto side = [](std::uint32_t v) {
    const std::int32_t magnitude = static_cast<std::int32_t>((v & 0x3FFF) % ((v & 0x4000) != 0 ? 2100 : 160));
    return (v & 0x8000) != 0 ? -magnitude : magnitude;
  };
  const std::int32_t width = side(in.Take(2)), height = side(in.Take(2));
  const size_t templateSize = std::min<size_t>(in.Take(2) % 1025, in.RestSize());
  const std::vector<std::uint8_t> templ(in.Rest(), in.Rest() + templateSize);
  vexa::fuzz::FuzzInput rest(in.Rest() + templateSize, in.RestSize() - templateSize);

  const size_t area = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 1;
  std::vector<std::uint8_t> image(area, 255);
  if (rest.RestSize() > 0)
    for (size_t i = 0; i < area; ++i) image[i] = rest.Rest()[i % rest.RestSize()];
  // A short image buffer must be refused, never read past.
  const size_t given = (area > 1 && (templateSize & 1) != 0) ? area - 1 : area;
  const std::int32_t score =
      vexa::algorithm::EstimateFingerprintQuality(width, height, image.data(), given, templ.data(), templ.size());
  if (score < -4 || score > vexa::algorithm::kMaxQualityScore) __builtin_trap();
  return 0;
}
