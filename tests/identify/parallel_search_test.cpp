// Identification on several threads against the walk on one: the same code, key,
// callback calls and counters for every probe, with and without matches, one and two
// passes, callbacks that match, skip and stop, and records in either neighbour form.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include "identify/identify_fixtures.h"
#include "identify/parallel_walk.h"
#include "standin_database.h"
#include "support/scoped_env.h"

namespace vexa::test {
namespace {

// The template with every minutia moved by up to `jitter` pixels each way.
Bytes Jittered(Bytes t, int jitter, std::mt19937& random) {
  std::uniform_int_distribution<int> offset(-jitter, jitter);
  for (std::size_t i = 0; i < t[algorithm::kOffsetCount]; ++i) {
    std::uint8_t* p = t.data() + algorithm::kTemplateHeaderSize + algorithm::kMinutiaSize * i;
    algorithm::MinutiaCandidate m = algorithm::DecodeMinutia(p);
    m.X += offset(random);
    m.Y += offset(random);
    algorithm::EncodeMinutia(m, p);
  }
  return t;
}

// Summary values drawn at random, so that the order scatters the records.
std::vector<int> RandomSummary(std::mt19937& random) {
  std::uniform_int_distribution<int> value(-60, 60);
  std::vector<int> values(algorithm::kSummaryBlockSize);
  for (int& v : values) v = value(random);
  return values;
}

// What one search gave: its code, key and every callback call.
struct Outcome {
  std::uint32_t Code = 0;
  IndexSearchKey Key{};
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t>> Calls;
  bool operator==(const Outcome& o) const {
    return Code == o.Code &&
           std::tie(Key.UserId, Key.FingerId, Key.SampleNumber) ==
               std::tie(o.Key.UserId, o.Key.FingerId, o.Key.SampleNumber) &&
           Calls == o.Calls;
  }
};

// A callback answering by the call's progress and candidate.
using Answer = std::uint32_t (*)(const IndexSearchCallbackInfo&);
struct Recorder {
  Answer answer;
  Outcome* outcome;
  static std::uint32_t VEXA_CALL Call(IndexSearchCallbackInfo* info, void* self) {
    auto* r = static_cast<Recorder*>(self);
    r->outcome->Calls.emplace_back(info->Total, info->Progress, info->UserId, info->FingerId, info->SampleNumber);
    return r->answer(*info);
  }
};

constexpr std::uint32_t kMatch = VEXA_INDEX_CANDIDATE_MATCH;
constexpr std::uint32_t kSkip = VEXA_INDEX_CANDIDATE_SKIP;
constexpr std::uint32_t kStop = VEXA_INDEX_CANDIDATE_STOP;

struct CallbackCase {
  const char* name;
  Answer answer;  // null: no callback
};
const CallbackCase kCallbacks[] = {
    {"none", nullptr},
    {"match every one", [](const IndexSearchCallbackInfo&) { return kMatch; }},
    {"skip every other", [](const IndexSearchCallbackInfo& i) { return i.Progress % 2 == 0 ? kMatch : kSkip; }},
    {"skip most", [](const IndexSearchCallbackInfo& i) { return i.Progress % 7 == 3 ? kMatch : 5u; }},
    {"skip the users of the first fingers",
     [](const IndexSearchCallbackInfo& i) { return i.UserId % 10 < 4 ? kSkip : kMatch; }},
    {"stop after 100 calls",
     [](const IndexSearchCallbackInfo& i) { return i.Progress % 1000 >= 100 ? kStop : kMatch; }},
    {"stop at once", [](const IndexSearchCallbackInfo&) { return kStop; }},
};

class ParallelSearch : public ::testing::Test {
 protected:
  static constexpr int kFingers = 12;

  // About 700 records (22 blocks of the order): each of kFingers fingers stored five
  // times, jittered, under users f, f + 10, ... (f + 10 k), with random summary blocks
  // so that its copies lie anywhere in the order; and 640 other fingers.
  static void Fill(identify::CIndexSearchDB& db, algorithm::CFeatureMatcher& matcher) {
    ASSERT_EQ(db.Initialize(&matcher), 0u);
    std::mt19937 random(7);
    std::uint32_t next = 1000;
    for (int k = 0; k < 5; ++k)
      for (int f = 0; f < kFingers; ++f) {
        const Bytes t =
            WithSummary(Jittered(SyntheticTemplate(500 + f), k == 0 ? 0 : 3, random), RandomSummary(random));
        ASSERT_EQ(db.AddFIR(ExportOf({t})->get(), static_cast<std::uint32_t>(f + 100 * k), nullptr), 0u);
      }
    for (int other = 0; other < 640; ++other) {
      const Bytes t = WithSummary(SyntheticTemplate(5000 + other), RandomSummary(random));
      ASSERT_EQ(db.AddFIR(ExportOf({t})->get(), next++, nullptr), 0u);
    }
  }

