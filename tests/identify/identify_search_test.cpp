// Identification: the candidate order, the callback protocol and its counters, one and
// two passes, and the prepared matcher's agreement with the feature matcher.
#include <string>

#include "algorithm/templates/summary_block.h"
#include "identify/candidate_order.h"
#include "identify/identify_fixtures.h"
#include "identify/probe_matcher.h"
#include "platform/last_error.h"

namespace vexa::test {
namespace {

// What the callback saw, and the answers it gives: the scripted ones first, then
// `Default` for every later candidate.
struct CallbackScript {
  std::vector<std::uint32_t> Answers;
  std::uint32_t Default = VEXA_INDEX_CANDIDATE_SKIP;
  std::vector<IndexSearchCallbackInfo> Seen;
  std::function<void()> Side;  // run inside the callback, when set

  // The script itself travels as the context pointer, so a plain static function can serve as the
  // callback. The info is copied before `Side` runs, because `Side` may change the database while
  // the search is still under way.
  static std::uint32_t VEXA_CALL Call(IndexSearchCallbackInfo* info, void* self) {
    auto* s = static_cast<CallbackScript*>(self);
    s->Seen.push_back(*info);
    if (s->Side) s->Side();
    const std::size_t i = s->Seen.size() - 1;
    return i < s->Answers.size() ? s->Answers[i] : s->Default;
  }
  // The structure holds the script's address, so the script must stay alive and in place for as
  // long as a search uses the callback.
  IndexSearchCallback Callback() { return IndexSearchCallback{0, &CallbackScript::Call, this}; }
  std::vector<std::uint32_t> Users() const {
    std::vector<std::uint32_t> users;
    for (const auto& info : Seen) users.push_back(info.UserId);
    return users;
  }
};

// Summary blocks set the order in which candidates are offered, and the finger behind a template
// sets whether it matches, so a test can vary one without the other.
class SearchTest : public DatabaseTest {
 protected:
  // Users 1..3 with summary distances 30, 10 and 20 to the probe (order 2, 3, 1); user 2
  // holds the probe's own template, the others different fingers.
  void AddThree() {
    // The probe block built in Run holds 20 in all 48 values. User 1 differs by 30 per value (sum
    // 1440), user 2 by 10 (480), user 3 by 10 and 30 in turn (960), hence the order 2, 3, 1.
    AddOne(1, WithSummary(SyntheticTemplate(101), {-10}));
    AddOne(2, WithSummary(probe_, {30}));
    AddOne(3, WithSummary(SyntheticTemplate(103), {30, -10}));
  }
  // Searches with a single-sample probe. A null script hands the database a null callback pointer;
  // the export and the callback structure live here until the search has returned.
  std::uint32_t Run(bool twoPass, CallbackScript* script, IndexSearchKey* key, std::uint32_t level = 5) {
    IndexSearchCallback callback{};
    if (script != nullptr) callback = script->Callback();
    auto fir = ExportOf({WithSummary(probe_, {20})});
    const IndexSearchCallback* cb = script != nullptr ? &callback : nullptr;
    return twoPass ? db_.IdentifyDataEx(fir->get(), level, key, cb) : db_.IdentifyData(fir->get(), level, key, cb);
  }

  Bytes probe_ = SyntheticTemplate(100);
};

TEST(CandidateOrder, AscendingDistanceWithTiesByPositionAndRewindable) {
  const std::int8_t probe[48] = {};
  std::vector<std::int8_t> blocks(48 * 6, 0);
  const int firstValue[6] = {5, -3, 0, 3, -5, 1};  // distances 5, 3, 0, 3, 5, 1
  // Only the first of a block's 48 values is set, so against the zero probe the distance is that
  // value's magnitude: -3 gives 3 and ties with the 3 at position 3.
  for (int i = 0; i < 6; ++i) blocks[static_cast<std::size_t>(48 * i)] = static_cast<std::int8_t>(firstValue[i]);
  identify::CCandidateOrder order(probe, blocks.data(), 6);
  // The walk after Rewind must repeat the first one: position 2 (distance 0), 5 (distance 1), then
  // the ties 1 before 3 and 0 before 4.
  for (int walk = 0; walk < 2; ++walk) {
    std::vector<std::uint32_t> seen;
    std::uint32_t p = 0;
    while (order.Next(&p)) seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 5, 1, 3, 0, 4})) << walk;
    order.Rewind();
  }
}

