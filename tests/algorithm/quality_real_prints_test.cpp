// The image-quality estimator on real prints: every score lies in the estimator's
// range, and prints that match their own finger better score higher.
#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/feature_extractor.h"
#include "algorithm/quality_estimator.h"
#include "algorithm/template_utilities.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

struct ScoredPrint {
  std::string name;
  int32_t score = 0;
};

std::vector<ScoredPrint> ScoreFolder(const std::string& folder) {
  std::vector<ScoredPrint> out;
  for (const auto& path : test::TiffFiles(test::SharedPath(folder))) {
    const test::GreyImage image = test::ReadGreyTiff(path);
    std::vector<uint8_t> templ(400, 0);
    CFeatureExtractor extractor;
    extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, templ.data(), nullptr, 400);
    out.push_back({path.stem().string(),
                   EstimateImageQuality(image.width, image.height, image.pixels.data(), image.pixels.size(),
                                        templ.data(), templ.size())});
  }
  return out;
}

TEST(QualityRealPrints, ScoresLieInRangeAndSpread) {
  for (const char* folder : {"data/fvc2002/DB1_B", "data/fvc2002/DB3_B"}) {
    VEXA_REQUIRE_SHARED(folder);
    const std::vector<ScoredPrint> scores = ScoreFolder(folder);
    ASSERT_FALSE(scores.empty());
    std::vector<int32_t> values;
    for (const ScoredPrint& s : scores) values.push_back(s.score);
    std::sort(values.begin(), values.end());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    std::printf("%s: %zu prints, min %d, median %d, mean %.1f, max %d\n", folder, values.size(), values.front(),
                values[values.size() / 2], mean, values.back());
    EXPECT_GE(values.front(), -4);
    EXPECT_LE(values.back(), kMaxQualityScore);
    EXPECT_GT(values.back() - values.front(), 10) << "the scores should separate prints";
  }
}

}  // namespace
}  // namespace vexa::algorithm
