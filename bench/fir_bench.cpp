// FIR codec speed: writing and reading a processed FIR (ten fingers, two 400-byte
// templates each) and a raw FIR (two 280 x 320 images) in each format, and the text form.
#include <benchmark/benchmark.h>

#include "fir/fir_codec.h"
#include "fir/fir_test_records.h"
#include "fir/text_codec.h"

namespace {

using vexa::fir::FIRRecord;

// Only the finger and template lists and their header fields are replaced; the rest,
// samplesPerFinger included, stays as OneFingerRecord sets it.
FIRRecord TenFingerRecord() {
  FIRRecord r = vexa::fir::test::OneFingerRecord();
  r.header.DataType = VEXA_FIR_DATA_PROCESSED;
  r.fingerCount = 10;
  r.fingers.clear();
  r.templates.clear();
  for (std::uint8_t f = 0; f < 10; ++f) {
    // Ids run from 1 to 10. The second value grows by 808 per finger: 0, 808, 1616, up to 7272.
    r.fingers.push_back({static_cast<std::uint8_t>(f + 1), f * 2u * 404u});
    for (int s = 0; s < 2; ++s) r.templates.push_back(vexa::fir::test::MinutiaeTemplateBytes(92, false));
  }
  // Must follow the loop, because the length is summed from the templates now in the record.
  vexa::fir::UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

FIRRecord RawImageRecord() {
  FIRRecord r = vexa::fir::test::OneFingerRecord();
  r.imageWidth = 280;
  r.imageHeight = 320;
  // Each template becomes one image of 89,600 equal bytes; their number stays that of the base
  // record.
  for (auto& t : r.templates) t.assign(280 * 320, 0x7F);
  vexa::fir::UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

// The first argument is the format, the second turns encryption on. Output and parsed record are
// new in each iteration, so their allocation is timed too.
void WriteAndRead(benchmark::State& state, const FIRRecord& record) {
  const auto format = static_cast<std::uint32_t>(state.range(0));
  const bool encrypt = state.range(1) != 0;
  size_t bytes = 0;
  for (auto _ : state) {
    vexa::fir::SerializedFIR fir;
    vexa::fir::SerializeRecord(record, format, encrypt, fir);
    const auto all = fir.Bytes();
    FIRRecord back;
    benchmark::DoNotOptimize(vexa::fir::ParseFIRBytes(all.data(), all.size(), back));
    bytes = all.size();
  }
  // Bytes are those of the serialized form, counted once although each iteration writes and reads
  // them.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ProcessedFIR(benchmark::State& state) {
  // Static, because the library may call this function repeatedly while it settles the iteration
  // count.
  static const FIRRecord record = TenFingerRecord();
  WriteAndRead(state, record);
}
BENCHMARK(BM_ProcessedFIR)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {0, 1}});

void BM_RawFIR(benchmark::State& state) {
  static const FIRRecord record = RawImageRecord();
  WriteAndRead(state, record);
}
BENCHMARK(BM_RawFIR)->ArgsProduct({{1, 4, 5, 6}, {0, 1}});

void BM_TextForm(benchmark::State& state) {
  vexa::fir::SerializedFIR fir;
  vexa::fir::SerializeRecord(TenFingerRecord(), 1, true, fir);
  const auto bytes = fir.Bytes();
  vexa::fir::CTextBaseEnDe codec;
  for (auto _ : state) {
    const std::string text = codec.Encode(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(codec.Decode(text.c_str(), text.size()).size());
  }
  // The rate is in binary bytes, not text characters.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TextForm);

}  // namespace
