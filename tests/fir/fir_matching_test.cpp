// Verification, comparison, template creation and optional data on real prints, through
// the exported functions as a caller uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "algorithm/extract/extract_minutiae.h"
#include "algorithm/match/feature_matcher.h"
#include "fir/fir_record.h"
#include "fir_caller.h"

namespace vexa::fir::test {
namespace {

using vexa::test::GreyImage;

// Three letters with no closing zero byte, so size() is 3 and the checks below compare exactly the
// bytes that were bound.
constexpr std::array<std::uint8_t, 3> kPayload = {'P', 'A', 'Y'};

// The payload points into the array it is given and copies nothing, so the array must outlive
// every call that reads it; kPayload does, having static storage. The const_cast is there because
// Data is a pointer to non-const bytes. The payloads handed to VexaAPI_FreePayload in these tests
// are those that came back from a verification, not this one.
FIRPayload PayloadOf(const std::array<std::uint8_t, 3>& bytes) {
  return FIRPayload{static_cast<std::uint32_t>(bytes.size()), const_cast<std::uint8_t*>(bytes.data())};
}

// The template bytes behind a processed handle (a handle is its record's address).
const TemplateBytes& TemplateOf(FIRHandle fir, size_t finger = 0, size_t sample = 0) {
  // Dereferences the handle directly, so a null handle must be ruled out first; several tests do
  // that with ASSERT_TRUE on their handles. Finger and sample are counted from 0, and the defaults
  // pick the first sample of the first finger.
  return ToRecord(fir)->Template(finger, sample);
}

// The matcher's own answer and score for two templates, in the buffers verification uses.
struct MatcherView {
  // 0 means that the pair passes at the level asked for; other values count as a refusal in the
  // tests below.
  std::uint32_t verify;
  std::int32_t score;
  // Compared with the pair count that VexaAPI_CompareTwoFIR reports.
  std::int32_t matched;
};
// Each template is copied to the front of a zeroed 1024-byte buffer, and the matcher is given the
// whole buffer and not the template's own length. The zero padding is therefore part of its input.
// A template must be at most 1024 bytes long, as memcpy checks nothing.
MatcherView AskMatcher(const TemplateBytes& a, const TemplateBytes& b, std::uint32_t level) {
  std::array<std::uint8_t, 1024> x{};
  std::array<std::uint8_t, 1024> y{};
  std::memcpy(x.data(), a.data(), a.size());
  std::memcpy(y.data(), b.data(), b.size());
  const algorithm::CFeatureMatcher matcher;
  MatcherView view{};
  view.verify = matcher.Verify(x.data(), x.size(), y.data(), y.size(), level);
  // A non-zero return means that there is no score. Both numbers are then set to 0, so that a
  // caller can compare them with the output of the exports without a separate case for failure.
  if (matcher.GetMatchScore(x.data(), x.size(), y.data(), y.size(), &view.score, &view.matched) != 0) {
    view.score = 0;
    view.matched = 0;
  }
  return view;
}

class FIRMatching : public FIRCaller {
 protected:
  void SetUp() override {
    VEXA_REQUIRE_SHARED(kPrintFolder);
    // GoogleTest calls only the most derived SetUp, so the base version has to be called here for
    // the members it prepares to be ready.
    FIRCaller::SetUp();
  }

