/*
 * Checks how CFeatureMatcher turns pair scores into decisions: a score must lie above the
 * threshold of its security level, and a template the matcher can't use gives its own code instead
 * of a plain rejection. Expected verdicts aren't pinned: they are worked out from the raw score of
 * MatchTemplatePair and IsMatchAtLevel, whose thresholds the first test fixes. The order of the
 * two templates matters throughout, since a pair may score differently when swapped.
 */
#include "algorithm/match/feature_matcher.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/match/matcher.h"
#include "algorithm/synthetic_minutiae.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FeatureMatcher, ThresholdDecisionAtEveryLevel) {
  const CFeatureMatcher matcher;
  const std::int32_t thresholds[] = {258, 343, 435, 544, 750, 1015, 1240, 1442, 1666, 1908};
  for (std::uint32_t level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    // At level 5 the threshold is 1015, so 1014 and 1015 fail and 1016 passes.
    const std::int32_t t = thresholds[level];
    EXPECT_EQ(matcher.Threshold(level), t);
    EXPECT_FALSE(matcher.IsMatchAtLevel(t - 1, level));
    EXPECT_FALSE(matcher.IsMatchAtLevel(t, level));  // equal is no match
    EXPECT_TRUE(matcher.IsMatchAtLevel(t + 1, level));
  }
  // 9999 is the highest score the matcher gives, so no score can pass a level above 9.
  EXPECT_FALSE(matcher.IsMatchAtLevel(9999, 10));
  EXPECT_FALSE(matcher.IsMatchAtLevel(9999, 0xFFFFFFFFu));
}

// a and b are two impressions of one finger, stranger is another finger, and seven has one minutia
// fewer than the 8 a usable template needs.
struct Templates {
  Templates() {
    const auto finger = test::RandomFinger(21, 40);
    a = test::TemplateOf(finger);
    b = test::TemplateOf(test::Impression(finger, {6, 15, -10, 2, 2, 30, 12}, 21));
    stranger = test::TemplateOf(test::RandomFinger(22, 40));
    seven = test::TemplateOf(test::RandomFinger(23, 7));
  }
  Bytes a, b, stranger, seven;
};

// The code of the match is dropped, so a caller sees only the score, for x as first template and y
// as second.
std::int32_t Score(const Bytes& x, const Bytes& y) {
  std::int32_t score = 0, matched = 0;
  MatchTemplatePair(x.data(), x.size(), y.data(), y.size(), &score, &matched);
  return score;
}

TEST(FeatureMatcher, VerificationPassesWhenEitherDirectionPasses) {
  const Templates t;
  const CFeatureMatcher matcher;
  // The pairs point into t, which must outlive them.
  const std::vector<std::pair<const Bytes*, const Bytes*>> pairs = {
      {&t.a, &t.b}, {&t.b, &t.a}, {&t.a, &t.stranger}, {&t.stranger, &t.b}, {&t.a, &t.a}};
  for (const auto& [x, y] : pairs) {
    const std::int32_t forward = Score(*x, *y);
    const std::int32_t backward = Score(*y, *x);
    for (std::uint32_t level = 1; level <= 9; ++level) {
      SCOPED_TRACE(testing::Message() << "scores " << forward << " / " << backward << ", level " << level);
      // With scores 1000 and 1100 at level 5 (threshold 1015) the forward direction fails but the
      // backward one passes, so kMatchOk is expected.
      const bool expected = matcher.IsMatchAtLevel(forward, level) || matcher.IsMatchAtLevel(backward, level);
      EXPECT_EQ(matcher.Verify(x->data(), x->size(), y->data(), y->size(), level),
                expected ? kMatchOk : kMatchRejected);
    }
  }
  // The self match passes the strictest level, so the rejection at level 10 comes from the level
  // and not from the score.
  EXPECT_EQ(matcher.Verify(t.a.data(), t.a.size(), t.a.data(), t.a.size(), 9), kMatchOk);
  EXPECT_EQ(matcher.Verify(t.a.data(), t.a.size(), t.a.data(), t.a.size(), 10), kMatchRejected);
}

TEST(FeatureMatcher, MatcherCodesPassThrough) {
  const Templates t;
  const CFeatureMatcher matcher;
  // Code 5 comes back at once: the reverse direction would have said 6.
  EXPECT_EQ(matcher.Verify(t.seven.data(), t.seven.size(), t.a.data(), t.a.size(), 5), kMatchFirstUnusable);
  // A first direction without a match goes on to the reverse one, whose code counts.
  EXPECT_EQ(matcher.Verify(t.a.data(), t.a.size(), t.seven.data(), t.seven.size(), 5), kMatchSecondUnusable);
  EXPECT_EQ(matcher.IdentifyPass1(t.seven.data(), t.seven.size(), t.a.data(), t.a.size(), 5, 1), kMatchFirstUnusable);
  EXPECT_EQ(matcher.IdentifyPass1(t.a.data(), t.a.size(), t.seven.data(), t.seven.size(), 5, 0), kMatchSecondUnusable);
  // The second pass swaps its templates: seven is given second but reported as the first.
  EXPECT_EQ(matcher.IdentifyPass2(t.a.data(), t.a.size(), t.seven.data(), t.seven.size(), 5, 1), kMatchFirstUnusable);
  // Starting at -1 shows that the 0 below was written by the call.
  std::int32_t score = -1, matched = -1;
  EXPECT_EQ(matcher.GetMatchScore(t.a.data(), t.a.size(), t.seven.data(), t.seven.size(), &score, &matched),
            kMatchSecondUnusable);
  EXPECT_EQ(score, 0);
  // Level 10 never matches, whatever the templates.
  EXPECT_EQ(matcher.IdentifyPass1(t.a.data(), t.a.size(), t.a.data(), t.a.size(), 10, 1), kMatchRejected);
  // The invalid level outranks the unusable template, whose code would otherwise come back.
  EXPECT_EQ(matcher.IdentifyPass2(t.seven.data(), t.seven.size(), t.a.data(), t.a.size(), 10, 1), kMatchRejected);
}

TEST(FeatureMatcher, IdentificationPassesDecideByTheThreshold) {
  const Templates t;
  const CFeatureMatcher matcher;
  for (std::uint32_t level = 1; level <= 9; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(matcher.IdentifyPass1(t.a.data(), t.a.size(), t.b.data(), t.b.size(), level, 1),
              matcher.IsMatchAtLevel(Score(t.a, t.b), level) ? kMatchOk : kMatchRejected);
    // The score is taken as (b, a) because this pass matches in reverse order.
    EXPECT_EQ(matcher.IdentifyPass2(t.a.data(), t.a.size(), t.b.data(), t.b.size(), level, 0),
              matcher.IsMatchAtLevel(Score(t.b, t.a), level) ? kMatchOk : kMatchRejected);
  }
}

TEST(FeatureMatcher, TheLpPathProducesNothing) {
  const CFeatureMatcher matcher;
  std::uint8_t image[16] = {1, 2, 3};
  // Even an image compared with itself is rejected.
  EXPECT_EQ(matcher.VerifyLP(4, 4, image, image, 5), kMatchRejected);
  EXPECT_EQ(matcher.VerifyLP(0, 0, nullptr, nullptr, 1), kMatchRejected);
  std::uint8_t buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  // 123 and the sevens are markers that show the failed conversion writes to neither output.
  std::uint32_t length = 123;
  EXPECT_EQ(matcher.ConvertLPTemplate(buffer, &length), -1);
  EXPECT_EQ(length, 123u);
  for (std::uint8_t byte : buffer) EXPECT_EQ(byte, 7);
}

}  // namespace
}  // namespace vexa::algorithm
