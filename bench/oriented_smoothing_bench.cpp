// Time of the two oriented-smoothing passes over a 400 x 384 padded frame (the size of
// a 388 x 374 print) with slowly turning orientation codes.
// Run: build/default/bench/oriented_smoothing_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "algorithm/extract/oriented_smoothing.h"

namespace {

constexpr int kWidth = 400, kHeight = 384;

struct Inputs {
  std::vector<std::uint8_t> frame, blocks, pixels;
};

const Inputs& MakeInputs() {
  static const Inputs in = [] {
    Inputs r;
    std::mt19937 rng(3);
    r.frame.resize(kWidth * kHeight);
    for (auto& v : r.frame) v = static_cast<std::uint8_t>(rng());
    for (int y = 0; y < kHeight / 8; ++y)
      for (int x = 0; x < kWidth / 8; ++x) r.blocks.push_back(static_cast<std::uint8_t>((x * 3 + y * 2) % 120));
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) r.pixels.push_back(static_cast<std::uint8_t>((x / 3 + y / 2) % 120));
    vexa::algorithm::SmoothingKernels();
    return r;
  }();
  return in;
}

void BM_SmoothAlongBlockDirections(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    frame = in.frame;
    vexa::algorithm::SmoothAlongBlockDirections(kWidth, kHeight, frame.data(), in.blocks.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_SmoothAlongPixelOrientation(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    frame = in.frame;
    vexa::algorithm::SmoothAlongPixelOrientation(kWidth, kHeight, frame.data(), in.pixels.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

BENCHMARK(BM_SmoothAlongBlockDirections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothAlongPixelOrientation)->Unit(benchmark::kMicrosecond);

}  // namespace
