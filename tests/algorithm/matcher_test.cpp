/*
 * Runs the matcher end to end, mostly on synthetic fingers, and checks scores, result codes and
 * near-copy decisions. RandomFinger makes minutiae from a seed, Impression distorts them,
 * TemplateOf encodes them as bytes, and Match passes two such templates to MatchTemplatePair. The
 * scores from that byte entry then serve as the expected values for threaded, prepared and
 * identification matching. Other tests feed in damaged templates, hand-placed minutiae and stored
 * templates of real prints.
 */
#include "algorithm/match/matcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/match/matcher_setup.h"
#include "algorithm/synthetic_minutiae.h"
#include "algorithm/template_files.h"

namespace vexa::algorithm {
namespace {

using test::Bytes;
using test::Distortion;
using test::Impression;
using test::RandomFinger;
using test::TemplateOf;

// Genuine pairs must score strictly above this and impostor pairs strictly below, so a score of
// exactly 1015 fails either test.
constexpr std::int32_t kLevel5 = 1015;

struct Scored {
  std::uint32_t code;
  std::int32_t score;
  std::int32_t matched;
};
// The order of the arguments matters: a takes the first role and b the second, which decides
// whether an unusable template is reported as first or second.
Scored Match(const Bytes& a, const Bytes& b) {
  Scored s{};
  s.code = MatchTemplatePair(a.data(), a.size(), b.data(), b.size(), &s.score, &s.matched);
  return s;
}

struct GenuineCase {
  const char* what;
  Distortion distortion;
};

// Impressions of one synthetic finger under the distortions real captures show.
TEST(MatcherSynthetic, GenuinePairsScoreAboveLevel5) {
  // The first value is a rotation in steps of 1/128 turn: 7 x 2.8125 is about 20 degrees and -10.7
  // about -30. Then come the shift in x and y, two jitter amounts, the percentage of minutiae
  // dropped and the number added.
  const GenuineCase cases[] = {
      {"identical", {}},
      {"shifted", {0, 40, -25, 0, 0, 0, 0}},
      {"rotated 20 degrees", {7, 0, 0, 0, 0, 0, 0}},
      {"rotated -30 degrees and shifted", {-10.7, -30, 20, 0, 0, 0, 0}},
      {"jittered", {0, 0, 0, 2, 2, 0, 0}},
      {"a quarter dropped, ten added", {0, 0, 0, 0, 0, 25, 10}},
      {"everything at once", {5, 20, 15, 2, 2, 20, 8}},
  };
  for (std::uint64_t finger = 1; finger <= 4; ++finger) {
    const auto minutiae = RandomFinger(finger, 45);
    const Bytes enrolled = TemplateOf(minutiae);
    for (const GenuineCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "finger " << finger << ": " << c.what);
      // The seed depends on the finger alone, 207 for finger 2, so the cases of one finger differ
      // by their distortion and not by their seed.
      const Bytes probe = TemplateOf(Impression(minutiae, c.distortion, finger * 100 + 7));
      const Scored s = Match(enrolled, probe);
      ASSERT_EQ(s.code, kMatchOk);
      EXPECT_GT(s.score, kLevel5);
      EXPECT_GE(s.matched, 8);
    }
  }
}

TEST(MatcherSynthetic, ImpostorPairsScoreBelowLevel5) {
  std::int32_t highest = 0;
  for (std::uint64_t a = 1; a <= 8; ++a) {
    // Starting b at a + 1 leaves out same-finger pairs and visits each pair once: 8 x 7 / 2 = 28
    // pairs.
    for (std::uint64_t b = a + 1; b <= 8; ++b) {
      const Bytes ta = TemplateOf(RandomFinger(a * 1000, 45));
      const Bytes tb = TemplateOf(Impression(RandomFinger(b * 1000, 45), {3, 10, 5, 2, 2, 10, 5}, b));
      const Scored s = Match(ta, tb);
      // Rejection is as good an outcome as a low score for different fingers; only the codes for
      // unusable templates would be wrong here.
      ASSERT_TRUE(s.code == kMatchOk || s.code == kMatchRejected) << s.code;
      highest = std::max(highest, s.score);
    }
  }
  // Checking the maximum once after the loops makes a failure show the worst impostor score.
  EXPECT_LT(highest, kLevel5);
}

TEST(MatcherSynthetic, MatchesRunOnManyThreadsWithTheSameResults) {
  std::vector<Bytes> templates;
  for (std::uint64_t f = 1; f <= 4; ++f) {
    const auto minutiae = RandomFinger(f, 40);
    templates.push_back(TemplateOf(minutiae));
    templates.push_back(TemplateOf(Impression(minutiae, {4, 10, -10, 2, 2, 15, 5}, f)));
  }
  // The expected scores are computed on one thread before any other starts: 8 templates against
  // each other give 64 scores in a fixed order.
  std::vector<std::int32_t> expected;
  for (const Bytes& a : templates)
    for (const Bytes& b : templates) expected.push_back(Match(a, b).score);

  // Sized up front and never grown, because each thread holds a reference to its own element and a
  // reallocation would leave it dangling.
  std::vector<std::vector<std::int32_t>> results(8);
  std::vector<std::thread> threads;
  for (auto& out : results) {
    threads.emplace_back([&templates, &out] {
      for (int round = 0; round < 5; ++round) {
        // Each round starts over, so the vector ends with 64 scores, comparable with the expected
        // list, and not 320.
        out.clear();
        for (const Bytes& a : templates)
          for (const Bytes& b : templates) out.push_back(Match(a, b).score);
      }
    });
  }
  // All threads must finish before the results are read, and destroying a thread that is still
  // joinable would end the program.
  for (std::thread& t : threads) t.join();
  for (const auto& out : results) EXPECT_EQ(out, expected);
}

// Templates prepared once (with or without their precomputed pair views) match as the
// byte entries do.
TEST(MatcherDrivers, PreparedTemplatesGiveTheSameScores) {
  std::vector<Bytes> templates;
  for (std::uint64_t f = 1; f <= 3; ++f) {
    const auto minutiae = RandomFinger(f + 40, 40);
    templates.push_back(TemplateOf(minutiae));
    templates.push_back(TemplateOf(Impression(minutiae, {5, -10, 10, 2, 2, 20, 6}, f)));
  }
  // Both lists hold the same templates at the same index; they differ only in whether
  // BuildPairViews has run.
  std::vector<std::unique_ptr<PreparedTemplate>> plain, withViews;
  for (const Bytes& t : templates) {
    plain.push_back(std::make_unique<PreparedTemplate>());
    withViews.push_back(std::make_unique<PreparedTemplate>());
    ASSERT_EQ(PrepareMatchTemplate(t.data(), t.size(), *plain.back()), 0);
    ASSERT_EQ(PrepareMatchTemplate(t.data(), t.size(), *withViews.back()), 0);
    BuildPairViews(*withViews.back());
  }
  // One scratch serves every pair in turn, so data left by one match must not change the score of
  // the next.
  auto scratch = std::make_unique<MatchScratch>();
  for (std::size_t i = 0; i < templates.size(); ++i) {
    for (std::size_t j = 0; j < templates.size(); ++j) {
      const Scored expected = Match(templates[i], templates[j]);
      Scored s1{}, s2{};
      s1.code = MatchPrepared(*plain[i], *plain[j], *scratch, &s1.score, &s1.matched);
      // The views are tried in the first role here and in the second role below, each time against
      // a plain partner.
      s2.code = MatchPrepared(*withViews[i], *plain[j], *scratch, &s2.score, &s2.matched);
      EXPECT_EQ(s1.code, expected.code);
      EXPECT_EQ(s1.score, expected.score);
      EXPECT_EQ(s2.score, expected.score);
      s2.code = MatchPrepared(*plain[i], *withViews[j], *scratch, &s2.score, &s2.matched);
      EXPECT_EQ(s2.score, expected.score);
      EXPECT_EQ(s2.matched, expected.matched);
    }
  }
}

TEST(MatcherDrivers, UnusableTemplatesGiveCodes5And6) {
  const Bytes good = TemplateOf(RandomFinger(3, 30));
  // Seven minutiae are too few for the matcher, though the template itself is well formed.
  Bytes seven = TemplateOf(RandomFinger(4, 7));
  Bytes lying = good;
  // At 4 bytes a minutia, 255 of them would take 1020 bytes.
  lying[13] = 255;  // a count the 400-byte buffer cannot hold
  Bytes layout62 = good;
  layout62[19] = 62;
  Bytes flat = good;
  flat[14] = flat[15] = 0;  // zero half width

  for (const Bytes* bad : {&seven, &lying, &layout62, &flat}) {
    // Starting from -1 shows that the zeros expected below were written by the matcher and not
    // left over.
    std::int32_t score = -1, matched = -1;
    EXPECT_EQ(MatchTemplatePair(bad->data(), bad->size(), good.data(), good.size(), &score, &matched),
              kMatchFirstUnusable);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(MatchTemplatePair(good.data(), good.size(), bad->data(), bad->size(), &score, &matched),
              kMatchSecondUnusable);
  }
  // A buffer cut inside the minutiae is unusable too.
  EXPECT_EQ(Match(Bytes(good.begin(), good.begin() + 32 + 4 * 29), good).code, kMatchFirstUnusable);
  // Null result pointers must be accepted as well, with the code still returned.
  EXPECT_EQ(MatchTemplatePair(nullptr, 0, good.data(), good.size(), nullptr, nullptr), kMatchFirstUnusable);
}

// Corrupt bytes, lying counts and extents and cut buffers give a code, never a crash or
// a read outside the buffer (the sanitizer build checks the latter).
TEST(MatcherDrivers, HostileTemplatesAreRefusedOrMatchedSafely) {
  const Bytes good = TemplateOf(RandomFinger(77, 40));
  // The fixed seed gives the same sequence of edits and lengths on each run, so a failing round
  // can be reproduced.
  test::SmallRandom rnd(2024);
  for (int round = 0; round < 400; ++round) {
    Bytes bad = good;
    const int edits = rnd.Range(1, 12);
    for (int e = 0; e < edits; ++e) {
      // Mostly the header fields that size the reads, sometimes anywhere.
      const int at = rnd.Range(0, 3) == 0 ? rnd.Range(0, static_cast<int>(bad.size()) - 1) : rnd.Range(12, 20);
      // Bytes 12 to 20 include the count at 13, the half width at 14 and 15 and the layout at 19.
      // The write comes before the resize, while the buffer still has its full length.
      bad[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(rnd.Range(0, 255));
    }
    // Exactly as long as the caller says: a vector of that length.
    bad.resize(static_cast<std::size_t>(rnd.Range(0, static_cast<int>(bad.size()))));
    // The damaged template is tried in the first role, in the second role and against itself.
    for (const auto& [a, b] : {std::pair<const Bytes*, const Bytes*>{&bad, &good}, {&good, &bad}, {&bad, &bad}}) {
      std::int32_t score = -1, matched = -1;
      const std::uint32_t code = MatchTemplatePair(a->data(), a->size(), b->data(), b->size(), &score, &matched);
      ASSERT_TRUE(code == kMatchOk || code == kMatchRejected || code == kMatchFirstUnusable ||
                  code == kMatchSecondUnusable)
          << code;
      EXPECT_GE(score, 0);
      EXPECT_LE(score, 9999);
      if (code != kMatchOk) {
        EXPECT_EQ(score, 0);
      }
      // The result is ignored; the call is there to run the near-copy path over the same damaged
      // bytes.
      NearDuplicateTest(a->data(), a->size(), b->data(), b->size());
    }
  }
}

TEST(MatcherDrivers, UnrelatedStructureIsRejected) {
  // Two rows of minutiae, pointing along the row in one and across it in the other:
  // their neighbours lie in sectors that are never compared, so no candidate and no
  // anchor is found.
  std::vector<test::SyntheticMinutia> along, across;
  // Twelve minutiae run from x = 140 down to 140 - 25 x 11 = -135. Both rows share these positions
  // and differ only in direction, 0 against 32, a quarter turn.
  for (int k = 0; k < 12; ++k) {
    along.push_back({140.0 - 25 * k, 0, 0, 1});
    across.push_back({140.0 - 25 * k, 0, 32, 1});
  }
  const Scored s = Match(TemplateOf(along), TemplateOf(across));
  EXPECT_EQ(s.code, kMatchRejected);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.matched, 0);
  // The control: the same row matches itself, so the rejection above comes from the differing
  // directions and not from too few minutiae.
  EXPECT_EQ(Match(TemplateOf(along), TemplateOf(along)).code, kMatchOk);
}

TEST(MatcherDrivers, IdentificationModesSwapTheRoles) {
  const auto minutiae = RandomFinger(9, 40);
  const Bytes a = TemplateOf(minutiae);
  const Bytes b = TemplateOf(Impression(minutiae, {3, 5, 5, 2, 1, 20, 6}, 9));
  std::int32_t s2 = 0, m2 = 0, s3 = 0, m3 = 0;
  ASSERT_EQ(MatchForIdentify(a.data(), a.size(), b.data(), b.size(), &s2, &m2, 1), kMatchOk);
  ASSERT_EQ(MatchForIdentifySwapped(a.data(), a.size(), b.data(), b.size(), &s3, &m3, 0), kMatchOk);
  // Each mode is compared with the byte entry in its own role order, so the test does not assume
  // that swapping the templates keeps the score.
  EXPECT_EQ(s2, Match(a, b).score);
  EXPECT_EQ(s3, Match(b, a).score);
  Bytes seven = TemplateOf(RandomFinger(4, 7));
  // In the swapped order the candidate is matched in the first role.
  EXPECT_EQ(MatchForIdentifySwapped(a.data(), a.size(), seven.data(), seven.size(), &s3, &m3, 0), kMatchFirstUnusable);
}

TEST(MatcherNearCopy, ATemplateAgainstItselfIsANearCopy) {
  for (std::uint64_t f = 1; f <= 3; ++f) {
    const Bytes t = TemplateOf(RandomFinger(f, 35));
    EXPECT_EQ(NearDuplicateTest(t.data(), t.size(), t.data(), t.size()), kMatchNearCopies);
    EXPECT_EQ(CFeatureMatcher().CheckNearDuplicate(t.data(), t.size(), t.data(), t.size()), kMatchNearCopies);
  }
  // Another impression of the same finger matches but is no copy.
  const auto minutiae = RandomFinger(5, 35);
  const Bytes a = TemplateOf(minutiae);
  // Only a shift of 9 in x and y is applied, with nothing dropped, added or jittered. The shift
  // alone must therefore be enough to deny a near copy.
  const Bytes b = TemplateOf(Impression(minutiae, {0, 9, 9, 0, 0, 0, 0}, 5));
  EXPECT_GT(Match(a, b).score, kLevel5);
  EXPECT_EQ(NearDuplicateTest(a.data(), a.size(), b.data(), b.size()), 0u);
  // An unusable template is never a near copy.
  Bytes seven = TemplateOf(RandomFinger(4, 7));
  EXPECT_EQ(NearDuplicateTest(seven.data(), seven.size(), seven.data(), seven.size()), 0u);
}

TEST(MatcherNearCopy, DecisionOnTheDetail) {
  ASSERT_EQ(InitMatcher(), 0);
  MatchDetail detail;
  detail.First.Count = detail.Second.Count = 10;
  // Moves only the second side's X, so every one of the 10 entries is the same dx away from its
  // partner.
  auto offsetAll = [&](int dx) {
    for (int i = 0; i < 10; ++i) {
      detail.First.X[i] = 100 + i;
      detail.Second.X[i] = 100 + i + dx;
    }
  };
  struct Case {
    int dx;
    // This is the divisor m in the formula below, so 0 has to be handled before the division.
    std::int32_t matched;
    std::uint32_t result;
  };
  // q = 1000 / m; each entry adds (7 - d) x q / 7.
  const Case cases[] = {
      {0, 10, kMatchNearCopies},  // 10 x 100 = 1000
      {1, 10, kMatchNearCopies},  // 10 x 85 = 850
      {2, 10, 0},                 // 10 x 71 = 710
      {7, 10, 0},                 // 7 pixels never count
      {0, 0, 0},                  // no match completed
      {0, 13, kMatchNearCopies},  // only the 10 entries count: 10 x 76 = 760
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " m " << c.matched);
    offsetAll(c.dx);
    // The divisions truncate for each entry: at dx 1, 6 x 100 / 7 gives 85, so ten entries add up
    // to 850 and not 857. The cases place the limit above 710 and no higher than 760.
    EXPECT_EQ(NearDuplicateFromDetail(detail, c.matched), c.result);
  }
}

