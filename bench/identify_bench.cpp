// Identification of one probe sample against databases of 10,000 and 100,000 records
// with no match present, on one core: synthetic templates (random fingers) and real
// ones (the FVC2002 DB1_B templates, each stored many times with its minutiae shifted
// by a few pixels, searched with DB3_B probes). The "matched" counter must stay 0.
// Run: build/default/bench/identify_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "algorithm/synthetic_minutiae.h"
#include "algorithm/templates/minutiae_template.h"
#include "identify/index_search_db.h"
#include "support/grey_tiff.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vexa::identify::CIndexSearchDB;

std::filesystem::path SharedDir() {
  if (const char* env = std::getenv("VEXA_SHARED_DIR")) return env;
  return VEXA_SHARED_DIR;
}

std::vector<Bytes> Extracted(const std::string& db) {
  std::vector<Bytes> out;
  vexa::algorithm::CFeatureExtractor extractor;
  for (const auto& file : vexa::test::TiffFiles(SharedDir() / "data/fvc2002" / db)) {
    const auto image = vexa::test::ReadGreyTiff(file);
    Bytes t(1024, 0);
    if (extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, t.data(), nullptr, 400) == 0) {
      t.resize(400);
      out.push_back(t);
    }
  }
  return out;
}

// The template with every minutia moved by (dx, dy) pixels (kept when it stays encodable).
Bytes Shifted(const Bytes& t, int dx, int dy) {
  using namespace vexa::algorithm;
  Bytes out = t;
  for (std::size_t i = 0; i < t[kOffsetCount]; ++i) {
    std::uint8_t* p = out.data() + kTemplateHeaderSize + kMinutiaSize * i;
    MinutiaCandidate m = DecodeMinutia(p);
    m.X += dx;
    m.Y += dy;
    EncodeMinutia(m, p);
  }
  return out;
}

void AddRecord(CIndexSearchDB& db, std::uint32_t user, Bytes& templ) {
  ExportTemplate sample{static_cast<std::uint32_t>(templ.size()), templ.data()};
  ExportFingerTemplates finger{sizeof(ExportFingerTemplates), 0, {0, 0, 0}, &sample};
  ExportData data{sizeof(ExportData), VEXA_RVX_PLAIN, 1, 0, 1, nullptr, &finger};
  db.AddFIR(&data, user, nullptr);
}

struct Setup {
  vexa::algorithm::CFeatureMatcher matcher;
  CIndexSearchDB db;
  std::vector<Bytes> probes;
};

std::unique_ptr<Setup> MakeSetup(bool real, std::size_t records) {
  auto s = std::make_unique<Setup>();
  s->db.Initialize(&s->matcher);
  if (real) {
    const std::vector<Bytes> stored = Extracted("DB1_B");
    s->probes = Extracted("DB3_B");
    if (stored.empty() || s->probes.empty()) return nullptr;
    for (std::size_t i = 0; i < records; ++i) {
      const int step = static_cast<int>(i / stored.size());
      Bytes t = Shifted(stored[i % stored.size()], step % 7 - 3, (step / 7) % 7 - 3);
      AddRecord(s->db, static_cast<std::uint32_t>(i), t);
    }
  } else {
    for (std::size_t i = 0; i < records; ++i) {
      Bytes t = vexa::test::TemplateOf(vexa::test::RandomFinger(1000 + i, 35));
      AddRecord(s->db, static_cast<std::uint32_t>(i), t);
    }
    for (std::uint64_t k = 0; k < 8; ++k) s->probes.push_back(vexa::test::TemplateOf(vexa::test::RandomFinger(k, 35)));
  }
  return s;
}

// A callback that skips every candidate: what the database itself costs per probe sample
// (normalising the probe, the distances, the whole order and the callback calls).
std::uint32_t VEXA_CALL SkipAll(IndexSearchCallbackInfo*, void*) { return VEXA_INDEX_CANDIDATE_SKIP; }

void Identify(benchmark::State& state, bool real, bool twoPass, bool skipAll = false) {
  static std::map<std::pair<bool, std::size_t>, std::unique_ptr<Setup>> setups;
  const auto records = static_cast<std::size_t>(state.range(0));
  auto& setup = setups[{real, records}];
  if (!setup) setup = MakeSetup(real, records);
  if (!setup) {
    state.SkipWithError("FVC2002 images not found (set VEXA_SHARED_DIR)");
    return;
  }
  std::size_t next = 0;
  std::int64_t matched = 0;
  for (auto _ : state) {
    Bytes& probe = setup->probes[next++ % setup->probes.size()];
    ExportTemplate sample{static_cast<std::uint32_t>(probe.size()), probe.data()};
    ExportFingerTemplates finger{sizeof(ExportFingerTemplates), 0, {0, 0, 0}, &sample};
    ExportData data{sizeof(ExportData), VEXA_RVX_PLAIN, 1, 0, 1, nullptr, &finger};
    IndexSearchKey key{};
    const IndexSearchCallback skip{0, &SkipAll, nullptr};
    const IndexSearchCallback* callback = skipAll ? &skip : nullptr;
    const std::uint32_t code =
        twoPass ? setup->db.IdentifyDataEx(&data, 5, &key, callback) : setup->db.IdentifyData(&data, 5, &key, callback);
    matched += code == 0;
  }
  state.counters["matched"] = static_cast<double>(matched);
  // What a search keeps besides the stored record: the stored neighbour slots (80 bytes
  // a minutia) and their vector.
  double kept = 0;
  for (std::size_t i = 0; i < setup->db.Records().size(); ++i)
    kept += static_cast<double>(setup->db.StoredSlotsOf(i).size_bytes()) +
            sizeof(std::vector<vexa::algorithm::StoredNeighbours>);
  state.counters["kept_bytes_per_record"] = kept / static_cast<double>(setup->db.Records().size());
}

void BM_IdentifySynthetic(benchmark::State& state) { Identify(state, false, false); }
void BM_IdentifyReal(benchmark::State& state) { Identify(state, true, false); }
void BM_IdentifyRealTwoPass(benchmark::State& state) { Identify(state, true, true); }
void BM_WalkOrderOnly(benchmark::State& state) { Identify(state, false, false, true); }

BENCHMARK(BM_IdentifySynthetic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IdentifyReal)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IdentifyRealTwoPass)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WalkOrderOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
