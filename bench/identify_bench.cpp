// Identification of one probe sample against databases of 10,000 to 1,000,000 records
// with no match present, on one thread or on every core: synthetic templates (random
// fingers) and real ones (the FVC2002 DB1_B templates, each stored many times with its
// minutiae shifted by a few pixels and every minutia jittered by up to two, searched with
// DB3_B probes). The "matched" counter must stay 0. "db_bytes_per_record" is what the
// process grew by while the database was filled, per record; "threads" is the search's.
// Run: build/default/bench/identify_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/feature_matcher.h"
#include "algorithm/synthetic_minutiae.h"
#include "algorithm/templates/minutiae_template.h"
#include "identify/index_search_db.h"
#include "platform/threads.h"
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

// The template with every minutia moved by (dx, dy) pixels and then by up to `jitter`
// more in each direction, drawn from `random`.
Bytes Shifted(const Bytes& t, int dx, int dy, int jitter, std::mt19937& random) {
  using namespace vexa::algorithm;
  std::uniform_int_distribution<int> offset(-jitter, jitter);
  Bytes out = t;
  for (std::size_t i = 0; i < t[kOffsetCount]; ++i) {
    std::uint8_t* p = out.data() + kTemplateHeaderSize + kMinutiaSize * i;
    MinutiaCandidate m = DecodeMinutia(p);
    m.X += dx + offset(random);
    m.Y += dy + offset(random);
    EncodeMinutia(m, p);
  }
  return out;
}

// The process's resident bytes now.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  double resident = 0;
  statm >> pages >> resident;
  return resident * 4096.0;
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
  double bytesPerRecord = 0;
};

std::unique_ptr<Setup> MakeSetup(bool real, std::size_t records) {
  auto s = std::make_unique<Setup>();
  s->db.Initialize(&s->matcher);
  if (real) {
    const std::vector<Bytes> stored = Extracted("DB1_B");
    s->probes = Extracted("DB3_B");
    if (stored.empty() || s->probes.empty()) return nullptr;
    std::mt19937 random(1);
    const double before = ResidentBytes();
    for (std::size_t i = 0; i < records; ++i) {
      const int step = static_cast<int>(i / stored.size());
      Bytes t = Shifted(stored[i % stored.size()], step % 7 - 3, (step / 7) % 7 - 3, 2, random);
      AddRecord(s->db, static_cast<std::uint32_t>(i), t);
    }
    s->bytesPerRecord = (ResidentBytes() - before) / static_cast<double>(records);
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

// Sets VEXA_THREADS for the life of the object (0: every core).
class ThreadCap {
 public:
  explicit ThreadCap(std::int64_t threads) {
    if (threads > 0) setenv("VEXA_THREADS", std::to_string(threads).c_str(), 1);
  }
  ~ThreadCap() { unsetenv("VEXA_THREADS"); }
};

void Identify(benchmark::State& state, bool real, bool twoPass, bool skipAll = false) {
  static std::map<std::pair<bool, std::size_t>, std::unique_ptr<Setup>> setups;
  const auto records = static_cast<std::size_t>(state.range(0));
  const ThreadCap cap(state.range(1));
  // Only the largest database of a kind is kept, so that the process's memory tells.
  for (auto it = setups.begin(); it != setups.end();)
    it = it->first.first == real && it->first.second != records ? setups.erase(it) : std::next(it);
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
  state.counters["threads"] = static_cast<double>(vexa::platform::WorkerThreadCount());
  // What a search keeps besides the stored record: the matcher's set-up of each record
  // (expanded slots, 80 bytes a minutia, or compact picks, 16).
  double kept = 0;
  for (std::size_t i = 0; i < setup->db.Records().size(); ++i)
    kept += static_cast<double>(setup->db.Neighbours().BytesOf(i));
  state.counters["kept_bytes_per_record"] = kept / static_cast<double>(setup->db.Records().size());
  if (setup->bytesPerRecord > 0) state.counters["db_bytes_per_record"] = setup->bytesPerRecord;
}

void BM_IdentifySynthetic(benchmark::State& state) { Identify(state, false, false); }
void BM_IdentifyReal(benchmark::State& state) { Identify(state, true, false); }
void BM_IdentifyRealTwoPass(benchmark::State& state) { Identify(state, true, true); }
void BM_WalkOrderOnly(benchmark::State& state) { Identify(state, false, false, true); }

// Arguments: records, threads (0: every core).
BENCHMARK(BM_IdentifySynthetic)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_IdentifyReal)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_IdentifyRealTwoPass)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_WalkOrderOnly)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