TEST(SummaryDistance, SignMagnitudeValuesAndTemplatesWithoutABlock) {
  const Bytes base = SyntheticTemplate(1);
  const Bytes zero = WithSummary(base, {0});
  Bytes negativeZero = zero;
  negativeZero[32 + 4 * base[13]] = 0x80;
  EXPECT_EQ(algorithm::SummaryBlockDistance(zero.data(), 400, negativeZero.data(), 400), 0u);
  const Bytes minusFive = WithSummary(base, {-5});
  const Bytes plusFive = WithSummary(base, {5});
  EXPECT_EQ(algorithm::SummaryBlockDistance(minusFive.data(), 400, plusFive.data(), 400), 48u * 10);
  EXPECT_EQ(
      algorithm::SummaryBlockDistance(WithSummary(base, {-127}).data(), 400, WithSummary(base, {127}).data(), 400),
      12192u);
  // No block declared, or one beyond the buffer: all values 0.
  EXPECT_EQ(algorithm::SummaryBlockDistance(base.data(), 400, plusFive.data(), 400), 48u * 5);
  Bytes crowded = WithSummary(SyntheticTemplate(2, 80), {9});
  EXPECT_EQ(algorithm::SummaryBlockDistance(crowded.data(), 400, zero.data(), 400), 48u * 9);
  EXPECT_EQ(algorithm::SummaryBlockDistance(crowded.data(), 399, zero.data(), 400), 0u);
}

