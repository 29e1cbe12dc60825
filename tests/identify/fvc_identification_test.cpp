// Identification on real prints: the 80 prints of FVC2002 DB1_B (10 fingers, 8 prints
// each) enrolled under their finger numbers, one template per print; each print is then
// identified against the other 79 with its own record removed. Stored records prepared
// from their kept neighbour picks decide as records prepared from their bytes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include <unistd.h>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/match/matcher.h"
#include "algorithm/match/matcher_pretest.h"
#include "algorithm/match/matcher_setup.h"
#include "algorithm/template_files.h"
#include "identify/identify_fixtures.h"
#include "identify/probe_matcher.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace vexa::test {
namespace {

// The templates of the first `count` prints of a set, each 400 bytes.
std::vector<Bytes> ExtractedTemplates(const char* set, std::size_t count) {
  std::vector<Bytes> templates;
  algorithm::CFeatureExtractor extractor;
  for (const auto& file : TiffFiles(SharedPath(set))) {
    if (templates.size() == count) break;
    const GreyImage image = ReadGreyTiff(file);
    Bytes t(1024, 0);
    if (extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, t.data(), nullptr, 400) != 0) {
      ADD_FAILURE() << file;
      continue;
    }
    t.resize(400);
    templates.push_back(t);
  }
  return templates;
}

// What a match gives.
struct Result {
  std::uint32_t Code;
  std::int32_t Score;
  std::int32_t Matched;
  bool operator==(const Result&) const = default;
};

class FvcIdentification : public DatabaseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FvcIdentification, EachPrintFindsItsOwnFingerAmongTheOthers) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  const bool twoPass = GetParam();
  struct Print {
    std::uint32_t Finger;     // 101..110: the user id
    std::uint8_t Impression;  // 0..7: the finger id of its record
    Bytes Template;
  };
  std::vector<Print> prints;
  algorithm::CFeatureExtractor extractor;
  for (const auto& file : TiffFiles(SharedPath("data/fvc2002/DB1_B"))) {
    const std::string name = file.stem().string();  // "101_1"
    const GreyImage image = ReadGreyTiff(file);
    Bytes t(1024, 0);
    ASSERT_EQ(extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, t.data(), nullptr, 400), 0)
        << name;
    t.resize(400);
    prints.push_back({static_cast<std::uint32_t>(std::stoul(name.substr(0, 3))),
                      static_cast<std::uint8_t>(std::stoul(name.substr(4)) - 1), t});
  }
  ASSERT_EQ(prints.size(), 80u);
  for (const Print& p : prints) AddOne(p.Finger, p.Template, p.Impression);
  ASSERT_EQ(Count(), 80u);

  // A callback that lets every candidate be matched counts how far each search walks.
  struct Counter {
    static std::uint32_t VEXA_CALL Offer(IndexSearchCallbackInfo*, void* n) {
      ++*static_cast<int*>(n);
      return VEXA_INDEX_CANDIDATE_MATCH;
    }
  };
  int offered = 0;
  const IndexSearchCallback callback{0, &Counter::Offer, &offered};
  int found = 0;
  int wrong = 0;
  for (const Print& p : prints) {
    const IndexSearchKey own{p.Finger, p.Impression, 0, {0, 0}};
    ASSERT_EQ(db_.RemoveData(&own), 0u);
    auto probe = ExportOf({p.Template});
    IndexSearchKey result{};
    const std::uint32_t code = twoPass ? db_.IdentifyDataEx(probe->get(), 5, &result, &callback)
                                       : db_.IdentifyData(probe->get(), 5, &result, &callback);
    ASSERT_TRUE(code == 0 || code == VEXA_ERROR_INDEX_NOT_IDENTIFIED) << code;
    if (code == 0) (result.UserId == p.Finger ? found : wrong)++;
    AddOne(p.Finger, p.Template, p.Impression);
  }
  std::printf(
      "DB1_B identification (%s pass): %d of 80 found their own finger, %d another, %d none; "
      "%.1f candidates matched per search\n",
      twoPass ? "two" : "one", found, wrong, 80 - found - wrong, offered / 80.0);
  RecordProperty("found", found);
  RecordProperty("wrong", wrong);
  EXPECT_GE(found, 72);  // nine in ten
  EXPECT_LE(wrong, 2);
}

