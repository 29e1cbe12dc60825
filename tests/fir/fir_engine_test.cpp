/*
 * Exercises the records an engine creates and the forms in which a FIR enters and leaves through
 * handles: structures, text, InputFIR and opaque bytes. The round trips put a record on the heap
 * behind a handle, export it in a chosen format, read it back and compare the two, allowing for
 * what that format drops. Exported structures and texts own memory that the matching Free call
 * gives back, whereas a text built on a std::string stays with the test. Refusals are checked for
 * their code and, where there is an output, often for its being left empty or null.
 */
#include "fir/fir_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fir/byte_io.h"
#include "fir/fir_codec.h"
#include "fir/fir_text.h"
#include "fir/text_codec.h"
#include "fir_test_records.h"

namespace vexa::fir {
namespace {

using test::Bytes;

// A heap record behind a handle, released at the end of the test.
struct Handle {
  // Takes over the record: the handle stands for the heap object, and the destructor releases it,
  // so a test must not free this handle itself.
  explicit Handle(FIRRecord record) : handle(ToHandle(new FIRRecord(std::move(record)))) {}
  ~Handle() {
    if (handle) CFIREngine::FreeFIRHandle(handle);
  }
  FIRHandle handle;
};

// The record a FIR of `format` gives back for `record` (the parse drops the standard
// forms' extension and keeps the checksum it read).
FIRRecord ExpectedBack(const FIRRecord& record, std::uint32_t format, const FIRRecord& back) {
  return test::AsParsedFrom(record, format, back.checksum);
}

// The sensor values are wider than some record fields on purpose: Brightness 0x2AB is kept as 0xAB
// and device 0x0406 as kind 0x06, while the image width 0x1104 keeps all its bits.
TEST(FIREngine, NewRecordTakesTheReaderAndArguments) {
  CFIREngine engine;
  SensorInfo sensor{};
  sensor.ImageWidth = 0x1104;
  sensor.ImageHeight = 300;
  sensor.SecondLevel = 0x1F0;
  sensor.Brightness = 0x2AB;
  sensor.ThirdLevel = 0x307;
  engine.SetDevice(0x0405, &sensor);
  // The device number changes but the sensor data of the first call stays, which is why the record
  // below shows kind 6 together with the earlier image size.
  engine.SetDevice(0x0406, nullptr);  // keeps the information
  const auto record = engine.NewFIRRecord(VEXA_FIR_DATA_PROCESSED, 3, 88, 2, 1, 2);
  EXPECT_EQ(record->header.HeaderLength, 64u);
  EXPECT_EQ(record->header.Version, 1);
  EXPECT_EQ(record->header.DataType, VEXA_FIR_DATA_PROCESSED);
  EXPECT_EQ(record->header.Purpose, 3);
  EXPECT_EQ(record->header.Quality, 88);
  EXPECT_EQ(record->header.Extension.Length, 44u);
  EXPECT_LE(record->randomId, 0x7FFFu);
  EXPECT_EQ(record->deviceKind, 0x06);
  EXPECT_EQ(record->brightness, 0xAB);
  EXPECT_EQ(record->secondLevel, 0xF0);
  EXPECT_EQ(record->thirdLevel, 0x07);
  EXPECT_EQ(record->imageWidth, 0x1104);
  EXPECT_EQ(record->imageHeight, 300);
  EXPECT_EQ(record->always12, 12u);
  EXPECT_EQ(record->fingerCount, 2);
  EXPECT_EQ(record->reserved1, 1);
  EXPECT_EQ(record->samplesPerFinger, 2);
  // Only the counts are set; the tables start empty, and whoever fills the record has to make them
  // agree before it can be serialized.
  EXPECT_TRUE(record->fingers.empty() && record->templates.empty() && record->payload.empty());
  EXPECT_EQ(engine.Pending().Length, 44u);
  EXPECT_EQ(engine.SecurityLevel(), 5u);
  EXPECT_EQ(engine.CreateExtractor(), VEXA_OK);
  EXPECT_EQ(engine.CreateMatcher(), VEXA_OK);
  EXPECT_NE(engine.Extractor(), nullptr);
  EXPECT_NE(engine.Matcher(), nullptr);
}

TEST(FIREngine, RandomIdsComeFromTheEnginesOwnGenerator) {
  CFIREngine engine;
  std::srand(1);  // the process's generator plays no part
  std::uint32_t first = engine.NewFIRRecord(0, 1, 100, 0, 0, 0)->randomId;
  bool differs = false;
  // An id has at most 15 bits, so two draws may be equal by chance. Up to 16 more are tried, and
  // one that differs is enough.
  for (int i = 0; i < 16 && !differs; ++i) differs = engine.NewFIRRecord(0, 1, 100, 0, 0, 0)->randomId != first;
  EXPECT_TRUE(differs);
}

TEST(FIREngine, HandleForms) {
  Handle h(test::OneFingerRecordWithExtension());
  StandardFIR standard{};
  ASSERT_EQ(CFIREngine::GetFIRFromHandle(h.handle, &standard), VEXA_OK);
  EXPECT_EQ(standard.Format, 1u);
  EXPECT_EQ(standard.Header.HeaderLength, 20u);
  // A handle exported without a format comes out in format 1 and encrypted.
  EXPECT_EQ(standard.Header.DataType, VEXA_FIR_DATA_ENCRYPTED);
  EXPECT_EQ(standard.Header.DataLength, 4u + 64);  // 59 plain bytes in 16-byte blocks

  FIRHeader header{};
  ASSERT_EQ(CFIREngine::GetHeaderFromHandle(h.handle, &header), VEXA_OK);
  // The header alone must describe the encrypted FIR, cipher text length included, so that it
  // agrees with the structure exported from the same handle.
  EXPECT_EQ(std::memcmp(&header, &standard.Header, sizeof header), 0);
  EXPECT_EQ(CFIREngine::FreeFIR(&standard), VEXA_OK);

  ExtendedFIR extended{};
  ASSERT_EQ(CFIREngine::GetExtendedFIRFromHandle(h.handle, &extended, 2), VEXA_OK);
  ExtendedFIRHeader extendedHeader{};
  ASSERT_EQ(CFIREngine::GetExtendedHeaderFromHandle(h.handle, &extendedHeader, 2), VEXA_OK);
  EXPECT_EQ(std::memcmp(&extendedHeader, &extended.Header, sizeof extendedHeader), 0);
  // The 20 bytes of the standard header plus the 44 of the extension.
  EXPECT_EQ(extendedHeader.HeaderLength, 64u);
  EXPECT_EQ(extendedHeader.Extension.Tag, 0x0102);
  FIRRecord back;
  ASSERT_EQ(FIRToRecord(&extended, back), VEXA_OK);
  // Format 2 stores the extension, so here it is expected to survive the trip.
  EXPECT_TRUE(back == ExpectedBack(*h.handle, 2, back));
  EXPECT_EQ(CFIREngine::FreeFIR(&extended), VEXA_OK);

  for (const std::uint32_t format : {0u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(CFIREngine::GetExtendedFIRFromHandle(h.handle, &extended, format), VEXA_ERROR_FIR_FORMAT);
    EXPECT_EQ(CFIREngine::GetExtendedHeaderFromHandle(h.handle, &extendedHeader, format), VEXA_ERROR_FIR_FORMAT);
  }
  EXPECT_EQ(CFIREngine::GetFIRFromHandle(nullptr, &standard), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::GetFIRFromHandle(h.handle, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::GetHeaderFromHandle(nullptr, &header), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::GetHeaderFromHandle(h.handle, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::FreeFIRHandle(nullptr), VEXA_ERROR_NULL_ARGUMENT);
}

TEST(FIREngine, TextFIRsRoundTripInEveryFormatAndWidth) {
  Handle h(test::ProcessedRecord());
  for (const std::uint32_t format : test::kAllFormats) {
    // Any value but 0 asks for wide characters, and IsWideChar hands back the caller's own value,
    // so 7 stays 7.
    for (const std::uint32_t wide : {0u, 1u, 7u}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " wide " << wide);
      TextFIR text{};
      ASSERT_EQ(GetExtendedTextFIRFromHandle(h.handle, &text, wide, format), VEXA_OK);
      EXPECT_EQ(text.IsWideChar, wide);
      InputFIR input{};
      input.Form = VEXA_FIR_FORM_TEXT;
      input.FIR.Text = &text;
      FIRRecord byCopy;
      ASSERT_EQ(InputFIRToRecord(&input, byCopy), VEXA_OK);
      ResolvedFIR inPlace;
      ASSERT_EQ(inPlace.Resolve(&input), VEXA_OK);
      // A text has to be decoded into a new record, so Resolve has nothing to borrow and holds the
      // result itself.
      EXPECT_FALSE(inPlace.borrowed());
      EXPECT_TRUE(inPlace.record() == byCopy);
      EXPECT_EQ(byCopy.header.HeaderLength, 64u);
      EXPECT_EQ(byCopy.fingerCount, 2);
      // Format 3 keeps trailing blocks: there the record comes back whole.
      if (format == 3) {
        // The source is a processed record, whose trailing blocks the other formats strip; a whole
        // comparison would fail there.
        EXPECT_TRUE(byCopy == ExpectedBack(*h.handle, format, byCopy));
      }
      EXPECT_EQ(CFIREngine::FreeTextFIR(&text), VEXA_OK);
      EXPECT_EQ(text.Text.Ansi, nullptr);
    }
  }
  TextFIR text{};
  EXPECT_EQ(GetTextFIRFromHandle(h.handle, &text, 0), VEXA_OK);
  // Finding no character outside the alphabet also rules out line breaks and padding signs that it
  // does not contain.
  EXPECT_EQ(std::string(text.Text.Ansi).find_first_not_of(kTextAlphabet), std::string::npos);
  CFIREngine::FreeTextFIR(&text);
  EXPECT_EQ(GetExtendedTextFIRFromHandle(h.handle, &text, 0, 7), VEXA_ERROR_FIR_FORMAT);
  EXPECT_EQ(GetExtendedTextFIRFromHandle(nullptr, &text, 0, 1), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(GetExtendedTextFIRFromHandle(h.handle, nullptr, 0, 1), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::FreeTextFIR(nullptr), VEXA_OK);
}

// Texts the parser refuses: an unknown format word, and texts that end before the
// header or the data block they announce.
TEST(FIREngine, TextFIRsThatAreNoFIR) {
  SerializedFIR fir;
  ASSERT_EQ(SerializeRecord(test::OneFingerRecord(), 1, true, fir), VEXA_OK);
  const Bytes whole = fir.Bytes();
  Bytes seven = whole;
  // The format word is stored low byte first, so this one byte turns 1 into 7.
  seven[0] = 7;
  struct Case {
    Bytes bytes;
    std::uint32_t code;
  } cases[] = {
      {seven, VEXA_ERROR_FIR_FORMAT},
      {Bytes(whole.begin(), whole.begin() + 3), VEXA_ERROR_FIR_CHECKSUM},
      {Bytes(whole.begin(), whole.begin() + 20), VEXA_ERROR_FIR_CHECKSUM},
      {Bytes(whole.begin(), whole.end() - 1), VEXA_ERROR_FIR_CHECKSUM},
      {Bytes{}, VEXA_ERROR_FIR_CHECKSUM},
  };
  // The cuts fall inside the format word (3 bytes), inside the header (20 of the 24 bytes up to
  // its end) and one byte before the end of the block. Each counts as a checksum failure; only a
  // complete but unknown format word gets the format code.
  for (const auto& c : cases) {
    CTextBaseEnDe codec;
    std::string encoded = codec.Encode(c.bytes.data(), c.bytes.size());
    TextFIR text{};
    // The text borrows the buffer of the string, which has to outlive the parse and must not be
    // passed to FreeTextFIR.
    text.Text.Ansi = encoded.data();
    InputFIR input{};
    input.Form = VEXA_FIR_FORM_TEXT;
    input.FIR.Text = &text;
    FIRRecord out;
    EXPECT_EQ(InputFIRToRecord(&input, out), c.code) << c.bytes.size();
    EXPECT_TRUE(out == FIRRecord{});
  }
  // A null text pointer is a missing argument, unlike the encoded empty input above, which has a
  // pointer but no FIR behind it.
  TextFIR empty{};
  FIRRecord out;
  EXPECT_EQ(TextFIRToRecord(&empty, out), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(TextFIRToRecord(nullptr, out), VEXA_ERROR_NULL_ARGUMENT);
}

TEST(FIREngine, InputFIRForms) {
  Handle h(test::OneFingerRecordWithExtension());
  StandardFIR standard{};
  // Format 4 has the standard header, so the function for extended FIRs can fill a StandardFIR
  // here.
  ASSERT_EQ(CFIREngine::GetExtendedFIRFromHandle(h.handle, &standard, 4), VEXA_OK);
  FIRHandle nullHandle = nullptr;

  // The two ways of reading differ on a missing handle: by copy it yields an empty record and
  // success, in place it is an error because there is no record to refer to.
  struct Case {
    const char* name;
    InputFIR input;
    std::uint32_t byCopy;
    std::uint32_t inPlace;
    bool empty;
  } cases[] = {
      {"empty form", {VEXA_FIR_FORM_EMPTY, {}, {}}, VEXA_OK, VEXA_OK, true},
      {"handle", {VEXA_FIR_FORM_HANDLE, {}, {.Handle = &h.handle}}, VEXA_OK, VEXA_OK, false},
      {"null handle", {VEXA_FIR_FORM_HANDLE, {}, {.Handle = &nullHandle}}, VEXA_OK, VEXA_ERROR_NULL_ARGUMENT, true},
      {"no handle pointer", {VEXA_FIR_FORM_HANDLE, {}, {.Handle = nullptr}}, VEXA_OK, VEXA_ERROR_NULL_ARGUMENT, true},
      {"structure", {VEXA_FIR_FORM_STRUCTURE, {}, {.Standard = &standard}}, VEXA_OK, VEXA_OK, false},
      {"no structure",
       {VEXA_FIR_FORM_STRUCTURE, {}, {.Standard = nullptr}},
       VEXA_ERROR_NULL_ARGUMENT,
       VEXA_ERROR_NULL_ARGUMENT,
       true},
      {"form 1", {1, {}, {.Handle = &h.handle}}, VEXA_ERROR_INPUT_FIR_FORM, VEXA_ERROR_INPUT_FIR_FORM, true},
      {"form 5", {5, {}, {.Handle = &h.handle}}, VEXA_ERROR_INPUT_FIR_FORM, VEXA_ERROR_INPUT_FIR_FORM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts out filled, so that an empty record afterwards shows it was cleared, on the refused
    // forms as well.
    FIRRecord byCopy = test::OneFingerRecord();
    EXPECT_EQ(InputFIRToRecord(&c.input, byCopy), c.byCopy);
    EXPECT_EQ(byCopy == FIRRecord{}, c.empty);
    ResolvedFIR inPlace;
    EXPECT_EQ(inPlace.Resolve(&c.input), c.inPlace);
    if (c.inPlace == VEXA_OK) {
      EXPECT_TRUE(inPlace.record() == byCopy);
    }
  }
  // In place, a handle's record is used itself; by copy, the caller gets its own.
  InputFIR byHandle{VEXA_FIR_FORM_HANDLE, {}, {.Handle = &h.handle}};
  ResolvedFIR inPlace;
  ASSERT_EQ(inPlace.Resolve(&byHandle), VEXA_OK);
  EXPECT_TRUE(inPlace.borrowed());
  // The resolved record is the very object behind the handle, so the handle must stay valid for as
  // long as the record is used.
  EXPECT_EQ(&inPlace.record(), h.handle);
  FIRRecord copy;
  ASSERT_EQ(InputFIRToRecord(&byHandle, copy), VEXA_OK);
  EXPECT_TRUE(copy == *h.handle);
  // Equal content at another address: the caller's copy has template storage of its own and does
  // not depend on the handle.
  EXPECT_NE(copy.templates[0].data(), h.handle->templates[0].data());

  FIRRecord out;
  EXPECT_EQ(InputFIRToRecord(nullptr, out), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(CFIREngine::FreeFIR(&standard), VEXA_OK);
}

TEST(FIREngine, OpaqueBytesImport) {
  Handle source(test::ProcessedRecord());
  for (const std::uint32_t format : test::kAllFormats) {
    SCOPED_TRACE(format);
    SerializedFIR fir;
    ASSERT_EQ(SerializeRecord(*source.handle, format, true, fir), VEXA_OK);
    Bytes bytes = fir.Bytes();
    // A count of 0 means that the size is not given and the lengths stored in the FIR decide. A
    // count beyond the end is accepted too, and the extra bytes are ignored.
    for (const size_t count : {size_t{0}, bytes.size(), bytes.size() + 100}) {
      // Grows the buffer so that a count 100 too large still covers real memory; taking the
      // maximum keeps a count of 0 from emptying it.
      bytes.resize(std::max(bytes.size(), count));
      FIRHandle out = nullptr;
      ASSERT_EQ(ImportBioAPIOpaqueToFIRHandle(bytes.data(), &out, count), VEXA_OK);
      FIRRecord expected;
      ASSERT_EQ(ParseFIRBytes(bytes.data(), bytes.size(), expected), VEXA_OK);
      EXPECT_TRUE(*out == expected);
      EXPECT_EQ(CFIREngine::FreeFIRHandle(out), VEXA_OK);
    }
    // Drops the bytes that the loop appended, so that one less than the size really cuts the FIR
    // short.
    bytes = fir.Bytes();
    // A value other than null, never followed as a pointer, so that the check below can see the
    // failed import reset it.
    FIRHandle out = reinterpret_cast<FIRHandle>(&bytes);
    EXPECT_EQ(ImportBioAPIOpaqueToFIRHandle(bytes.data(), &out, bytes.size() - 1), VEXA_ERROR_FIR_CHECKSUM);
    EXPECT_EQ(out, nullptr);
    // The cipher text is longer than 20 bytes, so this lands in it and not in the header.
    bytes[bytes.size() - 20] ^= 0x40;  // a damaged data block
    const std::uint32_t damaged = ImportBioAPIOpaqueToFIRHandle(bytes.data(), &out, 0);
    // The AES formats may already stop at the padding; the others decrypt to wrong bytes and fail
    // at the checksum.
    EXPECT_TRUE(damaged == VEXA_ERROR_FIR_CHECKSUM || ((format == 4 || format == 6) && damaged == VEXA_ERROR_FAILED))
        << damaged;
    EXPECT_EQ(out, nullptr);
  }
  const std::uint8_t seven[4] = {7, 0, 0, 0};
  FIRHandle out = nullptr;
  // With no count given, the unknown format word ends the parse before any header is read, which
  // matters as the array holds just these 4 bytes. A count of 2 does not even cover the format
  // word.
  EXPECT_EQ(ImportBioAPIOpaqueToFIRHandle(seven, &out, 0), VEXA_ERROR_FIR_FORMAT);
  EXPECT_EQ(ImportBioAPIOpaqueToFIRHandle(seven, &out, 2), VEXA_ERROR_FIR_CHECKSUM);
  EXPECT_EQ(ImportBioAPIOpaqueToFIRHandle(nullptr, &out, 0), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(ImportBioAPIOpaqueToFIRHandle(seven, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
}

TEST(FIREngine, FreePayload) {
  FIRPayload payload{3, static_cast<std::uint8_t*>(std::malloc(3))};
  EXPECT_EQ(CFIREngine::FreePayload(&payload), VEXA_OK);
  EXPECT_EQ(payload.Length, 0u);
  EXPECT_EQ(payload.Data, nullptr);
  std::uint8_t kept = 0;
  // Length 0 means there is nothing to release. The pointer leads to a local variable, so freeing
  // it would be an error, and it has to come back unchanged.
  FIRPayload empty{0, &kept};
  EXPECT_EQ(CFIREngine::FreePayload(&empty), VEXA_OK);
  EXPECT_EQ(empty.Data, &kept);
  // Without data the structure is left alone, its length included; both a length and a pointer are
  // needed for a release.
  FIRPayload noData{5, nullptr};
  EXPECT_EQ(CFIREngine::FreePayload(&noData), VEXA_OK);
  EXPECT_EQ(noData.Length, 5u);
  EXPECT_EQ(CFIREngine::FreePayload(nullptr), VEXA_OK);
}

// The format keys and chaining values are part of the stored format: these texts of one
// record, encrypted in each format, must come out the same in every build, forever.
// (The AES and triple DES blocks were checked once against an independent decryption.)
TEST(FIREngine, GoldenTextsPinTheFormatCiphers) {
  const struct {
    std::uint32_t format;
    const char* text;
  } golden[] = {
      {1,
       "AQAAABQAAABEAAAAAQAQAAMATQAAAAAAOwAAACrNAYRPMDkqUND96Mctl9x4B"
       "cqsdN7c88oJhZK9kMUR4o3DQa0QnvPiAiviies3E3RWoiKxt4qZufp9aHYKU/Q"},
      {2,
       "AgAAAEAAAABEAAAAAQAQAAMATQAAAAAALAAAAAECAwQFBgcICQoLDA0ODxAREhMURDMiEQYAAgEAAAAAAwAFAAAAAAA"
       "7AAAAKs0BhE8wOSpQ0P3oxy2X3HgFyqx03tzzygmFkr2QxRHijcNBrRCe8*ICK*KJ6zcTOdmGuP/vfD65q57V6Ulm7g"},
      {3,
       "AwAAABQAAABEAAAAAQAQAAMATQAAAAAAOwAAACrNAYRPMDkqUND96Mctl9x4B"
       "cqsdN7c88oJhZK9kMUR4o3DQa0QnvPiAiviies3E1N4h9icKYZOAzFsABdRAlk"},
      {4,
       "BAAAABQAAABAAAAAAQAQAAMATQAAAAAAvP4rAOtJlB1xoFUofBNloMPXEBl"
       "*LK6Tc0kjF0SWqrYyX/UZl3yUKeeXA1ZK2J4Co/VqgXN*rtbDaKTETuv0Qg"},
      {5,
       "BQAAABQAAABEAAAAAQAQAAMATQAAAAAAOwAAAAvtZxuwgolTzd3qnxjJvYb5n"
       "mcavsPrJH4Esx6Tbbib*KhEg4MCFh7wumrHWEn0T5ddUWvLHx1ga5TIRqBXoCU"},
      {6,
       "BgAAABQAAABAAAAAAQAQAAMATQAAAAAABPPhtPl7eE*jHzj2g1Mja5wTvpj"
       "qC1znkmqRUQJzhv9qyLTRw20V4hdJriz9S4O5YnhawRt4rAo4TJO4EQDN8g"},
  };
  // The record has an extension, but only a format with the extended header stores it;
  // ExpectedBack allows for that when the text is read back.
  Handle h(test::OneFingerRecordWithExtension());
  for (const auto& g : golden) {
    TextFIR text{};
    ASSERT_EQ(GetExtendedTextFIRFromHandle(h.handle, &text, 0, g.format), VEXA_OK);
    // An exact comparison works because the same record and format always give the same text:
    // nothing random enters the encryption.
    EXPECT_STREQ(text.Text.Ansi, g.text) << g.format;
    InputFIR input{VEXA_FIR_FORM_TEXT, {}, {.Text = &text}};
    FIRRecord back;
    ASSERT_EQ(InputFIRToRecord(&input, back), VEXA_OK);
    EXPECT_TRUE(back == ExpectedBack(*h.handle, g.format, back));
    CFIREngine::FreeTextFIR(&text);
  }
}

}  // namespace
}  // namespace vexa::fir