  // A template FIR of a print carrying the payload.
  FIRHandle Enrolled(FIRHandle processed, const FIRPayload* payload) {
    // The input is built from the address of the handle variable, so that variable must live as
    // long as the input is used. Here it is the parameter, which lasts until the function returns.
    const InputFIR input = HandleInput(&processed);
    FIRHandle out = nullptr;
    // EXPECT and not ASSERT, because ASSERT leaves with a plain return and this function returns a
    // value. After a failure the handle may still be null, which is why the ten-finger test checks
    // it before use.
    EXPECT_EQ(VexaAPI_CreateTemplate(handle_, &input, nullptr, &out, payload), VEXA_OK);
    return Own(out);
  }
};

// The sides the public header promises: a print laid on white in a frame of the largest
// side is extracted and still matches the print; one pixel more gives 9, as does one
// pixel below the smallest side.
TEST_F(FIRMatching, ExtractionTakesTheSidesThePublicHeaderNames) {
  // The public limits and those of the extraction are two sets of constants. If one of them
  // changes alone, the build stops here.
  static_assert(VEXA_EXTRACT_MIN_SIDE == algorithm::kMinImageSide && VEXA_EXTRACT_MAX_SIDE == algorithm::kMaxImageSide);
  const GreyImage print = Print(101, 1);
  // Lays the print in the top left corner of a frame filled with 255. Both loops stop at the
  // smaller of the two sizes, so a frame narrower than the print takes the left part of each row:
  // at kMin - 1 columns, the first kMin - 1 pixels.
  auto framed = [&](int width, int height) {
    GreyImage frame{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height, 255)};
    for (int y = 0; y < std::min(height, print.height); ++y)
      for (int x = 0; x < std::min(width, print.width); ++x)
        frame.pixels[static_cast<size_t>(y) * width + x] = print.pixels[static_cast<size_t>(y) * print.width + x];
    return frame;
  };
  struct Case {
    int width, height;
    std::uint32_t code;
  };
  constexpr int kMax = VEXA_EXTRACT_MAX_SIDE, kMin = VEXA_EXTRACT_MIN_SIDE;
  // Each case moves one side and keeps the other at 400, which lies within the limits, so a
  // refusal can come only from the side that moved. Two cases sit exactly on the upper limit and
  // must pass, two lie one pixel above it, and one lies one pixel below the lower limit.
  for (const Case& c : {Case{kMax, 400, VEXA_OK}, Case{400, kMax, VEXA_OK}, Case{kMax + 1, 400, VEXA_ERROR_EXTRACTION},
                        Case{400, kMax + 1, VEXA_ERROR_EXTRACTION}, Case{kMin - 1, 400, VEXA_ERROR_EXTRACTION}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const GreyImage image = framed(c.width, c.height);
    FIRHandle raw = RawFIR({&image});
    const InputFIR input = HandleInput(&raw);
    FIRHandle processed = nullptr;
    // ASSERT, since the steps after it use the handle when success is expected.
    ASSERT_EQ(VexaAPI_Process(handle_, &input, &processed), c.code);
    if (c.code != VEXA_OK) {
      EXPECT_EQ(processed, nullptr);
      continue;
    }
    Own(processed);
    // The bare print is the captured side and the framed one the stored side. A match therefore
    // shows that the wide white margin did not spoil the stored template.
    EXPECT_EQ(Verify(ProcessedPrints({&print}), processed).result, VEXA_VERIFY_MATCH);
  }
}

// Print takes a finger number and an impression number: 101/1 and 101/2 are two impressions of one
// finger, and 102/1 belongs to another.
TEST_F(FIRMatching, SecondImpressionMatchesAndAnotherFingerDoesNot) {
  const GreyImage first = Print(101, 1);
  const GreyImage second = Print(101, 2);
  const GreyImage other = Print(102, 1);
  FIRHandle stored = ProcessedPrints({&first});
  FIRHandle same = ProcessedPrints({&second});
  FIRHandle different = ProcessedPrints({&other});
  ASSERT_TRUE(stored && same && different);

  // The matcher is asked directly first. If this line fails, the cause lies in the extraction or
  // the matcher; if only the next one fails, it lies in the road through the exports.
  ASSERT_EQ(AskMatcher(TemplateOf(same), TemplateOf(stored), 5).verify, 0u) << "the matcher passes this pair";
  EXPECT_EQ(Verify(same, stored).result, VEXA_VERIFY_MATCH);
  const auto verdict = Verify(different, stored);
  // Two different fingers are an ordinary answer and no error: the code is VEXA_OK and the verdict
  // stands in the result.
  EXPECT_EQ(verdict.code, VEXA_OK);
  EXPECT_EQ(verdict.result, VEXA_VERIFY_NO_MATCH);
}

// With two impressions of each of the ten fingers, every pair the matcher passes at the
// default level is a match through the exports with the payload handed back, and the
// comparison reports the matcher's score.
TEST_F(FIRMatching, EveryPairTheMatcherPassesIsAMatchWithItsPayload) {
  // Counts the pairs that took the matching branch, for the check after the loop.
  int passed = 0;
  for (int finger = 101; finger <= 110; ++finger) {
    SCOPED_TRACE("finger " + std::to_string(finger));
    const GreyImage first = Print(finger, 1);
    const GreyImage second = Print(finger, 2);
    const FIRPayload payload = PayloadOf(kPayload);
    FIRHandle stored = Enrolled(ProcessedPrints({&first}), &payload);
    FIRHandle captured = ProcessedPrints({&second});
    ASSERT_TRUE(stored && captured);
    // The captured template comes first, as in the Verify call below, so the comparison does not
    // depend on the matcher being symmetric.
    const MatcherView matcher = AskMatcher(TemplateOf(captured), TemplateOf(stored), 5);

    FIRPayload back{};
    const auto verdict = Verify(captured, stored, &back);
    ASSERT_EQ(verdict.code, VEXA_OK);
    // The expected verdict is taken from the matcher and not fixed per finger, because two
    // impressions of one finger need not pass. What must hold is agreement, and that a refused
    // pair gets no payload: length 0 and a null pointer.
    if (matcher.verify == 0) {
      ++passed;
      EXPECT_EQ(verdict.result, VEXA_VERIFY_MATCH);
      // The length has to be right before memcmp reads that many bytes from the returned payload.
      ASSERT_EQ(back.Length, kPayload.size());
      EXPECT_EQ(std::memcmp(back.Data, kPayload.data(), kPayload.size()), 0);
    } else {
      EXPECT_EQ(verdict.result, VEXA_VERIFY_NO_MATCH);
      EXPECT_EQ(back.Length, 0u);
      EXPECT_EQ(back.Data, nullptr);
    }
    // Runs after both branches, so freeing a payload that was never filled must also answer
    // VEXA_OK.
    EXPECT_EQ(VexaAPI_FreePayload(handle_, &back), VEXA_OK);

    const InputFIR a = HandleInput(&captured);
    const InputFIR b = HandleInput(&stored);
    // Both outputs start at 1, so an expected 0 has to be written by the call and cannot be left
    // over from here.
    std::uint32_t score = 1;
    std::uint32_t pairs = 1;
    ASSERT_EQ(VexaAPI_CompareTwoFIR(handle_, &a, &b, &score, &pairs, nullptr), VEXA_OK);
    EXPECT_EQ(score, static_cast<std::uint32_t>(matcher.score));
    EXPECT_EQ(pairs, static_cast<std::uint32_t>(matcher.matched));
  }
  std::printf("same-finger pairs the matcher passes at level 5: %d of 10\n", passed);
  // The loop's checks would also hold if the matcher refused all ten pairs, and the matching
  // branch would then go untested. This bound makes sure that it ran for at least seven.
  EXPECT_GE(passed, 7);
}

TEST_F(FIRMatching, FIRsVerifyInEveryForm) {
  const GreyImage first = Print(106, 1);
  const GreyImage second = Print(106, 2);
  const FIRPayload payload = PayloadOf(kPayload);
  FIRHandle processed = ProcessedPrints({&first});
  const InputFIR processedInput = HandleInput(&processed);
  FIRHandle storedHandle = nullptr;
  ASSERT_EQ(VexaAPI_CreateTemplate(handle_, &processedInput, nullptr, &storedHandle, &payload), VEXA_OK);
  Own(storedHandle);
  FIRHandle capturedHandle = ProcessedPrints({&second});
  // Fixes that the two templates match as handles, so a failure further down points to the
  // structure or the text form.
  ASSERT_EQ(AskMatcher(TemplateOf(capturedHandle), TemplateOf(storedHandle), 5).verify, 0u);

  // The captured FIR as an encrypted AES-256 structure, the stored one as UTF-16 text.
  StandardFIR captured{};
  // VerifyMatch is later given neither a key nor a format, so the engine must find out from the
  // structure itself that it is encrypted and how to read it.
  ASSERT_EQ(VexaAPI_GetExtendedFIRFromHandle(handle_, capturedHandle, &captured, VEXA_FIR_FORMAT_AES256), VEXA_OK);
  TextFIR stored{};
  ASSERT_EQ(
      VexaAPI_GetExtendedTextFIRFromHandle(handle_, storedHandle, &stored, VEXA_TEXT_UTF16, VEXA_FIR_FORMAT_EXTENDED),
      VEXA_OK);
  // Form says which pointer of FIR is read, so the two must be set together. Both inputs only
  // point to captured and stored, which is why those are freed after the last call that uses a and
  // b.
  InputFIR a{};
  a.Form = VEXA_FIR_FORM_STRUCTURE;
  a.FIR.Standard = &captured;
  InputFIR b{};
  b.Form = VEXA_FIR_FORM_TEXT;
  b.FIR.Text = &stored;
  // Starts at a value that is not a match, so a call that writes nothing fails the check.
  std::uint32_t result = 99;
  FIRPayload back{};
  EXPECT_EQ(VexaAPI_VerifyMatch(handle_, &a, &b, &result, &back), VEXA_OK);
  EXPECT_EQ(result, VEXA_VERIFY_MATCH);
  // The payload was bound to the handle and then travelled through the text form, so its length
  // shows that the conversion kept it.
  EXPECT_EQ(back.Length, kPayload.size());
  VexaAPI_FreePayload(handle_, &back);
  std::uint32_t score = 0;
  std::uint32_t pairs = 0;
  EXPECT_EQ(VexaAPI_CompareTwoFIR(handle_, &a, &b, &score, &pairs, nullptr), VEXA_OK);
  // The expected score comes from the templates behind the two handles. Equality shows that
  // encryption and text encoding and their reversal did not change what the matcher sees.
  EXPECT_EQ(score,
            static_cast<std::uint32_t>(AskMatcher(TemplateOf(capturedHandle), TemplateOf(storedHandle), 5).score));
  EXPECT_EQ(VexaAPI_FreeFIR(handle_, &captured), VEXA_OK);
  EXPECT_EQ(VexaAPI_FreeTextFIR(handle_, &stored), VEXA_OK);
}

TEST_F(FIRMatching, StoredSecurityLevelDecidesOverTheInstanceLevel) {
  const GreyImage first = Print(103, 1);
  const GreyImage second = Print(103, 2);
  FIRHandle stored = ProcessedPrints({&first});
  FIRHandle captured = ProcessedPrints({&second});
  ASSERT_TRUE(stored && captured);
  // A level no score reaches, bound into a copy of the stored FIR.
  OptionalData data{};
  data.SecurityLevel = 10;
  // Both SetOptionalData calls start from this same input. With an output handle the level goes
  // into a copy, so the strict level of the first call does not leak into the lenient FIR.
  const InputFIR input = HandleInput(&stored);
  FIRHandle strict = nullptr;
  ASSERT_EQ(VexaAPI_SetOptionalData(handle_, &input, &data, VEXA_OPTIONAL_SECURITY_LEVEL, &strict), VEXA_OK);
  Own(strict);
  EXPECT_EQ(Verify(captured, strict).result, VEXA_VERIFY_NO_MATCH);
  data.SecurityLevel = 1;
  FIRHandle lenient = nullptr;
  ASSERT_EQ(VexaAPI_SetOptionalData(handle_, &input, &data, VEXA_OPTIONAL_SECURITY_LEVEL, &lenient), VEXA_OK);
  Own(lenient);
  // At level 1 the pair is likely but not certain to pass, so the expected verdict is again the
  // matcher's own at that level. It is asked with the unbound stored FIR, whose template is the
  // one that was copied.
  EXPECT_EQ(Verify(captured, lenient).result, AskMatcher(TemplateOf(captured), TemplateOf(stored), 1).verify == 0
                                                  ? VEXA_VERIFY_MATCH
                                                  : VEXA_VERIFY_NO_MATCH);
}

TEST_F(FIRMatching, NearCopyMethodAnswers107WithThePayload) {
  const GreyImage first = Print(104, 1);
  const FIRPayload payload = PayloadOf(kPayload);
  FIRHandle processed = ProcessedPrints({&first});
  // The stored template is made from the same processed handle that is verified below, so both
  // sides hold the same minutiae, which is the case the near-copy method looks for.
  FIRHandle stored = Enrolled(processed, &payload);
  MatchOption option{};
  option.Method = VEXA_MATCH_METHOD_NEAR_COPY;
  FIRPayload back{};
  const auto verdict = Verify(processed, stored, &back, &option);
  EXPECT_EQ(verdict.code, VEXA_OK);
  EXPECT_EQ(verdict.result, VEXA_VERIFY_NEAR_COPY);
  EXPECT_EQ(back.Length, kPayload.size());
  VexaAPI_FreePayload(handle_, &back);

  // Without the near-copy method the same pair is a plain match; an unknown method
  // matches nothing; an option with another structure type is ignored.
  option.Method = VEXA_MATCH_METHOD_PLAIN;
  EXPECT_EQ(Verify(processed, stored, nullptr, &option).result, VEXA_VERIFY_MATCH);
  // Method stays 2 for the next call as well, which the check after it relies on.
  option.Method = 2;
  EXPECT_EQ(Verify(processed, stored, nullptr, &option).result, VEXA_VERIFY_NO_MATCH);
  // Method 2 has just given no match. With another structure type the same option leads to a
  // match, so the whole option is passed over, its method included.
  option.StructureType = 1;
  EXPECT_EQ(Verify(processed, stored, nullptr, &option).result, VEXA_VERIFY_MATCH);
}

// SkipMask has one byte per finger id, and bit s of it takes stored sample s out of the
// comparison. Mask 2 is binary 10 and skips sample 1: with the print as sample 0 the pair still
// matches, with the print as sample 1 just the other finger is left and nothing matches.
TEST_F(FIRMatching, SkipMaskSkipsStoredSamplesByFingerId) {
  const GreyImage print = Print(105, 1);
  const GreyImage other = Print(106, 1);
  FIRHandle captured = ProcessedPrints({&print});
  struct Case {
    std::uint8_t fingerId;
    std::uint8_t mask;
    std::array<const GreyImage*, 2> samples;
    std::uint32_t result;
  };
  const Case cases[] = {
      {1, 0, {&print, &other}, VEXA_VERIFY_MATCH},       // nothing skipped
      {1, 1, {&print, &other}, VEXA_VERIFY_NO_MATCH},    // sample 0 skipped
      {1, 2, {&other, &print}, VEXA_VERIFY_NO_MATCH},    // sample 1 skipped
      {1, 2, {&print, &other}, VEXA_VERIFY_MATCH},       // only sample 1 skipped
      {1, 3, {&other, &print}, VEXA_VERIFY_NO_MATCH},    // both skipped
      {10, 3, {&print, &other}, VEXA_VERIFY_NO_MATCH},   // the last finger the mask covers
      {200, 0xFF, {&print, &other}, VEXA_VERIFY_MATCH},  // ids beyond the mask are never skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("finger " + std::to_string(c.fingerId) + " mask " + std::to_string(c.mask));
    // One stored finger with two samples, so the verdict depends on which of the two may still be
    // compared.
    FIRHandle stored = ProcessedPrints({c.samples[0], c.samples[1]}, c.fingerId);
    MatchOption option{};
    // The entries are one byte each, so sizeof is also their number. Id 200 has no entry of its
    // own; all bytes are then set to 0xFF, so a lookup that landed anywhere in the mask would skip
    // the samples, and the expected match shows that none took place.
    if (c.fingerId < sizeof option.SkipMask)
      option.SkipMask[c.fingerId] = c.mask;
    else
      std::memset(option.SkipMask, c.mask, sizeof option.SkipMask);
    EXPECT_EQ(Verify(captured, stored, nullptr, &option).result, c.result);
  }
}

TEST_F(FIRMatching, CreateTemplateMergesTheStoredFingersItLacks) {
  const GreyImage a1 = Print(107, 1);
  const GreyImage a2 = Print(107, 2);
  const GreyImage b1 = Print(108, 1);
  // Different finger ids are what makes the merge add something: a stored finger whose id the new
  // FIR already has is not added.
  FIRHandle fresh = ProcessedPrints({&a1}, VEXA_FINGER_RIGHT_INDEX);
  FIRHandle stored = ProcessedPrints({&b1}, VEXA_FINGER_LEFT_INDEX);
  const InputFIR freshInput = HandleInput(&fresh);
  const InputFIR storedInput = HandleInput(&stored);
  const FIRPayload payload = PayloadOf(kPayload);
  FIRHandle merged = nullptr;
  ASSERT_EQ(VexaAPI_CreateTemplate(handle_, &freshInput, &storedInput, &merged, &payload), VEXA_OK);
  Own(merged);

  const FIRRecord& record = *ToRecord(merged);
  // The FIR's own finger comes first and the added one follows, which the indexes below depend on.
  ASSERT_EQ(record.fingerCount, 2);
  EXPECT_EQ(record.fingers[0].fingerId, VEXA_FINGER_RIGHT_INDEX);
  EXPECT_EQ(record.fingers[1].fingerId, VEXA_FINGER_LEFT_INDEX);
  const FIRRecord& own = *ToRecord(fresh);
  ASSERT_EQ(own.fingerCount, 2) << "a processed handle receives the merged fingers itself";
  // An offset counts the bytes of the templates before the finger, each with 4 bytes in front of
  // it. With a first template of 300 bytes the second finger would start at 304.
  EXPECT_EQ(own.fingers[1].offset, 4 + own.templates[0].size());
  // The templates lie in one flat list, finger after finger. With one sample per finger, index 1
  // is the first template of the second finger.
  EXPECT_EQ(own.templates[1], TemplateOf(stored));

  // The merged template verifies either finger and hands back the payload.
  FIRHandle probe = ProcessedPrints({&a2});
  FIRPayload back{};
  // Whether two impressions pass is up to the matcher and not to the merge, so this part runs only
  // when they do. TemplateOf(merged) is the first finger, the right index that the probe also
  // shows.
  if (AskMatcher(TemplateOf(probe), TemplateOf(merged), 5).verify == 0) {
    EXPECT_EQ(Verify(probe, merged, &back).result, VEXA_VERIFY_MATCH);
    EXPECT_EQ(back.Length, kPayload.size());
    VexaAPI_FreePayload(handle_, &back);
  }
  // The left index is the second finger of the merged FIR and holds the very bytes of stored, so
  // this match shows that the comparison goes on past the first finger.
  EXPECT_EQ(Verify(stored, merged, &back).result, VEXA_VERIFY_MATCH);
  EXPECT_EQ(back.Length, kPayload.size());
  VexaAPI_FreePayload(handle_, &back);
}

TEST_F(FIRMatching, CreateTemplateProcessesARawFIRFirst) {
  const GreyImage print = Print(109, 1);
  FIRHandle raw = RawFIR({&print});
  const InputFIR input = HandleInput(&raw);
  FIRHandle out = nullptr;
  ASSERT_EQ(VexaAPI_CreateTemplate(handle_, &input, nullptr, &out, nullptr), VEXA_OK);
  Own(out);
  EXPECT_EQ(ToRecord(out)->header.DataType, VEXA_FIR_DATA_PROCESSED);
  // Unlike a processed handle, which takes over merged fingers, a raw one keeps its own record;
  // the extraction result lives in the new handle alone.
  EXPECT_EQ(ToRecord(raw)->header.DataType, VEXA_FIR_DATA_RAW) << "the raw handle is left as it was";
  EXPECT_EQ(Verify(ProcessedPrints({&print}), out).result, VEXA_VERIFY_MATCH);
  // The LP path extracts nothing.
  FIRHandle lp = nullptr;
  EXPECT_EQ(VexaAPI_LP_CreateTemplate(handle_, &input, nullptr, &lp, nullptr), VEXA_ERROR_EXTRACTION);
  EXPECT_EQ(lp, nullptr);
}

TEST_F(FIRMatching, PendingOptionalDataIsCheckedOnceByTheNextVerification) {
  const GreyImage print = Print(110, 1);
  FIRHandle processed = ProcessedPrints({&print});
  OptionalData tag{};
  tag.Tag = 7;
  // With neither a FIR nor an output handle, the data goes into the pending block of the instance,
  // where it waits for the next verification.
  EXPECT_EQ(VexaAPI_SetOptionalData(handle_, nullptr, &tag, VEXA_OPTIONAL_TAG, nullptr), VEXA_OK);
  // The stored FIR carries no tag while 7 is pending, so the check fails although both sides are
  // the same FIR.
  EXPECT_EQ(Verify(processed, processed).code, VEXA_ERROR_OPTIONAL_TAG);
  EXPECT_EQ(VexaGetLastError(), VEXA_ERROR_OPTIONAL_TAG);
  EXPECT_EQ(Verify(processed, processed).result, VEXA_VERIFY_MATCH) << "the pending block is empty again";

  // A stored FIR bound to the tag passes the same pending tag, and the text binds by its
  // checksum through VerifyMatchWithOptionalData.
  const InputFIR input = HandleInput(&processed);
  OptionalData bound{};
  bound.Tag = 7;
  const char16_t text[] = u"door 4";
  // sizeof counts the closing zero too: 7 units of 2 bytes, 14 in all.
  std::memcpy(bound.Text, text, sizeof text);
  FIRHandle stored = nullptr;
  ASSERT_EQ(VexaAPI_SetOptionalData(handle_, &input, &bound, VEXA_OPTIONAL_TAG | VEXA_OPTIONAL_TEXT, &stored), VEXA_OK);
  Own(stored);
  const InputFIR storedInput = HandleInput(&stored);
  std::uint32_t result = 99;
  // Here the data to check comes with the call itself, where the test above set it in a call of
  // its own beforehand.
  EXPECT_EQ(VexaAPI_VerifyMatchWithOptionalData(handle_, &input, &storedInput, &bound, &result, nullptr), VEXA_OK);
  EXPECT_EQ(result, VEXA_VERIFY_MATCH);
  // The change must fall early in the text to be noticed: the checksum covers as many bytes as the
  // text has characters, here 6 of its 12, which is the first three letters.
  bound.Text[0] = u'D';
  EXPECT_EQ(VexaAPI_VerifyMatchWithOptionalData(handle_, &input, &storedInput, &bound, &result, nullptr),
            VEXA_ERROR_OPTIONAL_TEXT);
  // The result still held a match from the call before, so this shows that a refused binding
  // overwrites it.
  EXPECT_EQ(result, VEXA_VERIFY_NO_MATCH);
}

TEST_F(FIRMatching, ImagesComeOutAndGoBackByteForByte) {
  const GreyImage print = Print(101, 3);
  FIRHandle raw = RawFIR({&print}, VEXA_FINGER_RIGHT_THUMB);
  const InputFIR input = HandleInput(&raw);
  ExportAuditData images{};
  ASSERT_EQ(VexaAPI_VexaBSPToImage(handle_, &input, &images), VEXA_OK);
  ASSERT_EQ(images.FingerCount, 1);
  EXPECT_EQ(images.Length, sizeof images);
  EXPECT_EQ(images.ImageWidth, static_cast<std::uint32_t>(print.width));
  EXPECT_EQ(images.Fingers[0].FingerId, VEXA_FINGER_RIGHT_THUMB);
  // The templates of a raw FIR are the pixels of its images, row by row, so the export must give
  // back the bytes of the print.
  EXPECT_EQ(std::memcmp(images.Fingers[0].Images[0].Data, print.pixels.data(), print.pixels.size()), 0);

  FIRHandle again = nullptr;
  ASSERT_EQ(VexaAPI_ImageToVexaBSP(handle_, &images, &again), VEXA_OK);
  Own(again);
  EXPECT_EQ(ToRecord(again)->templates, ToRecord(raw)->templates);
  // The import sets purpose and quality itself.
  EXPECT_EQ(ToRecord(again)->header.Purpose, VEXA_PURPOSE_AUDIT);
  EXPECT_EQ(ToRecord(again)->header.Quality, 100);

  // With asIs 0 only the four corners may change.
  FIRHandle rewritten = nullptr;
  ASSERT_EQ(VexaAPI_ImageToVexaBSPEx(handle_, &images, &rewritten, 0), VEXA_OK);
  Own(rewritten);
  const TemplateBytes& changed = ToRecord(rewritten)->templates[0];
  const size_t w = images.ImageWidth;
  const size_t h = images.ImageHeight;
  for (size_t i = 0; i < changed.size(); ++i) {
    // For an image 4 wide and 3 high the corners are the indexes 0, 3, 8 and 11.
    const bool corner = i == 0 || i == w - 1 || i == (h - 1) * w || i == h * w - 1;
    if (!corner) {
      // ASSERT stops at the first wrong pixel, where EXPECT could print a line for each pixel of
      // the image.
      ASSERT_EQ(changed[i], print.pixels[i]) << "pixel " << i;
    }
  }
  // The release works without an instance handle and clears the structure, so images can be used
  // again for the refused call below.
  EXPECT_EQ(VexaAPI_FreeExportAuditData(nullptr, &images), VEXA_OK);
  EXPECT_EQ(images.Fingers, nullptr);
  EXPECT_EQ(images.Length, 0u);

  // A processed FIR has no images; a raw FIR has no ridge values.
  FIRHandle processed = Processed(raw);
  const InputFIR processedInput = HandleInput(&processed);
  EXPECT_EQ(VexaAPI_VexaBSPToImage(handle_, &processedInput, &images), VEXA_ERROR_FIR_NOT_RAW);
  ExportRidgeData ridge{};
  EXPECT_EQ(VexaAPI_VexaBSPToRidge(handle_, &input, &ridge), VEXA_ERROR_FIR_NOT_PROCESSED);
  ASSERT_EQ(VexaAPI_VexaBSPToRidge(handle_, &processedInput, &ridge), VEXA_OK);
  ASSERT_EQ(ridge.FingerCount, 1);
  EXPECT_EQ(ridge.Fingers[0].FingerId, VEXA_FINGER_RIGHT_THUMB);
  // The ridge value of a sample is byte 18 of its template, passed on unchanged.
  EXPECT_EQ(ridge.Fingers[0].Values[0], TemplateOf(processed)[18]);
  EXPECT_EQ(VexaAPI_FreeExportRidgeData(nullptr, &ridge), VEXA_OK);
  EXPECT_EQ(ridge.Fingers, nullptr);
}

TEST_F(FIRMatching, ProcessingModesAndConversions) {
  const GreyImage print = Print(102, 2);
  FIRHandle raw = RawFIR({&print});
  const InputFIR input = HandleInput(&raw);
  struct Case {
    std::uint32_t mode;
    std::uint32_t code;
    std::uint16_t dataType;
  };
  for (const Case& c : {Case{0, VEXA_OK, VEXA_FIR_DATA_PROCESSED}, Case{2, VEXA_OK, VEXA_FIR_DATA_PROCESSED_LP},
                        Case{1024, VEXA_OK, VEXA_FIR_DATA_PROCESSED_LP}, Case{1, VEXA_ERROR_EXTRACTION, 0},
                        Case{1025, VEXA_ERROR_UNSUPPORTED, 0}, Case{0xFFFFFFFF, VEXA_ERROR_UNSUPPORTED, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Starts as a non-null value that is not a record and is never dereferenced. The null check
    // after a failure thus proves that the call cleared it.
    FIRHandle out = reinterpret_cast<FIRHandle>(&raw);
    EXPECT_EQ(VexaAPI_ProcessEx(handle_, &input, &out, c.mode), c.code);
    // Checked after successful calls too, so a success must reset the last error that an earlier
    // case left.
    EXPECT_EQ(VexaGetLastError(), c.code);
    if (c.code != VEXA_OK) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    Own(out);
    EXPECT_EQ(ToRecord(out)->header.DataType, c.dataType);
  }

  // The LP entry points through the exports: LP_Process is ProcessEx mode 1, and LP
  // verification of the raw image against a processed FIR finds no match (the LP path
  // computes no score), while the plain verification of the same prints does.
  FIRHandle lp = reinterpret_cast<FIRHandle>(&raw);
  EXPECT_EQ(VexaAPI_LP_Process(handle_, &input, &lp), VEXA_ERROR_EXTRACTION);
  EXPECT_EQ(VexaGetLastError(), VEXA_ERROR_EXTRACTION);
  EXPECT_EQ(lp, nullptr);
  FIRHandle stored = Processed(raw);
  const InputFIR storedInput = HandleInput(&stored);
  std::uint32_t result = 0xEE;
  EXPECT_EQ(VexaAPI_LP_VerifyMatch(handle_, &input, &storedInput, &result, nullptr), VEXA_OK);
  EXPECT_EQ(result, VEXA_VERIFY_NO_MATCH);
  // Set again so that the second entry point has to write its own answer.
  result = 0xEE;
  EXPECT_EQ(VexaAPI_LP_VerifyMatchEx(handle_, &input, &storedInput, &result, nullptr, nullptr), VEXA_OK);
  EXPECT_EQ(result, VEXA_VERIFY_NO_MATCH);
  EXPECT_EQ(VexaAPI_LP_VerifyMatch(handle_, &storedInput, &storedInput, &result, nullptr), VEXA_ERROR_FIR_NOT_RAW)
      << "the LP path verifies a raw capture";
  EXPECT_EQ(Verify(stored, stored).result, VEXA_VERIFY_MATCH);

  FIRHandle processed = Processed(raw);
  const InputFIR processedInput = HandleInput(&processed);
  FIRHandle out = nullptr;
  EXPECT_EQ(VexaAPI_Process(handle_, &processedInput, &out), VEXA_ERROR_FIR_NOT_RAW);
  // Templates of this extraction carry header words that the scaling refuses.
  EXPECT_EQ(VexaAPI_ConvertDPI(handle_, &processedInput, &out, 500, 250), VEXA_ERROR_TEMPLATE_CONVERSION);
  EXPECT_EQ(out, nullptr);
  // The LP conversion converts nothing: a failure, never a success without a FIR.
  EXPECT_EQ(VexaAPI_LP_ConvertToNormalFIR(handle_, &processedInput, &out), VEXA_ERROR_TEMPLATE_CONVERSION);
  // This input is the raw FIR: its type is refused first, with a code other than that of the
  // conversion.
  EXPECT_EQ(VexaAPI_LP_ConvertToNormalFIR(handle_, &input, &out), VEXA_ERROR_FIR_NOT_PROCESSED);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace vexa::fir::test
