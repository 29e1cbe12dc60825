// What the capture preview does for every good frame: build a CGrayDIB of the frame, copy
// the frame in and draw it stretched (halftone) into the preview, then free it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/ui/surface.h"
#include "ui/drawing/gray_dib.h"

namespace {

using vexa::platform::ui::MemoryDC;
using vexa::platform::ui::Rect;
using vexa::ui::CGrayDIB;

constexpr int kWidth = 248, kHeight = 292;

std::vector<std::uint8_t> Frame() {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 7) ^ (i / kWidth));
  return frame;
}

// Arguments: the preview's width and height.
void BM_PreviewFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = Frame();
  const Rect target{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  MemoryDC preview(target.width(), target.height());
  for (auto _ : state) {
    CGrayDIB dib;
    dib.Create(kWidth, kHeight, {0, 0, 0}, {222, 222, 225}, 0xFFFFFFFF);
    dib.SetBits(frame.data(), frame.size());
    dib.Draw(preview.dc(), &target);
    benchmark::DoNotOptimize(preview.surface().pixels().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreviewFrame)->Args({kWidth, kHeight})->Args({124, 146})->Args({496, 584})->Unit(benchmark::kMicrosecond);

}  // namespace
