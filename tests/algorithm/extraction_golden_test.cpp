// Golden CRC-32s of every intermediate map of extraction, and of the template, for a
// fixed set of public prints: any change to what a stage computes shows here. When a
// change is intended, the failure message gives the new values to pin.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "algorithm/templates/minutiae_template.h"
#include "support/grey_tiff.h"
#include "support/map_crcs.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

using test::Crc32;
using test::CrcSink;

struct Golden {
  const char* image;
  std::map<std::string, std::uint32_t> crcs;  // every map, and "template"
  std::int32_t coreX, coreY, coreDirection;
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
    std::vector<std::uint8_t> out(1024, 0);
    std::uint32_t length = 0;
    {
      CFeatureExtractor extractor;
      extractor.SetSink(&sink);
      EXPECT_EQ(extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400),
                0)
          << golden.image;
    }
    sink.crcs["template"] = Crc32(out.data(), 400);
    const SingularPoints points = sink.points;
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

// The header word and the ridge value byte of an extracted template come from its own
// extraction: normalising another template in between leaves no trace in it.
TEST(ExtractionGolden, NoBytesOfAnotherTemplateReachAnExtractedOne) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B/103_2.tif");
  const test::GreyImage image = test::ReadGreyTiff(test::SharedPath("data/fvc2002/DB3_B/103_2.tif"));
  auto extract = [&] {
    std::vector<std::uint8_t> out(1024, 0);
    CFeatureExtractor extractor;
    EXPECT_EQ(extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), nullptr, 400),
              0);
    return out;
  };
  const std::vector<std::uint8_t> first = extract();
  std::vector<std::uint8_t> foreign(kLargeTemplateSize, 0);
  TemplateHeaderRecord header;
  header.Count = 3;
  header.HalfWidth = 150;
  header.HalfHeight = 150;
  header.HeaderWord = 0xCAFEF00D;
  header.RidgeValue = 77;
  header.Limit = kLimitLarge;
  const MinutiaCandidate list[3] = {{10, 1, 20, 30}, {50, 0, -40, 12}, {90, 1, 5, -60}};
  ASSERT_EQ(WriteTemplate(foreign.data(), foreign.size(), header, list, {140, 150}), 0);
  NormalizeTemplate(foreign.data(), foreign.size());
  const std::vector<std::uint8_t> second = extract();
  EXPECT_EQ(second, first);
  EXPECT_EQ(ReadU32(second.data() + kOffsetHeaderWord), 0u);
  EXPECT_EQ(second[kOffsetRidgeValue], 0);
}

}  // namespace
}  // namespace vexa::algorithm
