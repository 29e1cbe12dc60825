// Device-family template conversion: one 30-minutia template out of the library's own
// form into each kind of type and back, and reading the keys in effect.
#include <benchmark/benchmark.h>

#include <vector>

#include "fir/rvx_keys.h"
#include "fir/rvx_template.h"
#include "fir/rvx_test_templates.h"
#include "vexa/conversion.h"

namespace {

using vexa::fir::ConvertRvxTemplate;

// Built at the first call and then shared. The benchmark asks for it before its loop, so building
// it is not timed.
const std::vector<std::uint8_t>& Template() {
  static const std::vector<std::uint8_t> t = vexa::fir::test::FinishedTemplate(7, 30);
  return t;
}

void BM_EncodeDecode(benchmark::State& state) {
  const auto type = static_cast<std::uint32_t>(state.range(0));
  const vexa::fir::RvxKeys keys = vexa::fir::DefaultRvxKeys();
  const auto& t = Template();
  std::vector<std::uint8_t> encoded, back;
  for (auto _ : state) {
    ConvertRvxTemplate(VEXA_RVX_NATIVE, t.data(), static_cast<std::uint32_t>(t.size()), type, &encoded, 1, keys);
    const std::uint32_t lead = type == VEXA_RVX_AES_404 ? vexa::fir::kRvxAes404Lead : 0;
    ConvertRvxTemplate(type, encoded.data() + lead, static_cast<std::uint32_t>(encoded.size() - lead), VEXA_RVX_NATIVE,
                       &back, 1, keys);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_EncodeDecode)
    ->Arg(VEXA_RVX_DES)
    ->Arg(VEXA_RVX_SEED)
    ->Arg(VEXA_RVX_AES_404)
    ->Arg(VEXA_RVX_COMPACT)
    ->Arg(VEXA_RVX_AES_FITTED_LAST)
    ->Arg(VEXA_RVX_ANSI)
    ->Arg(VEXA_RVX_NATIVE);

void BM_CurrentKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vexa::fir::CurrentRvxKeys());
}
BENCHMARK(BM_CurrentKeys);

}  // namespace