// The two preparations of one template hold the same x index, slots and everything
// of the columns that the stages read: each minutia's windows and its count, the
// tolerances of its present slots, and the byte columns up to the end of the group of
// entries holding the last minutia, whose entries past the template are empty slots.
void ExpectSamePreparation(const algorithm::PreparedTemplate& plain, const algorithm::PreparedTemplate& kept) {
  using algorithm::SlotColumns;
  const std::int32_t n = plain.Count();
  ASSERT_EQ(n, kept.Count());
  EXPECT_EQ(plain.XIndex, kept.XIndex);
  const SlotColumns& a = plain.Columns;
  const SlotColumns& b = kept.Columns;
  for (std::int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(a.WindowCount[i], b.WindowCount[i]) << i;
    EXPECT_EQ(std::memcmp(a.Windows[i], b.Windows[i], a.WindowCount[i] * sizeof a.Windows[i][0]), 0) << i;
    for (std::int32_t s = 0; s < algorithm::kSectors; ++s) {
      const algorithm::NeighbourSlot& x = plain.Records[i].Slots[s];
      const algorithm::NeighbourSlot& y = kept.Records[i].Slots[s];
      ASSERT_EQ(std::tie(x.Index, x.RelativeDirection, x.Distance, x.X, x.Y, x.DirectionDifference),
                std::tie(y.Index, y.RelativeDirection, y.Distance, y.X, y.Y, y.DirectionDifference))
          << i << " " << s;
      if (x.Index < n && x.Index != i) {
        EXPECT_EQ(std::memcmp(a.Tolerance[i][s], b.Tolerance[i][s], 3), 0) << i;
      }
    }
  }
  const std::int32_t length = SlotColumns::PaddedLength(n);
  for (std::int32_t s = 0; s < algorithm::kSectors; ++s) {
    for (std::int32_t j = 0; j < length; ++j) {
      ASSERT_EQ(std::tie(a.Distance[s][j], a.Relative[s][j], a.DirectionDifference[s][j]),
                std::tie(b.Distance[s][j], b.Relative[s][j], b.DirectionDifference[s][j]))
          << s << " " << j;
      if (j >= n) {
        ASSERT_EQ(std::tie(a.Distance[s][j], a.Relative[s][j], a.DirectionDifference[s][j]),
                  std::tuple(SlotColumns::kSaturatedDistance, 0, 0))
            << s << " " << j;
      }
    }
  }
}

// A mixed set: real prints of three fingers (genuine and impostor pairs), a synthetic
// template, a dense one (80 minutiae) and one with too few.
TEST(StoredPicks, PrepareAndDecideAsTheTemplateBytes) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  std::vector<Bytes> templates = ExtractedTemplates("data/fvc2002/DB1_B", 18);
  templates.push_back(SyntheticTemplate(12));
  templates.push_back(TemplateOf(RandomFinger(7, 80)));
  templates.push_back(SyntheticTemplate(13, 6));

  auto plain = std::make_unique<algorithm::PreparedTemplate>();
  auto kept = std::make_unique<algorithm::PreparedTemplate>();
  for (const Bytes& t : templates) {
    const auto picks = identify::CProbeMatcher::PicksFor(t.data(), t.size());
    if (picks.empty()) continue;
    ASSERT_EQ(algorithm::PrepareMatchTemplate(t.data(), t.size(), *plain), algorithm::kUnpackOk);
    ASSERT_EQ(algorithm::PrepareMatchTemplateWithPicks(t.data(), t.size(), picks.data(), picks.size(), *kept),
              algorithm::kUnpackOk);
    ExpectSamePreparation(*plain, *kept);
    // Picks that do not belong to the template are refused, never read past.
    EXPECT_EQ(algorithm::PrepareMatchTemplateWithPicks(t.data(), t.size(), picks.data(), picks.size() - 1, *kept),
              algorithm::kUnpackMalformed);

    // The stored slots give the same preparation; slots of another template are refused.
    auto stored = identify::CProbeMatcher::StoredFor(t.data(), t.size());
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(plain->Count()));
    ASSERT_EQ(algorithm::PrepareMatchTemplateFromStored(t.data(), t.size(), stored.data(), stored.size(), *kept),
              algorithm::kUnpackOk);
    ExpectSamePreparation(*plain, *kept);
    EXPECT_EQ(algorithm::PrepareMatchTemplateFromStored(t.data(), t.size(), stored.data(), stored.size() - 1, *kept),
              algorithm::kUnpackMalformed);
    EXPECT_EQ(kept->Count(), 0);
    stored.back().Slots[0].Index = static_cast<std::uint8_t>(stored.size());
    EXPECT_EQ(algorithm::PrepareMatchTemplateFromStored(t.data(), t.size(), stored.data(), stored.size(), *kept),
              algorithm::kUnpackMalformed);
  }
  EXPECT_TRUE(identify::CProbeMatcher::PicksFor(templates.back().data(), templates.back().size()).empty());
  EXPECT_TRUE(identify::CProbeMatcher::StoredFor(templates.back().data(), templates.back().size()).empty());

  algorithm::CFeatureMatcher matcher;
  int matches = 0;
  for (const Bytes& p : templates) {
    for (std::uint32_t level : {1u, 5u, 9u}) {
      identify::CProbeMatcher probe(matcher, p.data(), p.size(), level);
      for (const Bytes& c : templates) {
        const auto picks = identify::CProbeMatcher::PicksFor(c.data(), c.size());
        const bool verify = probe.Verify(c.data(), c.size());
        EXPECT_EQ(probe.Verify(c.data(), c.size(), picks), verify);
        EXPECT_EQ(probe.ProbeAgainstCandidate(c.data(), c.size(), picks),
                  probe.ProbeAgainstCandidate(c.data(), c.size()));
        EXPECT_EQ(probe.CandidateAgainstProbe(c.data(), c.size(), picks),
                  probe.CandidateAgainstProbe(c.data(), c.size()));
        const auto stored = identify::CProbeMatcher::StoredFor(c.data(), c.size());
        const identify::CProbeMatcher::Stored kept = stored;
        EXPECT_EQ(probe.Verify(c.data(), c.size(), kept), verify);
        EXPECT_EQ(probe.ProbeAgainstCandidate(c.data(), c.size(), kept),
                  probe.ProbeAgainstCandidate(c.data(), c.size()));
        EXPECT_EQ(probe.CandidateAgainstProbe(c.data(), c.size(), kept),
                  probe.CandidateAgainstProbe(c.data(), c.size()));
        matches += verify;
      }
    }
  }
  EXPECT_GT(matches, 3 * 20);  // more than each template with itself: genuine pairs decide too
}

