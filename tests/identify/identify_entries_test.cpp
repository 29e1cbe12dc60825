// Export data from FIRs and the instance's identification entries that use it.
#include <cstring>
#include <memory>

#include "algorithm/templates/template_utilities.h"
#include "fir/export_data.h"
#include "fir/fir_engine.h"
#include "fir/fir_record.h"
#include "identify/identify_fixtures.h"
#include "instance/instance.h"
#include "platform/last_error.h"

namespace vexa::test {
namespace {

// A processed FIR handle of the given fingers (all with the same number of samples).
FIRHandle ProcessedFIR(const std::vector<FingerSamples>& fingers, std::uint16_t dataType = VEXA_FIR_DATA_PROCESSED) {
  auto record = std::make_unique<fir::FIRRecord>();
  record->header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
  record->header.DataType = dataType;
  record->fingerCount = static_cast<std::uint8_t>(fingers.size());
  // An arbitrary marker that the export test expects to find again in Reserved1.
  record->reserved1 = 9;
  // Taken from the first finger alone, so fingers with differing sample counts would make a record
  // that contradicts its template list. No fingers gives 0.
  record->samplesPerFinger = fingers.empty() ? 0 : static_cast<std::uint8_t>(fingers[0].Samples.size());
  for (const FingerSamples& f : fingers) {
    record->fingers.push_back({f.FingerId, 0});
    // Templates lie in one flat list, finger after finger: with two samples each, the first sample
    // of the second finger is entry 2.
    for (const Bytes& s : f.Samples) record->templates.push_back(s);
  }
  // Ownership passes to the handle, which the caller has to free; HandleFIR does so in these
  // tests.
  return fir::ToHandle(record.release());
}

// Owns a FIR handle and offers it as an InputFIR.
class HandleFIR {
 public:
  explicit HandleFIR(FIRHandle handle) : handle_(handle) {
    input_.Form = VEXA_FIR_FORM_HANDLE;
    // Points into this object, so the input is valid only as long as the HandleFIR lives and stays
    // where it is.
    input_.FIR.Handle = &handle_;
  }
  ~HandleFIR() { fir::CFIREngine::FreeFIRHandle(handle_); }
  // A copy would free the same handle twice, and its input would still point at the handle member
  // of the original.
  HandleFIR(const HandleFIR&) = delete;
  HandleFIR& operator=(const HandleFIR&) = delete;
  const InputFIR* get() const { return &input_; }

 private:
  FIRHandle handle_;
  InputFIR input_{};
};

// A template with an input-only trailing block of junk behind its minutiae.
Bytes WithTrailingBlock(Bytes t) {
  // A 32-byte header and four bytes per minutia: 30 minutiae end at byte 152, and the template
  // becomes 212 bytes long.
  const std::size_t end = 32 + 4 * t[algorithm::kOffsetCount];
  t.resize(end + 60);
  // The resize may only shorten the template and leave its old bytes behind the minutiae, so the
  // whole block is overwritten.
  std::fill(t.begin() + static_cast<std::ptrdiff_t>(end), t.end(), 0x5A);
  // Replaces the whole flags byte, so a flag set earlier for another block is gone.
  t[algorithm::kOffsetFlags] = algorithm::kFlagTrailingBlock;
  return t;
}

TEST(ExportData, PlainTypeHoldsStrippedFinalisedTemplatesInListsAndSlots) {
  const Bytes a = SyntheticTemplate(1);
  const Bytes b = WithTrailingBlock(SyntheticTemplate(2));
  // The second finger holds the same two templates in reverse order, so mixing up fingers or
  // samples in the export would show.
  HandleFIR fir(ProcessedFIR({{3, {a, b}}, {8, {b, a}}}));
  ExportData out;
  // Filled with 0xFF so that each field checked below must have been written by the call.
  std::memset(&out, 0xFF, sizeof out);
  ASSERT_EQ(fir::VexaBSPToRvx(fir.get(), &out, VEXA_RVX_PLAIN), 0u);
  EXPECT_EQ(out.Length, sizeof(ExportData));
  EXPECT_EQ(out.TemplateType, VEXA_RVX_PLAIN);
  EXPECT_EQ(out.FingerCount, 2);
  EXPECT_EQ(out.Reserved1, 9);
  EXPECT_EQ(out.SamplesPerFinger, 2);
  EXPECT_EQ(out.Lists[0].FingerId, 3);
  EXPECT_EQ(out.Slots[1].FingerId, 8);
  EXPECT_EQ(out.Lists[1].Length, sizeof(ExportFingerTemplates));
  EXPECT_EQ(out.Slots[1].Length, sizeof(ExportFingerSlots));

  // The plain template as the database would finalise it: reduced and with its block.
  Bytes finalisedA = a;
  // Finalised in a zero-filled buffer of 1056 bytes, then cut back to the 400 expected in the
  // export.
  finalisedA.resize(1056, 0);
  algorithm::FinalizeTemplate(finalisedA.data(), finalisedA.size());
  finalisedA.resize(400);
  // Cuts the junk off by hand; the flag must go too, or the template would still announce a
  // trailing block it no longer has.
  Bytes finalisedB(b.begin(), b.begin() + 32 + 4 * b[13]);
  finalisedB[algorithm::kOffsetFlags] = 0;
  finalisedB.resize(1056, 0);
  algorithm::FinalizeTemplate(finalisedB.data(), finalisedB.size());
  const bool hasBlock = (finalisedB[algorithm::kOffsetFlags] & algorithm::kFlagSummaryBlock) != 0;
  // Finalising may or may not add the 48-byte block, so the expected length follows the flag: with
  // 30 minutiae, 200 bytes with it and 152 without.
  finalisedB.resize(32 + 4 * b[13] + (hasBlock ? 48 : 0));

  const ExportTemplate& la = out.Lists[0].Templates[0];
  EXPECT_EQ(Bytes(la.Data, la.Data + la.Length), finalisedA);  // no trailing block: 400 bytes
  const ExportTemplate& lb = out.Lists[0].Templates[1];
  EXPECT_EQ(Bytes(lb.Data, lb.Data + lb.Length), finalisedB);  // stripped, the block kept
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < 2; ++s) {
      const ExportTemplateSlot& slot = out.Slots[f].Slots[s];
      const ExportTemplate& entry = out.Lists[f].Templates[s];
      // The slot's length is fixed, whatever the template's own length; the bytes behind a shorter
      // template must be zero.
      EXPECT_EQ(slot.Length, VEXA_EXPORT_SLOT_LENGTH);
      EXPECT_EQ(std::memcmp(slot.Template, entry.Data, entry.Length), 0);
      for (std::size_t k = entry.Length; k < VEXA_EXPORT_SLOT_TEMPLATE_BYTES; ++k) ASSERT_EQ(slot.Template[k], 0);
    }

