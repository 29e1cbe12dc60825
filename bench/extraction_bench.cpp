// Extraction time per image on the public FVC2002 images (DB1_B 388 x 374, DB3_B
// 300 x 300), the time of each stage on DB1_B, and the throughput of extraction on 1,
// 2, 4, 8 and all threads (all cores, capped by VEXA_THREADS).
// Run: build/default/bench/extraction_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "platform/threads.h"
#include "support/grey_tiff.h"

namespace {

// Times feature extraction over the images of two fingerprint sets, as a whole and stage by stage.
// Images are kept in static vectors once read, so file reading stays outside the timed loops. The
// whole-image runs cycle through a set and report the share of extractions that returned 0; the
// stage run installs a sink whose callback charges the time since the previous map to the map just
// delivered. The VEXA_SHARED_DIR environment variable overrides the compiled-in data path.
std::filesystem::path SharedDir() {
  if (const char* env = std::getenv("VEXA_SHARED_DIR")) return env;
  return VEXA_SHARED_DIR;
}

std::vector<vexa::test::GreyImage> ReadImages(const std::string& db) {
  std::vector<vexa::test::GreyImage> images;
  for (const auto& file : vexa::test::TiffFiles(SharedDir() / "data/fvc2002" / db))
    images.push_back(vexa::test::ReadGreyTiff(file));
  return images;
}

// Read once, also when several benchmark threads ask at once.
const std::vector<vexa::test::GreyImage>& Images(const std::string& db) {
  static const std::vector<vexa::test::GreyImage> db1 = ReadImages("DB1_B"), db3 = ReadImages("DB3_B");
  return db == "DB1_B" ? db1 : db3;
}

void ExtractDatabase(benchmark::State& state, const std::string& db) {
  const auto& images = Images(db);
  if (images.empty()) {
    state.SkipWithError("FVC2002 images not found (set VEXA_SHARED_DIR)");
    return;
  }
  vexa::algorithm::CFeatureExtractor extractor;
  std::vector<std::uint8_t> out(1024);
  size_t next = 0, passed = 0;
  for (auto _ : state) {
    const auto& image = images[next];
    next = (next + 1) % images.size();
    std::uint32_t length = 0;
    const std::int32_t r =
        extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400);
    passed += r == 0;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["passed"] = benchmark::Counter(static_cast<double>(passed) / static_cast<double>(state.iterations()));
}

// Time between consecutive maps of the debug sink: the cost of the stages that made
// each map, in milliseconds per image.
class StageClock : public vexa::algorithm::ExtractionSink {
 public:
  using Clock = std::chrono::steady_clock;
  void Start() { last_ = Clock::now(); }
  void OnMap(std::string_view name, vexa::algorithm::MapKind, std::int32_t, std::int32_t,
             const std::uint8_t*) override {
    const Clock::time_point now = Clock::now();
    milliseconds_[std::string(name)] += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = Clock::now();
  }
  const std::map<std::string, double>& Totals() const { return milliseconds_; }

 private:
  Clock::time_point last_;
  std::map<std::string, double> milliseconds_;
};

// Per-stage times on DB1_B, as counters named after the map each stage ends with.
void BM_StagesDB1(benchmark::State& state) {
  const auto& images = Images("DB1_B");
  if (images.empty()) {
    state.SkipWithError("FVC2002 images not found (set VEXA_SHARED_DIR)");
    return;
  }
  StageClock clock;
  vexa::algorithm::CFeatureExtractor extractor;
  extractor.SetSink(&clock);
  std::vector<std::uint8_t> out(1024);
  size_t next = 0;
  for (auto _ : state) {
    const auto& image = images[next];
    next = (next + 1) % images.size();
    clock.Start();
    extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), nullptr, 400);
  }
  for (const auto& [name, ms] : clock.Totals())
    if (ms / static_cast<double>(state.iterations()) >= 0.05)
      state.counters[name] = benchmark::Counter(ms / static_cast<double>(state.iterations()));
}

void BM_ExtractDB1(benchmark::State& state) { ExtractDatabase(state, "DB1_B"); }
void BM_ExtractDB3(benchmark::State& state) { ExtractDatabase(state, "DB3_B"); }

// Extraction throughput on the benchmark's thread count: every thread extracts the
// DB1_B and DB3_B images in turn with an extractor of its own, each starting at another
// image. items_per_second is images per second over all threads together, and Time
// its inverse (wall time per image).
void BM_ExtractThreads(benchmark::State& state) {
  const auto& db1 = Images("DB1_B");
  const auto& db3 = Images("DB3_B");
  if (db1.empty() || db3.empty()) {
    state.SkipWithError("FVC2002 images not found (set VEXA_SHARED_DIR)");
    return;
  }
  std::vector<const vexa::test::GreyImage*> images;
  for (const auto* db : {&db1, &db3})
    for (const auto& image : *db) images.push_back(&image);
  const vexa::algorithm::CFeatureExtractor extractor;
  std::vector<std::uint8_t> out(1024);
  size_t next = static_cast<size_t>(state.thread_index()) * 17 % images.size();
  for (auto _ : state) {
    const vexa::test::GreyImage& image = *images[next];
    next = (next + 1) % images.size();
    extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), nullptr, 400);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// 1, 2, 4, 8 and all threads, each count once.
void ThreadCounts(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(vexa::platform::WorkerThreadCount());
  for (int n : {1, 2, 4, 8})
    if (n < all) b->Threads(n);
  b->Threads(all);
}

BENCHMARK(BM_ExtractDB1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractDB3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StagesDB1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractThreads)->Apply(ThreadCounts)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