// The way a search matches a stored candidate (the probe with all its pair views and
// pre-test tables, the candidate prepared from its picks or its stored slots, either
// order first) gives the scores of the plain matcher, on real prints of several fingers
// and both sets, the third-party readings of some of them, and synthetic templates.
TEST(StoredPicks, SearchPreparationScoresBothOrdersAsThePlainMatcher) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B");
  VEXA_REQUIRE_SHARED("reference/templates/db1_108_1_iso.read.tmpl");
  std::vector<Bytes> templates;
  for (const char* set : {"data/fvc2002/DB1_B", "data/fvc2002/DB3_B"}) {
    const std::vector<Bytes> some = ExtractedTemplates(set, 20);
    templates.insert(templates.end(), some.begin(), some.end());
  }
  for (const char* name : {"db1_108_1_iso.read.tmpl", "db1_108_2_iso.read.tmpl", "db1_101_1_iso.read.tmpl"}) {
    Bytes t = ReadFileBytes(SharedPath(std::string("reference/templates/") + name));
    t.resize(400, 0);
    templates.push_back(t);
  }
  templates.push_back(SyntheticTemplate(12));
  templates.push_back(TemplateOf(RandomFinger(7, 80)));

  auto probe = std::make_unique<algorithm::PreparedTemplate>();
  auto candidate = std::make_unique<algorithm::PreparedTemplate>();
  auto scratch = std::make_unique<algorithm::MatchScratch>();
  int passing = 0;
  int stopped = 0;
  for (std::size_t p = 0; p < templates.size(); ++p) {
    const Bytes& tp = templates[p];
    ASSERT_EQ(algorithm::PrepareMatchTemplate(tp.data(), tp.size(), *probe), algorithm::kUnpackOk) << p;
    algorithm::BuildPairViews(*probe);
    algorithm::BuildPretestTables(*probe);
    ASSERT_TRUE(probe->Pretest.Built());
    for (std::size_t c = 0; c < templates.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "probe " << p << " candidate " << c);
      const Bytes& tc = templates[c];
      Result plain[2]{};
      plain[0].Code =
          algorithm::MatchTemplatePair(tp.data(), tp.size(), tc.data(), tc.size(), &plain[0].Score, &plain[0].Matched);
      plain[1].Code =
          algorithm::MatchTemplatePair(tc.data(), tc.size(), tp.data(), tp.size(), &plain[1].Score, &plain[1].Matched);
      const auto picks = identify::CProbeMatcher::PicksFor(tc.data(), tc.size());
      const auto stored = identify::CProbeMatcher::StoredFor(tc.data(), tc.size());
      // The candidate as a search prepares it: from its picks, then from its stored slots.
      for (const bool fromStored : {false, true}) {
        SCOPED_TRACE(fromStored ? "from stored slots" : "from picks");
        ASSERT_EQ(fromStored ? algorithm::PrepareMatchTemplateFromStored(tc.data(), tc.size(), stored.data(),
                                                                         stored.size(), *candidate)
                             : algorithm::PrepareMatchTemplateWithPicks(tc.data(), tc.size(), picks.data(),
                                                                        picks.size(), *candidate),
                  algorithm::kUnpackOk);
        // Either order may come first.
        Result shared[2]{};
        for (int k = 0; k < 2; ++k) {
          const int order = (p + c + k) % 2;
          const algorithm::PreparedTemplate& a = order == 0 ? *probe : *candidate;
          const algorithm::PreparedTemplate& b = order == 0 ? *candidate : *probe;
          shared[order].Code =
              algorithm::MatchPreparedForDecision(a, b, *scratch, &shared[order].Score, &shared[order].Matched);
        }
        EXPECT_TRUE(shared[0] == plain[0]) << shared[0].Score << " " << plain[0].Score;
        EXPECT_TRUE(shared[1] == plain[1]) << shared[1].Score << " " << plain[1].Score;
        // Asked only whether a score passes a threshold, a match may stop early: the same
        // decisions, and the score itself whenever the match ran to its end.
        for (const std::int32_t needed : {0, 258, 1015}) {
          for (int order = 0; order < 2; ++order) {
            const algorithm::PreparedTemplate& a = order == 0 ? *probe : *candidate;
            const algorithm::PreparedTemplate& b = order == 0 ? *candidate : *probe;
            Result decided{};
            decided.Code =
                algorithm::MatchPreparedForDecision(a, b, *scratch, &decided.Score, &decided.Matched, needed);
            EXPECT_EQ(decided.Code == 0 && decided.Score > needed,
                      plain[order].Code == 0 && plain[order].Score > needed)
                << needed;
            if (decided.Code == 0) {
              EXPECT_TRUE(decided == plain[order]) << needed;
            }
            stopped += decided.Code != plain[order].Code;
          }
        }
      }
      passing += plain[0].Score > 1015;
    }
  }
  EXPECT_GT(passing, static_cast<int>(templates.size()) + 20);  // genuine pairs of other prints too
  EXPECT_GT(stopped, 0);                                        // and matches that stopped early
}