  EXPECT_EQ(fir::FreeExportData(&out), 0u);
  const ExportData zero{};
  // Comparing the whole structure shows that freeing clears the counts and lengths as well as the
  // pointers.
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
  EXPECT_EQ(fir::FreeExportData(nullptr), 0u);
}

TEST(ExportData, RefusalsAndAFailedTemplateThatLeavesTheOthers) {
  ExportData out{};
  InputFIR empty{};  // an empty record: raw
  EXPECT_EQ(fir::VexaBSPToRvx(&empty, &out, VEXA_RVX_PLAIN), VEXA_ERROR_FIR_NOT_PROCESSED);
  // A refused call still sets the length and leaves counts and pointers zero.
  EXPECT_EQ(out.Length, sizeof(ExportData));
  EXPECT_EQ(out.FingerCount | out.SamplesPerFinger, 0);
  EXPECT_EQ(out.Slots, nullptr);
  EXPECT_EQ(fir::VexaBSPToRvx(nullptr, &out, VEXA_RVX_PLAIN), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(fir::VexaBSPToRvx(&empty, nullptr, VEXA_RVX_PLAIN), VEXA_ERROR_NULL_ARGUMENT);
  HandleFIR raw(ProcessedFIR({{1, {Bytes(64, 200)}}}, VEXA_FIR_DATA_RAW));
  EXPECT_EQ(fir::VexaBSPToRvx(raw.get(), &out, VEXA_RVX_PLAIN), VEXA_ERROR_FIR_NOT_PROCESSED);

  Bytes tooLong = SyntheticTemplate(3);
  // One byte more than the 1056 used for finalising above.
  tooLong.resize(1057, 0);
  HandleFIR fir(ProcessedFIR({{1, {SyntheticTemplate(4), tooLong}}}));
  // One bad sample turns the overall result into a failure, yet the good one is exported and the
  // bad one stays an empty entry. The structure therefore has to be freed after this error too.
  ASSERT_EQ(fir::VexaBSPToRvx(fir.get(), &out, VEXA_RVX_PLAIN), VEXA_ERROR_FAILED);
  EXPECT_EQ(out.Lists[0].Templates[0].Length, 400u);
  EXPECT_EQ(out.Lists[0].Templates[1].Length, 0u);
  EXPECT_EQ(out.Lists[0].Templates[1].Data, nullptr);
  EXPECT_EQ(out.Slots[0].Slots[1].Length, 0u);
  fir::FreeExportData(&out);

  // Types without a form fail template by template.
  HandleFIR one(ProcessedFIR({{1, {SyntheticTemplate(5)}}}));
  EXPECT_EQ(fir::VexaBSPToRvx(one.get(), &out, 11), VEXA_ERROR_FAILED);
  fir::FreeExportData(&out);
}

// The list entry carries all 600 bytes, while the slot is compared over its first 400 only.
TEST(ExportData, NativeTypeKeepsTheLengthAndItsSlotTheTemplatesFirstBytes) {
  Bytes big = SyntheticTemplate(6);
  big.resize(600, 0);
  HandleFIR fir(ProcessedFIR({{2, {big}}}));
  ExportData out{};
  ASSERT_EQ(fir::VexaBSPToRvx(fir.get(), &out, VEXA_RVX_NATIVE), 0u);
  const ExportTemplate& entry = out.Lists[0].Templates[0];
  ASSERT_EQ(entry.Length, 600u);
  EXPECT_EQ(out.Slots[0].Slots[0].Length, VEXA_EXPORT_SLOT_LENGTH);
  EXPECT_EQ(std::memcmp(out.Slots[0].Slots[0].Template, entry.Data, 400), 0);
  EXPECT_EQ(entry.Data[algorithm::kOffsetCount], big[algorithm::kOffsetCount]);
  fir::FreeExportData(&out);
}

// Each test gets a fresh instance, so its database starts out not initialised.
class EntriesTest : public ::testing::Test {
 protected:
  api::CBSPInstance instance_;
};

TEST_F(EntriesTest, TheInstanceStartsTheDatabaseOnceAndFeedsItFIRs) {
  const Bytes own = SyntheticTemplate(20);
  HandleFIR enrolled(ProcessedFIR({{4, {own, SyntheticTemplate(21)}}}));
  platform::SetLastError(99);
  EXPECT_EQ(instance_.AddFIRToIndexSearchDB(enrolled.get(), 1, nullptr), VEXA_ERROR_INDEX_NOT_INITIALISED);
  EXPECT_EQ(platform::GetLastError(), 0u);  // the release's result

  ASSERT_EQ(instance_.InitIndexSearchEngine(), 0u);
  IndexSearchSampleInfo info{};
  ASSERT_EQ(instance_.AddFIRToIndexSearchDB(enrolled.get(), 1, &info), 0u);
  EXPECT_EQ(info.SampleCounts[4], 2);
  HandleFIR other(ProcessedFIR({{1, {SyntheticTemplate(22)}}}));
  ASSERT_EQ(instance_.AddFIRToIndexSearchDB(other.get(), 2, nullptr), 0u);
  ASSERT_EQ(instance_.InitIndexSearchEngine(), 0u);  // again: the records stay
  std::uint32_t count = 0;
  ASSERT_EQ(instance_.GetDataCountFromIndexSearchDB(&count), 0u);
  // Two samples of user 1 and one of user 2, unchanged by the second start.
  EXPECT_EQ(count, 3u);

  // The first sample matches nobody and the second is the enrolled one with junk behind it, so the
  // search must go on past the first and the conversion must strip the second. The probe's finger
  // number 0 does not keep it from matching finger 4.
  HandleFIR probe(ProcessedFIR({{0, {SyntheticTemplate(30), WithTrailingBlock(own)}}}));
  for (bool twoPass : {false, true}) {
    IndexSearchKey key{};
    const std::uint32_t code = twoPass ? instance_.IdentifyDataFromIndexSearchDBEx(probe.get(), 5, &key, nullptr)
                                       : instance_.IdentifyDataFromIndexSearchDB(probe.get(), 5, &key, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(key.UserId, 1u);
    EXPECT_EQ(key.FingerId, 4);
    // The matching template was enrolled first, hence sample 0.
    EXPECT_EQ(key.SampleNumber, 0);
  }
  HandleFIR stranger(ProcessedFIR({{0, {SyntheticTemplate(31)}}}));
  IndexSearchKey key{};
  // Finding nobody is reported by the return code only; the last error is 0 afterwards, unlike
  // after the failed conversion below.
  EXPECT_EQ(instance_.IdentifyDataFromIndexSearchDB(stranger.get(), 5, &key, nullptr), VEXA_ERROR_INDEX_NOT_IDENTIFIED);
  EXPECT_EQ(platform::GetLastError(), 0u);

  // A raw FIR stops at the conversion and leaves the database alone.
  HandleFIR raw(ProcessedFIR({{1, {Bytes(64, 200)}}}, VEXA_FIR_DATA_RAW));
  EXPECT_EQ(instance_.IdentifyDataFromIndexSearchDB(raw.get(), 5, &key, nullptr), VEXA_ERROR_FIR_NOT_PROCESSED);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_FIR_NOT_PROCESSED);
  EXPECT_EQ(instance_.AddFIRToIndexSearchDB(raw.get(), 3, nullptr), VEXA_ERROR_FIR_NOT_PROCESSED);
  ASSERT_EQ(instance_.GetDataCountFromIndexSearchDB(&count), 0u);
  // Neither the refused search nor the refused add for user 3 changed the records.
  EXPECT_EQ(count, 3u);

  ASSERT_EQ(instance_.TerminateIndexSearchEngine(), 0u);
  // Ending the engine brings back the error seen before it was first started.
  EXPECT_EQ(instance_.GetDataCountFromIndexSearchDB(&count), VEXA_ERROR_INDEX_NOT_INITIALISED);
}

}  // namespace
}  // namespace vexa::test
