// Extraction of arbitrary image bytes at arbitrary sizes: a width, a height and a
// template size from the front of the input, the image from the rest (repeated to
// fill the image).
#include <cstdint>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/templates/minutiae_template.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  vexa::fuzz::FuzzInput in(data, size);
  // Mostly small sides, which keep runs fast; bit 14 allows sides up to 1100, past the
  // largest accepted size, and bit 15 tries negatives.
  auto side = [](std::uint32_t v) {
    const std::int32_t magnitude = static_cast<std::int32_t>((v & 0x3FFF) % ((v & 0x4000) != 0 ? 1100 : 200));
    return (v & 0x8000) != 0 ? -magnitude : magnitude;
  };
  const std::int32_t width = side(in.Take(2)), height = side(in.Take(2));
  static constexpr std::int32_t kSizes[] = {0, 1, 256, 400, 600, 1024};
  const std::int32_t templateSize = kSizes[in.Take(1) % 6];

  const size_t area = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 1;
  std::vector<std::uint8_t> image(area, 255);
  if (in.RestSize() > 0)
    for (size_t i = 0; i < area; ++i) image[i] = in.Rest()[i % in.RestSize()];

  std::vector<std::uint8_t> out(1024, 0);
  std::uint32_t length = 0;
  vexa::algorithm::CFeatureExtractor extractor;
  const std::int32_t r = extractor.ExtractFeatures(image.data(), 0, width, height, out.data(), &length, templateSize);
  if (r == 0 && vexa::algorithm::CheckMinutiaeTemplate(out.size(), out.data()) != 0) __builtin_trap();
  return 0;
}