TEST_F(SearchTest, SyntheticProbeMatchesItsOwnTemplateOnlyAtTheMatcherLevels) {
  AddThree();
  IndexSearchKey key{};
  EXPECT_EQ(Run(false, nullptr, &key), 0u);
  EXPECT_EQ(key.UserId, 2u);
  EXPECT_EQ(Run(true, nullptr, &key), 0u);
  EXPECT_EQ(key.UserId, 2u);
  // A level above 9 never matches; the callback is still offered every candidate.
  CallbackScript script;
  // MATCH asks for the comparison and does not itself declare a hit. At level 10 all three
  // comparisons fail, so the search runs to its end and clears the key.
  script.Default = VEXA_INDEX_CANDIDATE_MATCH;
  EXPECT_EQ(Run(false, &script, &key, 10), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  EXPECT_EQ(script.Seen.size(), 3u);
  EXPECT_EQ(key.UserId, 0u);
}

TEST_F(SearchTest, CallbackProtocol) {
  AddThree();
  struct Case {
    const char* name;
    bool twoPass;
    std::vector<std::uint32_t> answers;
    std::uint32_t byDefault;
    std::uint32_t code;
    std::uint32_t user;  // of the result
    std::vector<std::uint32_t> offered;
  };
  constexpr std::uint32_t M = VEXA_INDEX_CANDIDATE_MATCH, S = VEXA_INDEX_CANDIDATE_SKIP, X = VEXA_INDEX_CANDIDATE_STOP;
  const Case cases[] = {
      {"match each: ends at the first that passes", false, {}, M, 0, 2, {2}},
      {"skip the probe's own: no match", false, {S}, M, VEXA_ERROR_INDEX_NOT_IDENTIFIED, 0, {2, 3, 1}},
      {"any other answer skips", false, {7}, M, VEXA_ERROR_INDEX_NOT_IDENTIFIED, 0, {2, 3, 1}},
      {"skip all", false, {}, S, VEXA_ERROR_INDEX_NOT_IDENTIFIED, 0, {2, 3, 1}},
      {"stop at once", false, {X}, M, VEXA_ERROR_INDEX_STOPPED, 0, {2}},
      {"stop after a skip", false, {S, X}, M, VEXA_ERROR_INDEX_STOPPED, 0, {2, 3}},
      {"two passes: match in pass one", true, {}, M, 0, 2, {2}},
      {"two passes: skip all", true, {}, S, VEXA_ERROR_INDEX_NOT_IDENTIFIED, 0, {2, 3, 1, 2, 3, 1}},
      {"two passes: stop in one, match in two", true, {X}, M, 0, 2, {2, 2}},
      {"two passes: stop in one, exhaust two", true, {S, X}, S, VEXA_ERROR_INDEX_STOPPED, 0, {2, 3, 2, 3, 1}},
      {"two passes: stop in both", true, {X, X}, M, VEXA_ERROR_INDEX_STOPPED, 0, {2, 2}},
      {"two passes: skip own in one, match in two", true, {S, S, S}, M, 0, 2, {2, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    CallbackScript script;
    script.Answers = c.answers;
    script.Default = c.byDefault;
    IndexSearchKey key{9, 9, 9, {9, 9}};
    platform::SetLastError(12345);
    EXPECT_EQ(Run(c.twoPass, &script, &key), c.code) << c.name;
    EXPECT_EQ(platform::GetLastError(), c.code) << c.name;
    EXPECT_EQ(key.UserId, c.user) << c.name;
    EXPECT_EQ(key.Reserved[0] | key.Reserved[1] | key.FingerId | key.SampleNumber, 0) << c.name;
    EXPECT_EQ(script.Users(), c.offered) << c.name;
    for (std::size_t i = 0; i < script.Seen.size(); ++i) {
      const IndexSearchCallbackInfo& info = script.Seen[i];
      EXPECT_EQ(info.Total, 3u) << c.name;
      EXPECT_EQ(info.Progress, i) << c.name;  // advancing through both passes
      for (std::uint32_t word : info.Reserved) EXPECT_EQ(word, 0u) << c.name;
    }
  }
}

TEST_F(SearchTest, ProgressCountersOfEachProbeSampleAndAStopThatALaterSampleOvercomes) {
  AddThree();
  OwnedExport probe({{0, {SyntheticTemplate(201), SyntheticTemplate(202)}}, {3, {SyntheticTemplate(203), probe_}}});
  CallbackScript script;
  IndexSearchKey key{};
  IndexSearchCallback callback = script.Callback();
  EXPECT_EQ(db_.IdentifyData(probe.get(), 5, &key, &callback), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  ASSERT_EQ(script.Seen.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(script.Seen[i].Total, 12u);
    EXPECT_EQ(script.Seen[i].Progress, i);  // finger 1, sample 0 starts at 6
  }

  // A stop ends the first probe sample only; the last one holds the user's template.
  CallbackScript stopFirst;
  stopFirst.Answers = {VEXA_INDEX_CANDIDATE_STOP};
  stopFirst.Default = VEXA_INDEX_CANDIDATE_MATCH;
  callback = stopFirst.Callback();
  EXPECT_EQ(db_.IdentifyData(probe.get(), 5, &key, &callback), 0u);
  EXPECT_EQ(key.UserId, 2u);

  // In two passes each probe sample's counter starts where the one-pass counter would,
  // and runs on through the second pass.
  CallbackScript twoPass;
  callback = twoPass.Callback();
  EXPECT_EQ(db_.IdentifyDataEx(probe.get(), 5, &key, &callback), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  ASSERT_EQ(twoPass.Seen.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(twoPass.Seen[i].Progress, (i / 6) * 3 + i % 6) << i;
}

TEST_F(SearchTest, CallbackSeesTheCandidateKeyAndRecordOrder) {
  // Against the probe's zeros, sample 0 lies at distance 48 * 2 = 96 and sample 1 at 48, so sample
  // 1 is offered first although it was stored second.
  OwnedExport fir({{4, {WithSummary(SyntheticTemplate(5), {2}), WithSummary(SyntheticTemplate(6), {1})}}});
  ASSERT_EQ(db_.AddFIR(fir.get(), 77, nullptr), 0u);
  CallbackScript script;
  IndexSearchKey key{};
  IndexSearchCallback callback = script.Callback();
  auto probe = ExportOf({WithSummary(SyntheticTemplate(7), {0})});
  EXPECT_EQ(db_.IdentifyData(probe->get(), 5, &key, &callback), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  ASSERT_EQ(script.Seen.size(), 2u);
  EXPECT_EQ(script.Seen[0].UserId, 77u);
  EXPECT_EQ(script.Seen[0].FingerId, 4);
  EXPECT_EQ(script.Seen[0].SampleNumber, 1);  // the closer block first
  EXPECT_EQ(script.Seen[1].SampleNumber, 0);
  EXPECT_EQ(script.Seen[0].KeyReserved[0] | script.Seen[0].KeyReserved[1], 0);
}

TEST_F(SearchTest, EmptyDatabaseEmptyProbeAndMissingPointers) {
  CallbackScript script;
  IndexSearchKey key{1, 1, 1, {1, 1}};
  EXPECT_EQ(Run(false, &script, &key), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  EXPECT_TRUE(script.Seen.empty());
  EXPECT_EQ(key.UserId, 0u);

  AddThree();
  // A probe without fingers or samples identifies nobody.
  OwnedExport noFingers(std::vector<FingerSamples>{});
  EXPECT_EQ(db_.IdentifyData(noFingers.get(), 5, &key, nullptr), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  // One finger is declared with a sample count of 0. Like the probe without fingers, it is an
  // ordinary miss and not an argument error.
  OwnedExport noSamples(std::vector<FingerSamples>{FingerSamples{0, {}}});
  EXPECT_EQ(db_.IdentifyDataEx(noSamples.get(), 5, &key, nullptr), VEXA_ERROR_INDEX_NOT_IDENTIFIED);

  auto fir = ExportOf({probe_});
  EXPECT_EQ(db_.IdentifyData(nullptr, 5, &key, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(db_.IdentifyData(fir->get(), 5, nullptr, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  IndexSearchCallback noFunction{0, nullptr, nullptr};  // a null function disables the callback
  EXPECT_EQ(db_.IdentifyData(fir->get(), 5, &key, &noFunction), 0u);
  EXPECT_EQ(key.UserId, 2u);
}

TEST_F(SearchTest, ACallbackThatChangesTheRecordsEndsTheSearch) {
  AddThree();
  CallbackScript script;
  script.Default = VEXA_INDEX_CANDIDATE_MATCH;
  // The records vanish while the search is walking them. It must neither compare the candidate the
  // callback has just accepted nor offer another in a second pass.
  script.Side = [&] { db_.ClearDB(); };
  IndexSearchKey key{};
  EXPECT_EQ(Run(true, &script, &key), VEXA_ERROR_INDEX_STOPPED);
  EXPECT_EQ(script.Seen.size(), 1u);
  EXPECT_EQ(key.UserId, 0u);
}

// The prepared matcher decides as the feature matcher does, in each role and level.
TEST(ProbeMatcher, AgreesWithTheFeatureMatcher) {
  algorithm::CFeatureMatcher matcher;
  std::vector<Bytes> templates;
  const auto finger = RandomFinger(11, 35);
  // The same finger four times, ever further from the original: k = 0 is undistorted, k = 3 has
  // rotation 6, shift 15, jitter 3, 30 percent dropped and 9 minutiae added.
  for (int k = 0; k < 4; ++k) {
    Distortion d;
    d.Rotation = 2 * k;
    d.ShiftX = 5 * k;
    d.Jitter = k;
    d.DropPercent = 10 * k;
    d.Added = 3 * k;
    templates.push_back(TemplateOf(Impression(finger, d, 50 + k)));
  }
  templates.push_back(SyntheticTemplate(12));
  templates.push_back(SyntheticTemplate(13, 6));  // too few minutiae to match
  // Counted because agreement alone would also hold for two matchers that refuse everything.
  int matches = 0;
  for (const Bytes& p : templates) {
    for (std::uint32_t level : {1u, 5u, 9u}) {
      // Prepared once per probe and level, then used for all the candidates, so state left behind
      // by one call would show as a disagreement on a later one.
      identify::CProbeMatcher prepared(matcher, p.data(), p.size(), level);
      for (const Bytes& c : templates) {
        const bool verify = matcher.Verify(p.data(), p.size(), c.data(), c.size(), level) == 0;
        EXPECT_EQ(prepared.Verify(c.data(), c.size()), verify);
        EXPECT_EQ(prepared.ProbeAgainstCandidate(c.data(), c.size()),
                  matcher.IdentifyPass1(p.data(), p.size(), c.data(), c.size(), level, 1) == 0);
        EXPECT_EQ(prepared.CandidateAgainstProbe(c.data(), c.size()),
                  matcher.IdentifyPass2(p.data(), p.size(), c.data(), c.size(), level, 0) == 0);
        matches += verify;
      }
    }
  }
  EXPECT_GT(matches, 12);  // the impressions match each other at some levels, not only themselves
}

}  // namespace
}  // namespace vexa::test
