// Golden CRC-32s of every intermediate map of extraction, and of the template, for a
// fixed set of public prints: any change to what a stage computes shows here. When a
// change is intended, the failure message gives the new values to pin.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/debug_sink.h"
#include "algorithm/extraction_state.h"
#include "algorithm/feature_extractor.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

class CrcSink : public ExtractionSink {
 public:
  void OnMap(std::string_view name, MapKind, int32_t width, int32_t height, const uint8_t* pixels) override {
    crcs[std::string(name)] = Crc32(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  std::map<std::string, std::uint32_t> crcs;
};

struct Golden {
  const char* image;
  std::map<std::string, std::uint32_t> crcs;  // every map, and "template"
  int32_t coreX, coreY, coreDirection;
};

const Golden kGolden[] = {
#include "extraction_golden.inc"
};

TEST(ExtractionGolden, EveryIntermediateMapOfFixedPrints) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  for (const Golden& golden : kGolden) {
    const test::GreyImage image = test::ReadGreyTiff(test::SharedPath(std::string("data/fvc2002/") + golden.image));
    ASSERT_FALSE(image.empty()) << golden.image;
    CrcSink sink;
    SetExtractionSink(&sink);
    std::vector<std::uint8_t> out(1024, 0);
    std::uint32_t length = 0;
    {
      CFeatureExtractor extractor;
      EXPECT_EQ(extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400),
                0)
          << golden.image;
    }
    SetExtractionSink(nullptr);
    sink.crcs["template"] = Crc32(out.data(), 400);
    const SingularPoints points = ProcessExtractionState().Points;
    std::string now = std::string("{\"") + golden.image + "\", {";
    for (const auto& [name, crc] : sink.crcs) {
      char entry[96];
      std::snprintf(entry, sizeof entry, "{\"%s\", 0x%08Xu}, ", name.c_str(), crc);
      now += entry;
    }
    now += "}, " + std::to_string(points.CoreX) + ", " + std::to_string(points.CoreY) + ", " +
           std::to_string(points.CoreDirection) + "},";
    EXPECT_EQ(sink.crcs, golden.crcs) << "now:\n" << now;
    EXPECT_EQ(points.CoreX, golden.coreX) << golden.image;
    EXPECT_EQ(points.CoreY, golden.coreY) << golden.image;
    EXPECT_EQ(points.CoreDirection, golden.coreDirection) << golden.image;
  }
}

}  // namespace
}  // namespace vexa::algorithm
