// Matching speed: matches per second on real prints, impostor and genuine pairs, on one
// thread and on every core; from template bytes (both unpacked per match) and between
// prepared templates. Templates come from this library's extraction of the
// FVC2002 DB1_B images, or from the third-party ISO records of the same prints when
// extraction gives none.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "algorithm/match/matcher.h"
#include "algorithm/match/matcher_setup.h"
#include "print_templates.h"

namespace {

using vexa::bench::PrintTemplate;
using Pair = std::pair<const PrintTemplate*, const PrintTemplate*>;

struct PairSets {
  std::vector<PrintTemplate> prints;
  std::vector<Pair> genuine;
  std::vector<Pair> impostor;
  const char* source = "";
};

PairSets Load() {
  PairSets s;
  for (auto source : {vexa::bench::TemplateSource::Extracted, vexa::bench::TemplateSource::IsoRecords}) {
    s.prints = vexa::bench::LoadPrintTemplates("DB1_B", source);
    std::erase_if(s.prints, [](const PrintTemplate& p) { return p.Bytes.empty(); });
    if (s.prints.size() >= 40) {
      s.source = vexa::bench::SourceName(source);
      break;
    }
  }
  for (std::size_t i = 0; i < s.prints.size(); ++i)
    for (std::size_t j = i + 1; j < s.prints.size(); ++j)
      (s.prints[i].Finger == s.prints[j].Finger ? s.genuine : s.impostor).push_back({&s.prints[i], &s.prints[j]});
  return s;
}

const PairSets& Pairs() {
  static const PairSets pairs = [] {
    PairSets s = Load();
    std::fprintf(stderr, "templates: %zu prints of DB1_B (%s)\n", s.prints.size(), s.source);
    return s;
  }();
  return pairs;
}

void RunPairs(benchmark::State& state, const std::vector<Pair>& pairs) {
  if (pairs.empty()) {
    state.SkipWithError("no templates: the FVC2002 data or the ISO records are missing");
    return;
  }
  std::size_t k = static_cast<std::size_t>(state.thread_index()) * 7919 % pairs.size();
  for (auto _ : state) {
    const Pair& p = pairs[k];
    std::int32_t score = 0, matched = 0;
    vexa::algorithm::MatchTemplatePair(p.first->Bytes.data(), p.first->Bytes.size(), p.second->Bytes.data(),
                                       p.second->Bytes.size(), &score, &matched);
    benchmark::DoNotOptimize(score);
    if (++k == pairs.size()) k = 0;
  }
  state.counters["matches/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ImpostorMatch(benchmark::State& state) { RunPairs(state, Pairs().impostor); }
void BM_GenuineMatch(benchmark::State& state) { RunPairs(state, Pairs().genuine); }

// The identification engine's inner loop: every template is prepared once, with the
// views of all its pairs, and matched with a scratch area of the thread's own.
const std::vector<std::unique_ptr<vexa::algorithm::PreparedTemplate>>& PreparedPrints() {
  static const auto prepared = [] {
    std::vector<std::unique_ptr<vexa::algorithm::PreparedTemplate>> out;
    for (const PrintTemplate& p : Pairs().prints) {
      out.push_back(std::make_unique<vexa::algorithm::PreparedTemplate>());
      vexa::algorithm::PrepareMatchTemplate(p.Bytes.data(), p.Bytes.size(), *out.back());
      vexa::algorithm::BuildPairViews(*out.back());
    }
    return out;
  }();
  return prepared;
}

void RunPreparedPairs(benchmark::State& state, const std::vector<Pair>& pairs) {
  if (pairs.empty()) {
    state.SkipWithError("no templates: the FVC2002 data or the ISO records are missing");
    return;
  }
  const auto& prepared = PreparedPrints();
  auto scratch = std::make_unique<vexa::algorithm::MatchScratch>();
  const PrintTemplate* base = Pairs().prints.data();
  std::size_t k = static_cast<std::size_t>(state.thread_index()) * 7919 % pairs.size();
  for (auto _ : state) {
    std::int32_t score = 0, matched = 0;
    vexa::algorithm::MatchPrepared(*prepared[pairs[k].first - base], *prepared[pairs[k].second - base], *scratch,
                                   &score, &matched);
    benchmark::DoNotOptimize(score);
    if (++k == pairs.size()) k = 0;
  }
  state.counters["matches/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A search's set-up of each candidate record: its template prepared again from the
// neighbour slots stored with it, into one work area, print after print.
void BM_PrepareFromStoredSlots(benchmark::State& state) {
  struct Stored {
    const PrintTemplate* Print;
    std::vector<vexa::algorithm::StoredNeighbours> Slots;
  };
  std::vector<Stored> stored;
  for (const PrintTemplate& p : Pairs().prints) {
    const auto& prepared = *PreparedPrints()[stored.size()];
    stored.push_back({&p, vexa::algorithm::StoredNeighboursOf(prepared)});
  }
  if (stored.empty()) {
    state.SkipWithError("no templates: the FVC2002 data or the ISO records are missing");
    return;
  }
  auto work = std::make_unique<vexa::algorithm::PreparedTemplate>();
  std::size_t k = 0;
  for (auto _ : state) {
    const Stored& s = stored[k];
    benchmark::DoNotOptimize(vexa::algorithm::PrepareMatchTemplateFromStored(
        s.Print->Bytes.data(), s.Print->Bytes.size(), s.Slots.data(), s.Slots.size(), *work));
    benchmark::ClobberMemory();
    if (++k == stored.size()) k = 0;
  }
}

void BM_ImpostorMatchPrepared(benchmark::State& state) { RunPreparedPairs(state, Pairs().impostor); }
void BM_GenuineMatchPrepared(benchmark::State& state) { RunPreparedPairs(state, Pairs().genuine); }

const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(BM_ImpostorMatch)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK(BM_GenuineMatch)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK(BM_ImpostorMatchPrepared)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK(BM_GenuineMatchPrepared)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK(BM_PrepareFromStoredSlots);

}  // namespace
