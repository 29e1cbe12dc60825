// Quality grades of the images of a raw FIR and the template update: refusals on
// hand-made records, the layout of the quality values, and the update decision on real
// prints with the distances read from the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "algorithm/quality/quality_estimator.h"
#include "fir/fir_engine.h"
#include "fir_caller.h"
#include "fir_test_records.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vexa::fir::test {
namespace {

using vexa::test::GreyImage;

TEST(QualityGrade, BoundariesOfTheFiveGrades) {
  struct Case {
    std::int32_t score;
    std::uint8_t grade;
  };
  for (const Case c : {Case{-4, 1}, Case{45, 1}, Case{46, 2}, Case{60, 2}, Case{61, 3}, Case{75, 3}, Case{76, 4},
                       Case{85, 4}, Case{86, 5}, Case{99, 5}})
    EXPECT_EQ(QualityGrade(c.score), c.grade) << c.score;
}

// A raw record of 15 x 15 images (too small to rate): fingers with the given ids, `samples` samples each.
FIRRecord RawRecord(std::vector<std::uint8_t> ids, std::uint8_t samples) {
  FIRRecord r = OneFingerRecord();
  r.imageWidth = 15;
  r.imageHeight = 15;
  r.fingerCount = static_cast<std::uint8_t>(ids.size());
  r.samplesPerFinger = samples;
  r.fingers.clear();
  r.templates.clear();
  for (std::uint8_t id : ids) {
    r.fingers.push_back(FingerEntry{id, 0});
    for (std::uint8_t s = 0; s < samples; ++s)
      r.templates.push_back(TemplateBytes(225, static_cast<std::uint8_t>(30 * s)));
  }
  UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

// Wraps a record the test itself owns, without a copy, so later changes to the record are seen
// through the InputFIR. Record and slot must outlive it, and the handle is not to be freed.
InputFIR Structure(FIRRecord* record, FIRHandle* slot) {
  *slot = ToHandle(record);
  return HandleInput(slot);
}

TEST(GetQualityInfo, RefusalsLeaveTheOutputAsTheySay) {
  CFIREngine engine;
  FIRRecord raw = RawRecord({1}, 1);
  FIRHandle slot = nullptr;
  const InputFIR input = Structure(&raw, &slot);
  QualityInfo info;
  // The fill shows which refusals write to the output: mode 2 leaves 0xEE in place, while a first
  // FIR of the wrong type is refused only after Mode has been set to 1.
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(engine.GetQualityInfo(nullptr, nullptr, 0, &info), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.GetQualityInfo(&input, nullptr, 0, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.GetQualityInfo(&input, nullptr, 2, &info), VEXA_ERROR_UNSUPPORTED);
  EXPECT_EQ(info.Mode, 0xEE) << "mode 2 leaves the output untouched";

  // A processed first FIR would hand templates to the estimator as images.
  FIRRecord processed = ProcessedRecord();
  FIRHandle processedSlot = nullptr;
  const InputFIR processedInput = Structure(&processed, &processedSlot);
  EXPECT_EQ(engine.GetQualityInfo(&processedInput, nullptr, 1, &info), VEXA_ERROR_FIR_NOT_RAW);
  EXPECT_EQ(info.Mode, 1);
  // Images shorter than the record's size.
  raw.templates[0].resize(100);
  // The input still points at raw, whose image now has 100 of the 225 bytes its size demands.
  EXPECT_EQ(engine.GetQualityInfo(&input, &processedInput, 0, &info), VEXA_ERROR_FIR_CHECKSUM);
}

TEST(GetQualityInfo, ValuesSitAtTwiceTheFingerIdPlusTheSampleAndNeverBeyond) {
  CFIREngine engine;
  // Ids 0 and 19 fit (values 0, 1 and 38, 39); 20 and 255 and every third sample do not.
  FIRRecord raw = RawRecord({0, 19, 20, 255}, 3);
  FIRRecord templates = RawRecord({0, 19, 20, 255}, 3);
  templates.header.DataType = VEXA_FIR_DATA_PROCESSED;
  FIRHandle rawSlot = nullptr, templateSlot = nullptr;
  const InputFIR rawInput = Structure(&raw, &rawSlot);
  const InputFIR templateInput = Structure(&templates, &templateSlot);
  struct Guarded {
    QualityInfo info;
    std::uint8_t after[16];
  } g;
  std::memset(&g, 0xEE, sizeof g);
  ASSERT_EQ(engine.GetQualityInfo(&rawInput, &templateInput, VEXA_QUALITY_GRADES, &g.info), VEXA_OK);
  EXPECT_EQ(g.info.Mode, VEXA_QUALITY_GRADES);
  for (size_t i = 0; i < sizeof g.info.Values; ++i) {
    const bool graded = i == 0 || i == 1 || i == 38 || i == 39;
    // Images too small to rate score 0: grade 1.
    EXPECT_EQ(g.info.Values[i], graded ? 1 : 0) << i;
  }
  EXPECT_TRUE(std::all_of(std::begin(g.after), std::end(g.after), [](std::uint8_t b) { return b == 0xEE; }));
}

class QualityOnPrints : public FIRCaller {
 protected:
  void SetUp() override {
    VEXA_REQUIRE_SHARED(kPrintFolder);
    FIRCaller::SetUp();
  }
};

TEST_F(QualityOnPrints, ScoresAndGradesOfEachSample) {
  const GreyImage a = Print(101, 1), b = Print(101, 2);
  FIRHandle raw = RawFIR({&a, &b}, 3);
  FIRHandle processed = Processed(raw);
  const InputFIR rawInput = HandleInput(&raw);
  const InputFIR processedInput = HandleInput(&processed);

  QualityInfo scores{}, again{}, grades{};
  ASSERT_EQ(VexaAPI_GetQualityInfo(handle_, &rawInput, nullptr, VEXA_QUALITY_SCORES, &scores), VEXA_OK);
  ASSERT_EQ(VexaAPI_GetQualityInfo(handle_, &rawInput, &processedInput, VEXA_QUALITY_SCORES, &again), VEXA_OK);
  ASSERT_EQ(VexaAPI_GetQualityInfo(handle_, &rawInput, &processedInput, VEXA_QUALITY_GRADES, &grades), VEXA_OK);
  EXPECT_EQ(std::memcmp(&scores, &again, sizeof scores), 0) << "processing now gives the same templates";

  const FIRRecord& images = *ToRecord(raw);
  const FIRRecord& templ = *ToRecord(processed);
  for (size_t s = 0; s < 2; ++s) {
    const std::int32_t expected = algorithm::EstimateImageQuality(
        images.imageWidth, images.imageHeight, images.Template(0, s).data(), images.Template(0, s).size(),
        templ.Template(0, s).data(), templ.Template(0, s).size());
    EXPECT_GT(expected, 0);
    EXPECT_EQ(scores.Values[6 + s], static_cast<std::uint8_t>(expected));
    EXPECT_EQ(grades.Values[6 + s], QualityGrade(expected));
  }
  EXPECT_EQ(VexaGetLastError(), VEXA_OK);
}

TEST_F(QualityOnPrints, UpdateReplacesTheFirstSampleOnlyWhenFarFromBoth) {
  vexa::test::TempDir settings;
  vexa::test::ScopedEnv folder("VEXA_COMMON_APPDATA", settings.path().string());
  const GreyImage s1 = Print(102, 1), s2 = Print(102, 2), s3 = Print(102, 3), other = Print(105, 1);
  FIRHandle stored = ProcessedPrints({&s1, &s2});
  const InputFIR storedInput = HandleInput(&stored);

  struct Outcome {
    std::uint32_t code, updated;
    FIRHandle out;
  };
  auto update = [&](FIRHandle fresh) {
    const InputFIR freshInput = HandleInput(&fresh);
    Outcome o{99, 99, nullptr};
    o.code = VexaAPI_UpdateFIR(handle_, &freshInput, &storedInput, &o.updated, &o.out, 0);
    Own(o.out);
    return o;
  };
  // The first sample itself matches but lies within dist1 (distance 0).
  const Outcome same = update(ProcessedPrints({&s1}));
  EXPECT_EQ(same.code, VEXA_OK);
  EXPECT_EQ(same.updated, 0u);
  EXPECT_EQ(same.out, nullptr);
  // Another finger does not match.
  const Outcome stranger = update(ProcessedPrints({&other}));
  EXPECT_EQ(stranger.updated, 0u);

  // With both distances 0 a matching new template replaces the first sample.
  std::ofstream(settings / "VexaBSP.ini") << "[UpdateFIR]\ndist1=0\ndist2=0\n";
  FIRHandle fresh = ProcessedPrints({&s3});
  const Outcome replaced = update(fresh);
  ASSERT_EQ(replaced.code, VEXA_OK);
  const std::uint32_t storedMatches = [&] {
    const InputFIR a = HandleInput(&fresh);
    std::uint32_t result = 0;
    VexaAPI_VerifyMatch(handle_, &a, &storedInput, &result, nullptr);
    return result;
  }();
  if (storedMatches != VEXA_VERIFY_MATCH) GTEST_SKIP() << "the third impression does not match the stored two";
  ASSERT_EQ(replaced.updated, 1u);
  ASSERT_NE(replaced.out, nullptr);
  const FIRRecord& result = *ToRecord(replaced.out);
  const FIRRecord& before = *ToRecord(stored);
  EXPECT_EQ(result.Template(0, 0), ToRecord(fresh)->Template(0, 0));
  EXPECT_EQ(result.Template(0, 1), before.Template(0, 1));
  EXPECT_EQ(result.fingers, before.fingers) << "finger offsets are left as they were";
  EXPECT_EQ(result.templateBytes, result.SumTemplateBytes());
  EXPECT_EQ(result.header.DataLength, 8u * result.fingerCount + 32 + result.templateBytes + result.payload.size());
  EXPECT_NE(before.Template(0, 0), result.Template(0, 0)) << "the stored FIR itself is not changed";
}

TEST_F(QualityOnPrints, UpdateRefusals) {
  const GreyImage a = Print(103, 1), b = Print(103, 2);
  FIRHandle one = ProcessedPrints({&a});
  FIRHandle two = ProcessedPrints({&a, &b});
  FIRHandle raw = RawFIR({&a});
  const InputFIR oneInput = HandleInput(&one), twoInput = HandleInput(&two), rawInput = HandleInput(&raw);
  InputFIR badForm{};
  badForm.Form = 9;
  struct Case {
    const char* what;
    const InputFIR* fresh;
    const InputFIR* stored;
    std::uint32_t code;
  };
  for (const Case& c : {Case{"stored of one sample", &oneInput, &oneInput, VEXA_ERROR_NOT_TWO_SAMPLES},
                        Case{"new FIR raw", &rawInput, &twoInput, VEXA_ERROR_FIR_NOT_PROCESSED},
                        Case{"unresolvable new FIR", &badForm, &twoInput, VEXA_ERROR_NULL_ARGUMENT},
                        Case{"missing stored FIR", &oneInput, nullptr, VEXA_ERROR_NULL_ARGUMENT}}) {
    SCOPED_TRACE(c.what);
    std::uint32_t updated = 99;
    FIRHandle out = reinterpret_cast<FIRHandle>(&updated);
    EXPECT_EQ(VexaAPI_UpdateFIR(handle_, c.fresh, c.stored, &updated, &out, 0), c.code);
    EXPECT_EQ(VexaGetLastError(), c.code);
    if (c.stored) {
      EXPECT_EQ(updated, 0u);
      EXPECT_EQ(out, nullptr);
    }
  }
  std::uint32_t updated = 0;
  EXPECT_EQ(VexaAPI_UpdateFIR(handle_, &oneInput, &twoInput, &updated, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
}

}  // namespace
}  // namespace vexa::fir::test
