// Speed of the image-quality estimator on real prints of both FVC2002 B sets (an
// enrolment rates two scans per finger; a quality request rates every image of a FIR).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/quality/quality_estimator.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace {

struct Print {
  vexa::test::GreyImage image;
  std::vector<std::uint8_t> templ;
};

Print Load(const std::string& relative) {
  Print p{vexa::test::ReadGreyTiff(vexa::test::SharedPath(relative)), std::vector<std::uint8_t>(1024, 0)};
  vexa::algorithm::CFeatureExtractor extractor;
  extractor.ExtractFeatures(p.image.pixels.data(), 0, p.image.width, p.image.height, p.templ.data(), nullptr, 400);
  return p;
}

void BM_EstimateFingerprintQuality(benchmark::State& state, const char* relative) {
  if (!std::filesystem::exists(vexa::test::SharedPath(relative))) {
    state.SkipWithError("shared test data not found (set VEXA_SHARED_DIR)");
    return;
  }
  const Print p = Load(relative);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::algorithm::EstimateFingerprintQuality(
        p.image.width, p.image.height, p.image.pixels.data(), p.image.pixels.size(), p.templ.data(), p.templ.size()));
  }
  state.SetLabel(std::to_string(p.image.width) + "x" + std::to_string(p.image.height));
}

BENCHMARK_CAPTURE(BM_EstimateFingerprintQuality, db1_388x374, "data/fvc2002/DB1_B/101_1.tif")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EstimateFingerprintQuality, db3_300x300, "data/fvc2002/DB3_B/101_1.tif")
    ->Unit(benchmark::kMillisecond);

}  // namespace
