// The image-quality estimator on real prints: every score lies in the estimator's
// range, and the prints it rates better match the other impressions of their finger
// better.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "algorithm/quality/quality_estimator.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

using Template = std::array<std::uint8_t, 1024>;

struct ScoredPrint {
  std::string name;  // e.g. "101_1"
  std::int32_t quality = 0;
  Template templ{};
};

Template Extract(const test::GreyImage& image) {
  Template templ{};
  CFeatureExtractor extractor;
  extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, templ.data(), nullptr, 400);
  return templ;
}

std::int32_t Quality(const test::GreyImage& image, const Template& templ) {
  return EstimateImageQuality(image.width, image.height, image.pixels.data(), image.pixels.size(), templ.data(), 400);
}

std::vector<ScoredPrint> ScoreFolder(const std::string& folder) {
  std::vector<ScoredPrint> out;
  for (const auto& path : test::TiffFiles(test::SharedPath(folder))) {
    const test::GreyImage image = test::ReadGreyTiff(path);
    ScoredPrint p;
    p.name = path.stem().string();
    // The template has to exist before the score, because the estimator takes it as input.
    p.templ = Extract(image);
    p.quality = Quality(image, p.templ);
    out.push_back(p);
  }
  return out;
}

// Cuts the name at the first underscore, so "101_1" and "101_2" both give "101". A name without
// one is returned whole and then forms a finger of its own.
std::string FingerOf(const std::string& name) { return name.substr(0, name.find('_')); }

// Mean matcher score of each print against the other impressions of its finger.
std::vector<double> MeanGenuineScores(const std::vector<ScoredPrint>& prints) {
  const CFeatureMatcher matcher;
  std::vector<double> means;
  for (const ScoredPrint& p : prints) {
    double sum = 0;
    int n = 0;
    for (const ScoredPrint& q : prints) {
      if (&p == &q || FingerOf(p.name) != FingerOf(q.name)) continue;
      std::int32_t score = 0, matched = 0;
      if (matcher.GetMatchScore(p.templ.data(), p.templ.size(), q.templ.data(), q.templ.size(), &score, &matched) != 0)
        score = 0;
      sum += score;
      ++n;
    }
    means.push_back(n == 0 ? 0.0 : sum / n);
  }
  return means;
}

class QualityRealPrints : public ::testing::TestWithParam<const char*> {};

TEST_P(QualityRealPrints, ScoresLieInRangeAndBetterPrintsScoreHigher) {
  VEXA_REQUIRE_SHARED(GetParam());
  const std::vector<ScoredPrint> prints = ScoreFolder(GetParam());
  ASSERT_GE(prints.size(), 8u);
  std::vector<std::int32_t> values;
  for (const ScoredPrint& p : prints) values.push_back(p.quality);
  std::sort(values.begin(), values.end());
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  std::printf("%s: %zu prints, min %d, quartiles %d / %d / %d, mean %.1f, max %d\n", GetParam(), values.size(),
              values.front(), values[values.size() / 4], values[values.size() / 2], values[3 * values.size() / 4], mean,
              values.back());
  EXPECT_GE(values.front(), -4);
  EXPECT_LE(values.back(), kMaxQualityScore);

  // The better half by quality matches its own finger better than the worse half.
  const std::vector<double> genuine = MeanGenuineScores(prints);
  std::vector<size_t> order(prints.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return prints[a].quality < prints[b].quality; });
  double low = 0, high = 0;
  const size_t half = order.size() / 2;
  for (size_t i = 0; i < half; ++i) low += genuine[order[i]];
  for (size_t i = half; i < order.size(); ++i) high += genuine[order[i]];
  low /= static_cast<double>(half);
  high /= static_cast<double>(order.size() - half);
  std::printf("%s: mean genuine score of the worse half %.0f, of the better half %.0f\n", GetParam(), low, high);
  EXPECT_GT(high, low);
}

// Each folder is a test of its own, so prints are ranked and matched only within their own set.
INSTANTIATE_TEST_SUITE_P(Fvc2002, QualityRealPrints, ::testing::Values("data/fvc2002/DB1_B", "data/fvc2002/DB3_B"));

}  // namespace
}  // namespace vexa::algorithm