// Templates read from third-party standard records of real prints (DB1 finger 108,
// impressions 1, 2, 4, 6; finger 101 impression 1).
TEST(MatcherRealPrints, ImpressionsOfOneFingerMatchAndOthersDoNot) {
  VEXA_REQUIRE_SHARED("reference/templates/db1_108_1_iso.read.tmpl");
  auto load = [](const std::string& name) { return test::Padded(test::ReferenceTemplateFile(name), 400); };
  const std::vector<Bytes> same = {load("db1_108_1_iso.read.tmpl"), load("db1_108_2_iso.read.tmpl"),
                                   load("db1_108_4_iso.read.tmpl"), load("db1_108_6_iso.read.tmpl")};
  const Bytes other = load("db1_101_1_iso.read.tmpl");
  const CFeatureMatcher matcher;
  for (std::size_t i = 0; i < same.size(); ++i) {
    for (std::size_t j = i + 1; j < same.size(); ++j) {
      // Verify returns a code, so the trace adds the score to show how far a failing pair was from
      // the threshold.
      SCOPED_TRACE(testing::Message() << i << " vs " << j << ": " << Match(same[i], same[j]).score);
      EXPECT_EQ(matcher.Verify(same[i].data(), same[i].size(), same[j].data(), same[j].size(), 5), kMatchOk);
    }
    // Each impression must also be rejected against the other finger at the same level, so a
    // matcher that accepts everything cannot pass.
    EXPECT_EQ(matcher.Verify(same[i].data(), same[i].size(), other.data(), other.size(), 5), kMatchRejected);
  }
}

}  // namespace
}  // namespace vexa::algorithm
