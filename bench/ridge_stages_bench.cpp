// Time of the ridge stages (period, binarisation, thinning with staircase removal,
// labelling) on the maps that extraction makes for one FVC2002 DB1_B print (388 x 374,
// a 400 x 384 padded frame). The maps are captured once through the debug sink.
// Run: build/default/bench/ridge_stages_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "algorithm/extract/binarize.h"
#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "algorithm/extract/ridge_period.h"
#include "algorithm/extract/thinning.h"
#include "support/grey_tiff.h"

namespace {

using vexa::algorithm::MapKind;

// Keeps a copy of every map of one extraction.
class MapCapture : public vexa::algorithm::ExtractionSink {
 public:
  void OnMap(std::string_view name, MapKind, std::int32_t width, std::int32_t height,
             const std::uint8_t* pixels) override {
    maps_[std::string(name)] = std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(width) * height);
    if (name == "smoothed") {
      width_ = width;
      height_ = height;
    }
  }
  const std::vector<std::uint8_t>& map(const std::string& name) { return maps_[name]; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

 private:
  std::map<std::string, std::vector<std::uint8_t>> maps_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The inputs of each stage, from one extraction of the first DB1_B print.
struct StageInputs {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> smoothed, sectors, orientation, periods, binarised, skeleton;
};

const StageInputs* Inputs() {
  static const StageInputs inputs = [] {
    StageInputs in;
    const char* env = std::getenv("VEXA_SHARED_DIR");
    const std::filesystem::path dir = std::filesystem::path(env ? env : VEXA_SHARED_DIR) / "data/fvc2002/DB1_B";
    const auto files = vexa::test::TiffFiles(dir);
    if (files.empty()) return in;
    const auto image = vexa::test::ReadGreyTiff(files.front());
    MapCapture capture;
    {
      vexa::algorithm::CFeatureExtractor extractor;
      extractor.SetSink(&capture);
      std::vector<std::uint8_t> out(1024);
      std::uint32_t length = 0;
      extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400);
    }
    in.width = capture.width();
    in.height = capture.height();
    in.smoothed = capture.map("smoothed");
    in.sectors = capture.map("block_sectors");
    in.orientation = capture.map("orientation_2");
    in.periods.resize(in.sectors.size());
    in.binarised = in.smoothed;
    vexa::algorithm::EstimateRidgePeriod(in.width, in.height, in.smoothed.data(), in.sectors.data(), in.periods.data());
    vexa::algorithm::BinarizeRidges(in.width, in.height, in.binarised.data(), in.orientation.data(), in.periods.data());
    in.skeleton = in.binarised;
    vexa::algorithm::ThinRidges(in.width, in.height, in.skeleton.data());
    vexa::algorithm::RemoveStaircasePixels(in.width, in.height, in.skeleton.data());
    return in;
  }();
  return inputs.width > 0 && !inputs.orientation.empty() ? &inputs : nullptr;
}

#define VEXA_STAGE_INPUTS(state)                                           \
  const StageInputs* in = Inputs();                                        \
  if (in == nullptr) {                                                     \
    state.SkipWithError("FVC2002 images not found (set VEXA_SHARED_DIR)"); \
    return;                                                                \
  }

void BM_EstimateRidgePeriod(benchmark::State& state) {
  VEXA_STAGE_INPUTS(state);
  std::vector<std::uint8_t> periods(in->sectors.size());
  for (auto _ : state) {
    vexa::algorithm::EstimateRidgePeriod(in->width, in->height, in->smoothed.data(), in->sectors.data(),
                                         periods.data());
    benchmark::DoNotOptimize(periods.data());
  }
}

void BM_BinarizeRidges(benchmark::State& state) {
  VEXA_STAGE_INPUTS(state);
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    frame = in->smoothed;
    vexa::algorithm::BinarizeRidges(in->width, in->height, frame.data(), in->orientation.data(), in->periods.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_ThinRidgesAndStaircase(benchmark::State& state) {
  VEXA_STAGE_INPUTS(state);
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    frame = in->binarised;
    vexa::algorithm::ThinRidges(in->width, in->height, frame.data());
    vexa::algorithm::RemoveStaircasePixels(in->width, in->height, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_LabelSkeleton(benchmark::State& state) {
  VEXA_STAGE_INPUTS(state);
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    frame = in->skeleton;
    vexa::algorithm::LabelSkeleton(0, in->width, in->height, 0, in->width, in->height, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

BENCHMARK(BM_EstimateRidgePeriod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinarizeRidges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThinRidgesAndStaircase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelSkeleton)->Unit(benchmark::kMicrosecond);

}  // namespace
