// Verification speed of the FIR engine on real prints (DB1_B): a one-template stored FIR
// against a second impression of its finger, and a ten-finger, two-sample stored FIR
// against a print of none of its fingers (every pair compared, the worst case).
#include <benchmark/benchmark.h>

#include <memory>

#include "fir/fir_engine.h"
#include "print_templates.h"

namespace {

using vexa::bench::PrintTemplate;
using vexa::fir::FIRRecord;

// A processed record of the given templates, `samples` per finger, finger ids 1, 2, ...
std::unique_ptr<FIRRecord> Record(const std::vector<const PrintTemplate*>& templates, std::uint8_t samples) {
  auto r = std::make_unique<FIRRecord>();
  r->header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
  r->header.Version = VEXA_FIR_HEADER_VERSION;
  r->header.DataType = VEXA_FIR_DATA_PROCESSED;
  r->header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
  r->samplesPerFinger = samples;
  r->fingerCount = static_cast<std::uint8_t>(templates.size() / samples);
  for (std::uint8_t f = 0; f < r->fingerCount; ++f) r->fingers.push_back({static_cast<std::uint8_t>(f + 1), 0});
  for (const auto* t : templates) r->templates.push_back(t->Bytes);
  vexa::fir::UpdateFIRDataLength(*r, r->SumTemplateBytes());
  return r;
}

InputFIR Input(FIRHandle* handle) {
  InputFIR input{};
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = handle;
  return input;
}

void Verify(benchmark::State& state, FIRRecord& captured, FIRRecord& stored) {
  vexa::fir::CFIREngine engine;
  FIRHandle a = &captured;
  FIRHandle b = &stored;
  const InputFIR ia = Input(&a);
  const InputFIR ib = Input(&b);
  std::uint32_t result = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine.VerifyMatchEx(&ia, &ib, &result, nullptr, nullptr, 0));
}

// Prints are in finger and impression order: 8 impressions of fingers 101..110.
const PrintTemplate& At(const std::vector<PrintTemplate>& prints, int finger, int impression) {
  return prints[static_cast<size_t>((finger - 101) * 8 + impression - 1)];
}

void BM_VerifyGenuinePair(benchmark::State& state) {
  const auto prints = vexa::bench::LoadPrintTemplates("DB1_B", vexa::bench::TemplateSource::Extracted);
  if (prints.size() != 80) return state.SkipWithError("DB1_B not found");
  auto captured = Record({&At(prints, 101, 2)}, 1);
  auto stored = Record({&At(prints, 101, 1)}, 1);
  Verify(state, *captured, *stored);
}
BENCHMARK(BM_VerifyGenuinePair);

void BM_VerifyImpostorAgainstTwentyTemplates(benchmark::State& state) {
  const auto prints = vexa::bench::LoadPrintTemplates("DB1_B", vexa::bench::TemplateSource::Extracted);
  if (prints.size() != 80) return state.SkipWithError("DB1_B not found");
  std::vector<const PrintTemplate*> stored;
  for (int finger = 102; finger <= 110; ++finger)
    for (int impression = 1; impression <= 2; ++impression) stored.push_back(&At(prints, finger, impression));
  stored.push_back(&At(prints, 102, 3));
  stored.push_back(&At(prints, 102, 4));
  auto captured = Record({&At(prints, 101, 1)}, 1);
  auto storedRecord = Record(stored, 2);
  Verify(state, *captured, *storedRecord);
}
BENCHMARK(BM_VerifyImpostorAgainstTwentyTemplates);

}  // namespace