  // Probes: each stored finger jittered again (matching several records), unrelated
  // fingers (matching none), and one of two samples, the first unrelated.
  static std::vector<std::vector<Bytes>> Probes() {
    std::mt19937 random(11);
    std::vector<std::vector<Bytes>> probes;
    for (int f = 0; f < kFingers; ++f)
      probes.push_back({WithSummary(Jittered(SyntheticTemplate(500 + f), 2, random), RandomSummary(random))});
    for (int u = 0; u < 4; ++u) probes.push_back({WithSummary(SyntheticTemplate(9000 + u), RandomSummary(random))});
    probes.push_back({SyntheticTemplate(9100), Jittered(SyntheticTemplate(503), 2, random)});
    return probes;
  }

  static Outcome Search(identify::CIndexSearchDB& db, const std::vector<Bytes>& probe, bool twoPass, Answer answer,
                        std::uint32_t level) {
    Outcome outcome;
    Recorder recorder{answer, &outcome};
    const IndexSearchCallback callback{0, &Recorder::Call, &recorder};
    const IndexSearchCallback* cb = answer != nullptr ? &callback : nullptr;
    auto fir = ExportOf(probe);
    outcome.Code = twoPass ? db.IdentifyDataEx(fir->get(), level, &outcome.Key, cb)
                           : db.IdentifyData(fir->get(), level, &outcome.Key, cb);
    return outcome;
  }