// A search prepares every candidate into the same work space, over whatever the one
// before left there: the scores of both orders do not depend on it, whatever bytes it
// held, for minutia counts at, just past and well inside a group of column entries.
TEST(StoredPicks, ScoresDoNotDependOnWhatEarlierTemplatesLeft) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  std::vector<Bytes> templates = ExtractedTemplates("data/fvc2002/DB1_B", 10);
  for (const int count : {32, 33, 64, 80, 9}) templates.push_back(TemplateOf(RandomFinger(40 + count, count)));

  auto probe = std::make_unique<algorithm::PreparedTemplate>();
  auto candidate = std::make_unique<algorithm::PreparedTemplate>();
  auto scratch = std::make_unique<algorithm::MatchScratch>();
  for (const int filler : {0x00, 0xFF, 0x5A}) {
    std::memset(static_cast<void*>(&candidate->Records), filler, sizeof candidate->Records);
    std::memset(static_cast<void*>(&candidate->Columns), filler, sizeof candidate->Columns);
    for (std::size_t p = 0; p < templates.size(); p += 3) {
      const Bytes& tp = templates[p];
      ASSERT_EQ(algorithm::PrepareMatchTemplate(tp.data(), tp.size(), *probe), algorithm::kUnpackOk);
      for (std::size_t c = 0; c < templates.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "filler " << filler << " probe " << p << " candidate " << c);
        const Bytes& tc = templates[c];
        const auto stored = identify::CProbeMatcher::StoredFor(tc.data(), tc.size());
        ASSERT_EQ(
            algorithm::PrepareMatchTemplateFromStored(tc.data(), tc.size(), stored.data(), stored.size(), *candidate),
            algorithm::kUnpackOk);
        for (int order = 0; order < 2; ++order) {
          Result plain{}, prepared{};
          plain.Code = order == 0 ? algorithm::MatchTemplatePair(tp.data(), tp.size(), tc.data(), tc.size(),
                                                                 &plain.Score, &plain.Matched)
                                  : algorithm::MatchTemplatePair(tc.data(), tc.size(), tp.data(), tp.size(),
                                                                 &plain.Score, &plain.Matched);
          prepared.Code = algorithm::MatchPrepared(order == 0 ? *probe : *candidate, order == 0 ? *candidate : *probe,
                                                   *scratch, &prepared.Score, &prepared.Matched);
          EXPECT_TRUE(prepared == plain) << order << ": " << prepared.Score << " " << plain.Score;
        }
      }
    }
  }
}

