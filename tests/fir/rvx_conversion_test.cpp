// FIRs and template buffers from device-family templates, and export records back into
// FIRs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"
#include "fir/crypto/aes.h"
#include "fir/export_data.h"
#include "fir/fir_engine.h"
#include "fir/operation_support.h"
#include "fir/rvx_template.h"
#include "rvx_test_templates.h"
#include "support/shared_data.h"
#include "vexa/conversion.h"

namespace vexa::fir {
namespace {

using test::Bytes;
using test::FinishedTemplate;
using test::MinutiaePositions;

// A handle released at the end of the test.
struct Owned {
  // Starts null and is freed whether or not a conversion filled it, so tests of refused input can
  // use it too. A copy would free the same handle twice, hence the tests hold these by reference
  // or pointer. record() dereferences the handle without a check, so call it only after a
  // conversion that succeeded.
  FIRHandle handle = nullptr;
  ~Owned() { CFIREngine::FreeFIRHandle(handle); }
  const FIRRecord& record() const { return *ToRecord(handle); }
};

Bytes Encode(std::uint32_t type, const Bytes& t) {
  Bytes out;
  EXPECT_EQ(ConvertRvxTemplate(VEXA_RVX_NATIVE, t.data(), static_cast<std::uint32_t>(t.size()), type, &out, 1), 0u);
  return out;
}

// A compact form whose count (100) no compact template can have, enciphered as type 9.
Bytes RefusedCompact() {
  Bytes compact(kRvxCompactSize, 0);
  compact[0] = 100;
  compact[1] = 200;
  std::uint32_t written = 0;
  EXPECT_EQ(crypto::AesEncrypt(crypto::kAesModeCbc, crypto::kAesPaddingNone, CurrentRvxKeys().compact.data(), 16,
                               compact.data(), 192, compact.data(), 192, &written),
            0u);
  return compact;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The template entries of a record agree with its data length.
void ExpectConsistent(const FIRRecord& r) {
  // A fatal failure here leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(r.Consistent());
  EXPECT_EQ(r.templateBytes, r.SumTemplateBytes());
  // The data length is the payload, 8 bytes for each finger, 32 fixed bytes and the templates.
  // With an empty payload, one finger with two 400-byte templates gives 0 + 8 + 32 + 800 = 840.
  EXPECT_EQ(r.header.DataLength, r.payload.size() + 8u * r.fingerCount + 32 + r.templateBytes);
}

TEST(RvxToFIR, TemplatesOfOneTypeBecomeTheSamplesOfFingerOne) {
  const Bytes a = FinishedTemplate(21, 30), b = FinishedTemplate(22, 25);
  const Bytes data = Concat({Encode(VEXA_RVX_AES_404, a), Encode(VEXA_RVX_AES_404, b)});
  CFIREngine engine;
  Owned ex, plain;
  // 808 bytes are two type-7 templates of 404. The Ex call is told the template size, while the
  // plain call has to find it from the type, and both must build the same record.
  ASSERT_EQ(engine.RvxToVexaBSPEx(data.data(), 808, 404, VEXA_RVX_AES_404, VEXA_PURPOSE_ENROLL, &ex.handle), 0u);
  ASSERT_EQ(engine.RvxToVexaBSP(data.data(), 808, VEXA_RVX_AES_404, VEXA_PURPOSE_ENROLL, &plain.handle), 0u);
  for (const Owned* o : {&ex, &plain}) {
    const FIRRecord& r = o->record();
    ExpectConsistent(r);
    EXPECT_EQ(r.header.DataType, VEXA_FIR_DATA_PROCESSED);
    EXPECT_EQ(r.header.Purpose, VEXA_PURPOSE_ENROLL);
    EXPECT_EQ(r.header.Quality, 100);
    EXPECT_EQ(r.fingerCount, 1);
    // Stays 1 although there are two samples; records of a standard count their views here
    // instead, as a later test shows.
    EXPECT_EQ(r.reserved1, 1);
    EXPECT_EQ(r.samplesPerFinger, 2);
    EXPECT_EQ(r.fingers[0].fingerId, 1);
    // The 4-byte lead of each 404-byte template is dropped, so the 400 bytes come back exactly as
    // they were before encoding.
    EXPECT_EQ(r.templates[0], a);
    EXPECT_EQ(r.templates[1], b);
  }
  // A 9-byte type-10 template is one template of its own length.
  Owned one;
  const Bytes native = FinishedTemplate(23, 12);
  ASSERT_EQ(engine.RvxToVexaBSP(native.data(), 400, VEXA_RVX_NATIVE, 1, &one.handle), 0u);
  EXPECT_EQ(one.record().templates, std::vector<Bytes>{native});
}

TEST(RvxToFIR, LengthsThatHoldNoWholeNumberOfTemplatesAreRefused) {
  const Bytes des = Encode(VEXA_RVX_DES, FinishedTemplate(3, 20));
  const Bytes many(256 * 8, 0);
  struct Case {
    const char* what;
    const Bytes* data;
    std::uint32_t length, templateSize, type, expected;
  };
  const Bytes big = Concat({des, des, Bytes(1, 0)});
  const Bytes compact = Concat({Encode(VEXA_RVX_COMPACT, FinishedTemplate(4, 20)), RefusedCompact()});
  const Bytes short17(112, 0);
  const Case cases[] = {
      {"401 bytes of 400", &big, 401, 400, VEXA_RVX_DES, VEXA_ERROR_TEMPLATE_LENGTH},
      {"399 bytes of 400", &big, 399, 400, VEXA_RVX_DES, VEXA_ERROR_TEMPLATE_LENGTH},
      {"801 bytes of 400", &big, 801, 400, VEXA_RVX_DES, VEXA_ERROR_TEMPLATE_LENGTH},
      {"template size 0", &big, 400, 0, VEXA_RVX_DES, VEXA_ERROR_TEMPLATE_LENGTH},
      {"256 templates", &many, 256 * 8, 8, VEXA_RVX_DES, VEXA_ERROR_TEMPLATE_LENGTH},
      {"type 17 of 112 bytes", &short17, 112, 112, 17, VEXA_ERROR_FAILED},
      {"a second template that fails", &compact, 400, 200, VEXA_RVX_COMPACT, VEXA_ERROR_FAILED},
      {"a record that is none", &big, 400, 400, VEXA_RVX_ANSI, VEXA_ERROR_TEMPLATE_LENGTH},
  };
  CFIREngine engine;
  for (const Case& c : cases) {
    FIRHandle out = reinterpret_cast<FIRHandle>(&engine);
    EXPECT_EQ(engine.RvxToVexaBSPEx(c.data->data(), c.length, c.templateSize, c.type, 1, &out), c.expected) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  FIRHandle out = nullptr;
  EXPECT_EQ(engine.RvxToVexaBSPEx(nullptr, 400, 400, VEXA_RVX_DES, 1, &out), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.RvxToVexaBSPEx(des.data(), 400, 400, VEXA_RVX_DES, 1, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.RvxToVexaBSP(des.data(), 0, VEXA_RVX_NATIVE, 1, &out), VEXA_ERROR_TEMPLATE_LENGTH);
}

// Appends a view of `t` for `finger` to the record (a new record when empty).
Bytes AddView(algorithm::RecordStandard s, const Bytes& record, const Bytes& t, std::uint8_t finger,
              std::uint8_t view) {
  const std::uint8_t* existing = record.empty() ? nullptr : record.data();
  const std::int32_t size = algorithm::StandardRecordSize(s, t.data(), t.size(), existing, record.size(), 400);
  Bytes out(static_cast<size_t>(size > 0 ? size : 0), 0);
  EXPECT_EQ(algorithm::WriteStandardRecord(s, 50, finger, view, 0, 300, 256, t.data(), t.size(), existing,
                                           record.size(), out.data(), out.size(), 400),
            0);
  return out;
}

TEST(RvxToFIR, StandardRecordsGiveOneFingerPerPositionUpToTen) {
  const Bytes t2a = FinishedTemplate(31, 20), t2b = FinishedTemplate(32, 22), t7 = FinishedTemplate(33, 24),
              t12 = FinishedTemplate(34, 26);
  for (const auto& [type, standard] : {std::pair{VEXA_RVX_ANSI, algorithm::RecordStandard::Ansi},
                                       std::pair{VEXA_RVX_ISO, algorithm::RecordStandard::Iso}}) {
    SCOPED_TRACE(type);
    Bytes record = AddView(standard, {}, t2a, 2, 0);
    record = AddView(standard, record, t2b, 2, 1);
    record = AddView(standard, record, t12, 12, 0);
    record = AddView(standard, record, t7, 7, 0);
    CFIREngine engine;
    Owned fir;
    ASSERT_EQ(engine.RvxToVexaBSP(record.data(), static_cast<std::uint32_t>(record.size()), type, 3, &fir.handle), 0u);
    const FIRRecord& r = fir.record();
    ExpectConsistent(r);
    EXPECT_EQ(r.fingerCount, 2);
    EXPECT_EQ(r.samplesPerFinger, 2);
    EXPECT_EQ(r.reserved1, 4) << "every view counts";
    EXPECT_EQ(r.fingers[0].fingerId, 2);
    EXPECT_EQ(r.fingers[1].fingerId, 7);
    EXPECT_EQ(r.fingers[1].offset, 8 + r.templates[0].size() + r.templates[1].size());
    EXPECT_EQ(MinutiaePositions(r.templates[0]), MinutiaePositions(t2a));
    EXPECT_EQ(MinutiaePositions(r.templates[1]), MinutiaePositions(t2b));
    EXPECT_EQ(MinutiaePositions(r.templates[2]), MinutiaePositions(t7));
    EXPECT_EQ(r.templates[3], r.templates[2]) << "the last view repeated";

    // Only positions above ten: no finger. A cut record: its views fail.
    Owned none;
    const Bytes only12 = AddView(standard, {}, t12, 12, 0);
    EXPECT_EQ(engine.RvxToVexaBSP(only12.data(), static_cast<std::uint32_t>(only12.size()), type, 3, &none.handle),
              VEXA_ERROR_TEMPLATE_LENGTH);
    Bytes cut = record;
    cut.resize(cut.size() - 10);
    EXPECT_NE(engine.RvxToVexaBSP(cut.data(), static_cast<std::uint32_t>(cut.size()), type, 3, &none.handle), 0u);
    EXPECT_EQ(none.handle, nullptr);
  }
}

TEST(RvxToFIR, ThirdPartyRecordsBecomeFIRsWhoseTemplatesCrossToTheOtherStandard) {
  VEXA_REQUIRE_SHARED("data/iso-ansi/DB1_B");
  struct Case {
    const char* file;
    std::uint32_t type, other;
  };
  for (const Case& c :
       {Case{"101_1.ansi", VEXA_RVX_ANSI, VEXA_RVX_ISO}, Case{"101_1.ist", VEXA_RVX_ISO, VEXA_RVX_ANSI},
        Case{"104_5.ansi", VEXA_RVX_ANSI, VEXA_RVX_ISO}, Case{"104_5.ist", VEXA_RVX_ISO, VEXA_RVX_ANSI}}) {
    SCOPED_TRACE(c.file);
    std::ifstream in(vexa::test::SharedPath(std::string("data/iso-ansi/DB1_B/") + c.file), std::ios::binary);
    const Bytes record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(record.empty());
    CFIREngine engine;
    Owned fir;
    ASSERT_EQ(engine.RvxToVexaBSP(record.data(), static_cast<std::uint32_t>(record.size()), c.type, 3, &fir.handle),
              0u);
    const FIRRecord& r = fir.record();
    ExpectConsistent(r);
    ASSERT_GE(r.fingerCount, 1);
    const Bytes& t = r.templates[0];
    EXPECT_GT(t[algorithm::kOffsetCount], 8) << "a real print has minutiae";
    Bytes other, back;
    ASSERT_EQ(ConvertRvxTemplate(VEXA_RVX_NATIVE, t.data(), static_cast<std::uint32_t>(t.size()), c.other, &other,
                                 r.fingers[0].fingerId),
              0u);
    ASSERT_EQ(
        ConvertRvxTemplate(c.other, other.data(), static_cast<std::uint32_t>(other.size()), VEXA_RVX_NATIVE, &back, 0),
        0u);
    EXPECT_EQ(MinutiaePositions(back), MinutiaePositions(t));
  }
}

TEST(RvxData, EachSlotReceivesItsConvertedTemplate) {
  const Bytes a = FinishedTemplate(41, 20), b = FinishedTemplate(42, 15);
  const Bytes data = Concat({Encode(VEXA_RVX_SEED, a), Encode(VEXA_RVX_SEED, b)});
  std::uint8_t* out = nullptr;
  ASSERT_EQ(CFIREngine::ConvertRvxData(data.data(), 800, 400, VEXA_RVX_SEED, 250, &out), 0u);
  std::unique_ptr<std::uint8_t[], decltype(&CFIREngine::FreeData)> owned(out, &CFIREngine::FreeData);
  EXPECT_EQ(Bytes(out, out + 400), a);
  EXPECT_EQ(Bytes(out + 400, out + 800), b);

  // Another code: 3, the output still made.
  std::uint8_t* other = nullptr;
  EXPECT_EQ(CFIREngine::ConvertRvxData(data.data(), 800, 400, VEXA_RVX_SEED, 0, &other), VEXA_ERROR_UNSUPPORTED);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Bytes(other, other + 400), a);
  EXPECT_EQ(CFIREngine::FreeData(other), 0u);
  EXPECT_EQ(CFIREngine::FreeData(nullptr), 0u);
}

TEST(RvxData, Code250MarksTemplatesReadFromRecords) {
  Bytes t = FinishedTemplate(43, 18);
  t[algorithm::kOffsetFlags] |= algorithm::kFlagStandardRecord;
  const Bytes data = Concat({t, FinishedTemplate(44, 18)});
  std::uint8_t* out = nullptr;
  ASSERT_EQ(CFIREngine::ConvertRvxData(data.data(), 800, 400, VEXA_RVX_NATIVE, 250, &out), 0u);
  EXPECT_EQ(out[algorithm::kOffsetFlags], algorithm::kFlagDeviceConversion);
  EXPECT_EQ(out[400 + algorithm::kOffsetFlags], data[400 + algorithm::kOffsetFlags]);
  CFIREngine::FreeData(out);
}

TEST(RvxData, AFailureOrATemplateLongerThanItsSlotStopsTheConversions) {
  // A compact slot holds 200 bytes: a decoded template of 20 minutiae fits (with its
  // summary block, 160 bytes); one of 50 does not, and nothing after it is converted.
  const Bytes fits = FinishedTemplate(51, 20), tooLong = FinishedTemplate(52, 50);
  const Bytes data =
      Concat({Encode(VEXA_RVX_COMPACT, fits), Encode(VEXA_RVX_COMPACT, tooLong), Encode(VEXA_RVX_COMPACT, fits)});
  std::uint8_t* out = nullptr;
  ASSERT_EQ(CFIREngine::ConvertRvxData(data.data(), 600, 200, VEXA_RVX_COMPACT, 250, &out), VEXA_ERROR_FAILED);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(MinutiaePositions(Bytes(out, out + 200)), MinutiaePositions(fits));
  EXPECT_EQ(Bytes(out + 200, out + 600), Bytes(400, 0));
  CFIREngine::FreeData(out);

  struct Case {
    std::uint32_t total, templateSize, expected;
  };
  for (const Case& c : {Case{401, 400, VEXA_ERROR_TEMPLATE_LENGTH}, Case{399, 400, VEXA_ERROR_TEMPLATE_LENGTH},
                        Case{400, 0, VEXA_ERROR_TEMPLATE_LENGTH}, Case{0, 400, VEXA_ERROR_TEMPLATE_LENGTH}}) {
    std::uint8_t sentinel = 0;
    std::uint8_t* none = &sentinel;
    EXPECT_EQ(CFIREngine::ConvertRvxData(data.data(), c.total, c.templateSize, VEXA_RVX_NATIVE, 250, &none), c.expected)
        << c.total << " / " << c.templateSize;
    EXPECT_EQ(none, nullptr);
  }
  EXPECT_EQ(CFIREngine::ConvertRvxData(nullptr, 400, 400, VEXA_RVX_NATIVE, 250, &out), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::ConvertRvxData(data.data(), 400, 400, VEXA_RVX_NATIVE, 250, nullptr), VEXA_ERROR_NULL_ARGUMENT);
}

// An export record of a FIR of two fingers with two samples each.
class ImportData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<FIRRecord> r = engine_.NewFIRRecord(VEXA_FIR_DATA_PROCESSED, 1, 100, 2, 3, 2);
    // The 3 given here is expected again in reserved1 after the export and import.
    r->fingers = {{4, 0}, {9, 0}};
    // Templates are ordered by finger, then by sample: the first two belong to finger 4, the last
    // two to finger 9.
    r->templates = {FinishedTemplate(61, 20), FinishedTemplate(62, 21), FinishedTemplate(63, 22),
                    FinishedTemplate(64, 23)};
    // Has to follow the templates, since the length is summed from them. After release() the
    // fixture's handle owns the record.
    UpdateFIRDataLength(*r, r->SumTemplateBytes());
    source_.handle = ToHandle(r.release());
  }
  void TearDown() override { FreeExportData(&data_); }

  void Export(std::uint32_t type) {
    FreeExportData(&data_);
    const InputFIR input = HandleInputFIR(&source_.handle);
    ASSERT_EQ(VexaBSPToRvx(&input, &data_, type), 0u);
  }

  CFIREngine engine_;
  Owned source_;
  ExportData data_{};
};

TEST_F(ImportData, ListsOrSlotsOfEveryFixedTypeComeBackAsTheTemplates) {
  for (std::uint32_t type : {VEXA_RVX_DES, VEXA_RVX_SEED, VEXA_RVX_PLAIN, VEXA_RVX_AES_404, VEXA_RVX_NATIVE}) {
    SCOPED_TRACE(type);
    Export(type);
    Owned fromLists, fromSlots;
    ASSERT_EQ(engine_.ImportDataToVexaBSP(&data_, 3, &fromLists.handle), 0u);
    ExportFingerTemplates* lists = data_.Lists;
    data_.Lists = nullptr;
    ASSERT_EQ(engine_.ImportDataToVexaBSPEx(&data_, 3, VEXA_FIR_DATA_PROCESSED_LP, &fromSlots.handle), 0u);
    data_.Lists = lists;
    for (const Owned* o : {&fromLists, &fromSlots}) {
      const FIRRecord& r = o->record();
      ExpectConsistent(r);
      EXPECT_EQ(r.header.Purpose, 3);
      EXPECT_EQ(r.header.Quality, 100);
      EXPECT_EQ(r.reserved1, 3);
      EXPECT_EQ(r.fingers[1].fingerId, 9);
      EXPECT_EQ(r.templates, source_.record().templates);
    }
    EXPECT_EQ(fromLists.record().header.DataType, VEXA_FIR_DATA_PROCESSED);
    EXPECT_EQ(fromSlots.record().header.DataType, VEXA_FIR_DATA_PROCESSED_LP);
  }
}

TEST_F(ImportData, RecordsThatLieAreRefused) {
  Export(VEXA_RVX_DES);
  FIRHandle out = nullptr;
  EXPECT_EQ(engine_.ImportDataToVexaBSP(nullptr, 3, &out), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine_.ImportDataToVexaBSP(&data_, 3, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine_.ImportDataToVexaBSPEx(&data_, 3, VEXA_FIR_DATA_RAW, &out), VEXA_ERROR_UNSUPPORTED);
  EXPECT_EQ(engine_.ImportDataToVexaBSPEx(&data_, 3, 0x12, &out), VEXA_ERROR_UNSUPPORTED);
  // A shallow copy that shares its arrays with data_, so it must not be freed itself.
  ExportData copy = data_;
  copy.FingerCount = 0;
  EXPECT_EQ(engine_.ImportDataToVexaBSP(&copy, 3, &out), VEXA_ERROR_TEMPLATE_LENGTH);
  copy = data_;
  copy.SamplesPerFinger = 0;
  EXPECT_EQ(engine_.ImportDataToVexaBSP(&copy, 3, &out), VEXA_ERROR_TEMPLATE_LENGTH);
  copy = data_;
  // Either array alone is enough for an import; only the absence of both counts as a null
  // argument.
  copy.Slots = nullptr;
  copy.Lists = nullptr;
  EXPECT_EQ(engine_.ImportDataToVexaBSP(&copy, 3, &out), VEXA_ERROR_NULL_ARGUMENT);

  // Entries that lie about their length or point nowhere.
  ExportTemplate& entry = data_.Lists[1].Templates[1];
  // The altered entry is the last template of the second finger, so the three before it convert
  // before the import fails.
  const ExportTemplate kept = entry;
  // 1057 is one byte above the longest template accepted, 397 is not a whole number of 8-byte DES
  // blocks, and the last entry has a valid length but no data.
  for (const ExportTemplate bad : {ExportTemplate{1057, kept.Data}, ExportTemplate{0, kept.Data},
                                   ExportTemplate{397, kept.Data}, ExportTemplate{400, nullptr}}) {
    entry = bad;
    EXPECT_EQ(engine_.ImportDataToVexaBSP(&data_, 3, &out), VEXA_ERROR_FAILED) << bad.Length;
    EXPECT_EQ(out, nullptr);
  }
  // Restored so that the next case fails for its own reason and TearDown frees the real pointer.
  entry = kept;
  ExportTemplate* templates = data_.Lists[0].Templates;
  // A missing array inside a list is a failed import, unlike a record that has neither lists nor
  // slots.
  data_.Lists[0].Templates = nullptr;
  EXPECT_EQ(engine_.ImportDataToVexaBSP(&data_, 3, &out), VEXA_ERROR_FAILED);
  data_.Lists[0].Templates = templates;
}

// Records no reader makes are refused before any template is converted: more than ten
// fingers, finger ids beyond the ten fingers, more templates than a FIR of device-family
// templates holds, and templates shorter than a template without minutiae.
TEST_F(ImportData, RecordsBeyondWhatReadersMakeAreRefused) {
  Export(VEXA_RVX_PLAIN);
  // Every finger and sample below names the fixture's first plain template.
  const ExportTemplate sample = data_.Lists[0].Templates[0];
  struct Case {
    const char* what;
    std::uint8_t fingers, samples, lastFingerId;
    std::uint32_t sampleLength;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"ten fingers of 25 samples", 10, 25, 10, sample.Length, VEXA_OK},
      {"eleven fingers", 11, 2, 10, sample.Length, VEXA_ERROR_TEMPLATE_LENGTH},
      {"255 fingers of 255 samples", 255, 255, 10, sample.Length, VEXA_ERROR_TEMPLATE_LENGTH},
      {"256 templates in all", 8, 32, 10, sample.Length, VEXA_ERROR_TEMPLATE_LENGTH},
      {"a finger id beyond the ten fingers", 2, 2, 11, sample.Length, VEXA_ERROR_TEMPLATE_LENGTH},
      {"templates of 32 bytes, as an empty one", 2, 2, 10, 32, VEXA_OK},
      {"templates of 31 bytes", 2, 2, 10, 31, VEXA_ERROR_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> empty(32, 0);
    std::vector<ExportTemplate> samples(c.samples, sample);
    for (ExportTemplate& t : samples)
      if (c.sampleLength != sample.Length) t = {c.sampleLength, empty.data()};
    std::vector<ExportFingerTemplates> lists(
        c.fingers, ExportFingerTemplates{sizeof(ExportFingerTemplates), 1, {}, samples.data()});
    lists.back().FingerId = c.lastFingerId;
    ExportData record = data_;
    record.FingerCount = c.fingers;
    record.SamplesPerFinger = c.samples;
    record.Lists = lists.data();
    Owned out;
    EXPECT_EQ(engine_.ImportDataToVexaBSP(&record, 3, &out.handle), c.code);
    EXPECT_EQ(out.handle != nullptr, c.code == VEXA_OK);
  }
}

}  // namespace
}  // namespace vexa::fir