  algorithm::CFeatureMatcher matcher_;
};

TEST_F(ParallelSearch, EveryProbeEndsAsOnOneThread) {
  identify::CIndexSearchDB expanded;
  identify::CIndexSearchDB compact(100);  // turns compact while it is filled
  Fill(expanded, matcher_);
  Fill(compact, matcher_);
  ASSERT_FALSE(expanded.Neighbours().Compact());
  ASSERT_TRUE(compact.Neighbours().Compact());
  const auto probes = Probes();

  int identified = 0;
  int deep = 0;  // matches found past the first block of the order
  for (const CallbackCase& c : kCallbacks) {
    for (const bool twoPass : {false, true}) {
      for (std::size_t p = 0; p < probes.size(); ++p) {
        const std::uint32_t level = p % 3 == 0 ? 9 : 5;
        SCOPED_TRACE(testing::Message() << c.name << (twoPass ? ", two passes" : ", one pass") << ", probe " << p);
        std::optional<Outcome> alone;
        {
          ScopedEnv one("VEXA_THREADS", "1");
          alone = Search(expanded, probes[p], twoPass, c.answer, level);
        }
        identified += alone->Code == VEXA_OK;
        if (c.answer == kCallbacks[1].answer && alone->Code == VEXA_OK && alone->Calls.size() > identify::kSearchBlock)
          ++deep;
        {
          ScopedEnv cap("VEXA_THREADS", "3");
          EXPECT_EQ(Search(expanded, probes[p], twoPass, c.answer, level), *alone) << "3 threads";
        }
        {
          ScopedEnv all("VEXA_THREADS", std::nullopt);  // 6 threads: one for each 128 records
          EXPECT_EQ(Search(expanded, probes[p], twoPass, c.answer, level), *alone) << "every core";
          EXPECT_EQ(Search(compact, probes[p], twoPass, c.answer, level), *alone) << "every core, compact";
        }
        ScopedEnv one("VEXA_THREADS", "1");
        EXPECT_EQ(Search(compact, probes[p], twoPass, c.answer, level), *alone) << "compact on one thread";
      }
    }
  }
  // The cases above must have found matches, some of them deep in the order.
  EXPECT_GT(identified, 60);
  EXPECT_GT(deep, 2);
}

// A callback that removes a record while the other threads test ahead: they are
// stopped before the records change, and the search ends as on one thread.
TEST_F(ParallelSearch, ACallbackThatChangesTheRecordsStopsTheThreadsFirst) {
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(threads);
    ScopedEnv cap("VEXA_THREADS", threads);
    identify::CIndexSearchDB db;
    Fill(db, matcher_);
    struct Remover {
      identify::CIndexSearchDB* db;
      std::uint32_t calls = 0;
      static std::uint32_t VEXA_CALL Call(IndexSearchCallbackInfo* info, void* self) {
        auto* r = static_cast<Remover*>(self);
        if (++r->calls == 40) {
          const IndexSearchKey key{info->UserId, info->FingerId, info->SampleNumber, {0, 0}};
          r->db->RemoveData(&key);
        }
        return VEXA_INDEX_CANDIDATE_SKIP;
      }
    } remover{&db};
    const IndexSearchCallback callback{0, &Remover::Call, &remover};
    IndexSearchKey key{};
    EXPECT_EQ(db.IdentifyData(ExportOf({SyntheticTemplate(9200)})->get(), 5, &key, &callback),
              VEXA_ERROR_INDEX_STOPPED);
    EXPECT_EQ(remover.calls, 40u);
    std::uint32_t count = 0;
    ASSERT_EQ(db.GetDataCount(&count), 0u);
    EXPECT_EQ(count, 699u);
  }
}

// The stand-in engine scores every entry on several threads: the same ranked lists
// (keys, confidences, scores and paired minutiae) as on one.
TEST(StandinSearch, TheSameListsOnEveryThreadCount) {
  standin::StandinDatabase db;
  std::uint32_t block[VEXA_PELLIX_ENGINE_PARAMETER_WORDS] = {1};
  ASSERT_EQ(db.Initialize(block, VEXA_PELLIX_ENGINE_INTERFACE_VERSION), VEXA_PELLIX_ENGINE_OK);
  std::mt19937 random(3);
  for (std::uint32_t k = 0; k < 300; ++k) {
    // Six fingers stored five times each among unrelated ones.
    const Bytes t = k < 30 ? Jittered(SyntheticTemplate(700 + k % 6), 3, random) : SyntheticTemplate(7000 + k);
    const PellixKey key{k, static_cast<std::uint8_t>(k % 10), 0, {0, 0}};
    ASSERT_EQ(db.Register(t.data(), &key), VEXA_PELLIX_ENGINE_OK);
  }
  auto lists = [&](const Bytes& probe) {
    std::vector<PellixCandidateEx> list(40);
    const std::uint32_t code = db.SearchEx(probe.data(), list.data(), static_cast<std::uint32_t>(list.size()));
    std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint8_t, std::vector<std::uint8_t>>> keys;
    for (const PellixCandidateEx& c : list)
      keys.emplace_back(c.UserId, c.FingerId, c.Confidence, std::vector<std::uint8_t>(c.EngineData, c.EngineData + 8));
    return std::make_pair(code, keys);
  };
  int confident = 0;
  for (const Bytes& probe : {Jittered(SyntheticTemplate(701), 2, random), Jittered(SyntheticTemplate(704), 2, random),
                             SyntheticTemplate(7777), SyntheticTemplate(7778, 6)}) {
    decltype(lists(probe)) alone;
    {
      ScopedEnv one("VEXA_THREADS", "1");
      alone = lists(probe);
    }
    ScopedEnv all("VEXA_THREADS", std::nullopt);
    EXPECT_EQ(lists(probe), alone);
    confident += std::get<2>(alone.second[0]) > 0;
  }
  EXPECT_EQ(confident, 2);  // the two stored fingers come first with a confidence
}

// The block walks on their own: the first passing index wins whatever the threads do,
// and the look-ahead answers every index the walk asks for, tested once each.
TEST(ParallelWalk, FirstPassingAndLookaheadAgreeWithAPlainWalk) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{1000}}) {
    for (const std::size_t passing : {std::size_t{0}, std::size_t{5}, count / 2, count - 1, count}) {
      SCOPED_TRACE(testing::Message() << count << " candidates, first passing " << passing);
      auto passes = [&](std::size_t, std::size_t index) { return index >= passing && index % 3 != 1; };
      std::size_t expected = std::min(passing, count);
      while (expected < count && expected % 3 == 1) ++expected;
      for (const std::size_t workers : {1, 2, 7}) {
        EXPECT_EQ(identify::FirstPassing(count, workers, passes), expected) << workers;
        std::vector<std::atomic<int>> tested(count);
        identify::CLookahead ahead(count, workers, 64, [&](std::size_t worker, std::size_t index) {
          ++tested[index];
          return passes(worker, index);
        });
        for (std::size_t index = 0; index < count; index += 2) {
          ahead.Reach(index);
          EXPECT_EQ(ahead.Passes(index), passes(0, index));
        }
        ahead.Halt();
        for (std::size_t index = 0; index < count; ++index) EXPECT_LE(tested[index].load(), 1) << index;
      }
    }
  }
}

}  // namespace
}  // namespace vexa::test