// The stored slots a database keeps for each record, made when it is added and made
// again when a file is loaded, prepare every record as its bytes do, and both
// databases identify alike.
class StoredSlotsInDatabase : public DatabaseTest {};

TEST_F(StoredSlotsInDatabase, KeptAtAddAndAfterLoadPrepareAsTheTemplateBytes) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  std::vector<Bytes> templates = ExtractedTemplates("data/fvc2002/DB1_B", 16);
  templates.push_back(SyntheticTemplate(21));
  templates.push_back(TemplateOf(RandomFinger(8, 80)));
  templates.push_back(SyntheticTemplate(22, 6));  // too few minutiae: nothing kept
  for (std::size_t k = 0; k < templates.size(); ++k) AddOne(static_cast<std::uint32_t>(100 + k), templates[k]);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vexa_stored_slots_" + std::to_string(::getpid()) + ".db");
  ASSERT_EQ(db_.SaveDBToFile(file.string().c_str()), 0u);
  identify::CIndexSearchDB loaded;
  ASSERT_EQ(loaded.Initialize(&matcher_), 0u);
  ASSERT_EQ(loaded.LoadDBFromFile(file.string().c_str()), 0u);
  std::filesystem::remove(file);

  auto plain = std::make_unique<algorithm::PreparedTemplate>();
  auto kept = std::make_unique<algorithm::PreparedTemplate>();
  for (const identify::CIndexSearchDB* db : {&db_, &loaded}) {
    ASSERT_EQ(db->Records().size(), templates.size());
    int prepared = 0;
    for (std::size_t k = 0; k < templates.size(); ++k) {
      SCOPED_TRACE(testing::Message() << (db == &db_ ? "added " : "loaded ") << k);
      const auto& t = db->Records()[k].Template;
      const auto stored = db->StoredSlotsOf(k);
      if (algorithm::PrepareMatchTemplate(t.data(), t.size(), *plain) != algorithm::kUnpackOk) {
        EXPECT_TRUE(stored.empty());
        continue;
      }
      ASSERT_EQ(algorithm::PrepareMatchTemplateFromStored(t.data(), t.size(), stored.data(), stored.size(), *kept),
                algorithm::kUnpackOk);
      ExpectSamePreparation(*plain, *kept);
      ++prepared;
    }
    EXPECT_EQ(prepared, static_cast<int>(templates.size()) - 1);
  }

  // Each template identified in both databases at three levels: the same code and key,
  // and the same as matching the probe with every record's bytes alone.
  for (const Bytes& p : templates) {
    for (const std::uint32_t level : {1u, 5u, 9u}) {
      IndexSearchKey fromAdded{};
      IndexSearchKey fromLoaded{};
      const std::uint32_t added = db_.IdentifyData(ExportOf({p})->get(), level, &fromAdded, nullptr);
      const std::uint32_t load = loaded.IdentifyData(ExportOf({p})->get(), level, &fromLoaded, nullptr);
      EXPECT_EQ(added, load);
      EXPECT_EQ(std::tie(fromAdded.UserId, fromAdded.FingerId, fromAdded.SampleNumber),
                std::tie(fromLoaded.UserId, fromLoaded.FingerId, fromLoaded.SampleNumber));
      identify::CProbeMatcher probe(matcher_, p.data(), p.size(), level);
      for (std::size_t k = 0; k < templates.size(); ++k) {
        const auto& t = db_.Records()[k].Template;
        EXPECT_EQ(probe.Verify(t.data(), t.size(), db_.StoredSlotsOf(k)), probe.Verify(t.data(), t.size()));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, FvcIdentification, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TwoPass" : "OnePass"; });

}  // namespace
}  // namespace vexa::test
