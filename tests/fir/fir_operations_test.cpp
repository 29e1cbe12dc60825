// The FIR operations on hand-made records: refusals of FIRs that do not add up, the
// binding check, the corner rewrite and the capture road of the engine.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fir/crc32.h"
#include "fir/fir_engine.h"
#include "fir/image_data.h"
#include "fir_test_records.h"

namespace vexa::fir::test {
namespace {

// A processed record of `fingers` fingers (ids 1, 2, ...) of `samples` samples each.
FIRRecord Processed(std::uint8_t fingers, std::uint8_t samples, std::uint8_t firstId = 1, std::uint8_t minutiae = 9) {
  // Starts from the raw hand-made record and replaces what makes it raw: the type, the finger list
  // and the templates. Header fields not set here keep the values of that record.
  FIRRecord r = OneFingerRecord();
  r.header.DataType = VEXA_FIR_DATA_PROCESSED;
  r.fingerCount = fingers;
  r.samplesPerFinger = samples;
  r.fingers.clear();
  r.templates.clear();
  for (std::uint8_t f = 0; f < fingers; ++f) {
    // The ids run upwards from firstId: Processed(12, 1, 100) gives 100 to 111. The offsets are
    // left at 0 and not worked out.
    r.fingers.push_back(FingerEntry{static_cast<std::uint8_t>(firstId + f), 0});
    // The samples all get the same template, built from the given number of minutiae. They are
    // appended finger by finger, the order in which the flat template list is read.
    for (std::uint8_t s = 0; s < samples; ++s) r.templates.push_back(MinutiaeTemplateBytes(minutiae, false));
  }
  // No payload is left, so one found in a result was bound by the test itself.
  r.payload.clear();
  // Must come last, as the sum is taken over the templates filled in above.
  UpdateFIRDataLength(r, r.SumTemplateBytes());
  return r;
}

// Owns a record behind a handle for the InputFIR that names it.
struct Held {
  // The handle is the address of a record made with new, and the destructor gives it back through
  // FreeFIRHandle. Objects of this type are kept as locals and not copied, since two destructors
  // would free the same record.
  explicit Held(FIRRecord record) : handle(ToHandle(new FIRRecord(std::move(record)))) {}
  ~Held() { CFIREngine::FreeFIRHandle(handle); }
  // The input points to the handle member of this object, so the object must stay alive and in
  // place while the input is used.
  InputFIR input() {
    InputFIR in{};
    in.Form = VEXA_FIR_FORM_HANDLE;
    in.FIR.Handle = &handle;
    return in;
  }
  FIRHandle handle;
};

// Takes a handle written by the engine and frees it at the end of the scope, also when an EXPECT
// before it failed. After a refused call the handle is null, and the destructor passes that on as
// well.
struct Handed {
  ~Handed() { CFIREngine::FreeFIRHandle(handle); }
  FIRHandle handle = nullptr;
};

TEST(CreateTemplateRefusals, MergesBeyondTheRoomOrOfOtherSampleCountsAreRefused) {
  struct Case {
    const char* what;
    FIRRecord fresh;
    FIRRecord stored;
    std::uint32_t code;
    std::uint8_t fingers;  // of the result
  };
  // Stored ids from 100 on share nothing with the new ids from 1 on, so all stored fingers are to
  // be added: ten own and twelve added pass with 22, while eleven own or thirteen added are
  // refused. In the last two cases the stored ids are already present. With nothing to add,
  // neither the room nor the sample count is looked at.
  const Case cases[] = {
      {"stored raw", Processed(1, 1), OneFingerRecord(), VEXA_ERROR_FIR_NOT_PROCESSED, 0},
      {"eleven new fingers", Processed(11, 1), Processed(1, 1, 100), VEXA_ERROR_TOO_MANY_FINGERS, 0},
      {"thirteen to add", Processed(1, 1), Processed(13, 1, 100), VEXA_ERROR_TOO_MANY_FINGERS, 0},
      {"samples differ", Processed(1, 2), Processed(1, 1, 100), VEXA_ERROR_SAMPLE_COUNT_DIFFERS, 0},
      {"ten new and twelve added", Processed(10, 1), Processed(12, 1, 100), VEXA_OK, 22},
      {"samples differ, nothing to add", Processed(2, 2), Processed(1, 1), VEXA_OK, 2},
      {"eleven new, nothing to add", Processed(11, 1), Processed(2, 1), VEXA_OK, 11},
  };
  CFIREngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Held takes a copy, so c.fresh stays as it was and serves as the reference for the comparison
    // below.
    Held fresh(c.fresh);
    Held stored(c.stored);
    const InputFIR a = fresh.input();
    const InputFIR b = stored.input();
    Handed out;
    EXPECT_EQ(engine.CreateTemplate(&a, &b, &out.handle, nullptr, 0), c.code);
    if (c.code != VEXA_OK) {
      EXPECT_EQ(out.handle, nullptr);
      // A merge that succeeds also writes into the new FIR's own record. This checks that the
      // refusal comes before any such write.
      EXPECT_EQ(*ToRecord(fresh.handle), c.fresh) << "a refused merge changes nothing";
      continue;
    }
    ASSERT_NE(out.handle, nullptr);
    EXPECT_EQ(ToRecord(out.handle)->fingerCount, c.fingers);
    // Ten own and twelve added fingers of one sample give 22 templates, and two fingers of two
    // samples give 4.
    EXPECT_EQ(ToRecord(out.handle)->templates.size(), size_t{c.fingers} * c.fresh.samplesPerFinger);
  }
}

TEST(CreateTemplateRefusals, MissingFIRsAndPayloadsThatLie) {
  CFIREngine engine;
  Held fresh(Processed(1, 1));
  InputFIR a = fresh.input();
  Handed out;
  EXPECT_EQ(engine.CreateTemplate(nullptr, nullptr, &out.handle, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.CreateTemplate(&a, nullptr, nullptr, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
  // Announces 5 bytes but has no data, which must be refused before anything is read through the
  // pointer.
  const FIRPayload lying{5, nullptr};
  EXPECT_EQ(engine.CreateTemplate(&a, nullptr, &out.handle, &lying, 0), VEXA_ERROR_NULL_ARGUMENT);
  // Form 0 names no kind of FIR. As the stored FIR it is an error too, while a null pointer in
  // that place, as in the calls above, means that there is nothing to merge.
  InputFIR empty{};
  EXPECT_EQ(engine.CreateTemplate(&empty, nullptr, &out.handle, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(engine.CreateTemplate(&a, &empty, &out.handle, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
  // One check for all the refused calls above, as they share the same output handle.
  EXPECT_EQ(out.handle, nullptr);

  // All stored fingers present: nothing is added, the payload is still bound.
  Held stored(Processed(1, 1));
  const InputFIR b = stored.input();
  const std::array<std::uint8_t, 2> bytes = {1, 2};
  const FIRPayload payload{2, const_cast<std::uint8_t*>(bytes.data())};
  ASSERT_EQ(engine.CreateTemplate(&a, &b, &out.handle, &payload, 0), VEXA_OK);
  EXPECT_EQ(ToRecord(out.handle)->fingerCount, 1);
  EXPECT_EQ(ToRecord(out.handle)->payload, Bytes(bytes.begin(), bytes.end()));
}

TEST(RawImageShape, EntriesThatAreNotOneImageAreRefused) {
  CFIREngine engine;
  FIRRecord raw = OneFingerRecord();  // 2 x 2 images of 4 bytes
  // One byte too many: 5 where a 2 x 2 image has 4. The damage is in the second template, so a
  // check of the first one alone would miss it.
  raw.templates[1].push_back(0);
  Held held(raw);
  const InputFIR input = held.input();
  Handed out;
  EXPECT_EQ(engine.Process(&input, &out.handle, 0), VEXA_ERROR_FIR_CHECKSUM);
  ExportAuditData images{};
  EXPECT_EQ(CFIREngine::VexaBSPToImage(&input, &images), VEXA_ERROR_FIR_CHECKSUM);
  EXPECT_EQ(images.Fingers, nullptr);
  // The structure is set up before the refusal: its length is filled in and no fingers are handed
  // out.
  EXPECT_EQ(images.Length, sizeof images);
  Held processed(Processed(1, 1));
  const InputFIR stored = processed.input();
  std::uint32_t result = 9;
  // The last argument chooses the LP path, the one that takes a raw captured FIR. That path
  // computes no score, yet it still refuses an image of the wrong size.
  EXPECT_EQ(engine.VerifyMatchEx(&input, &stored, &result, nullptr, nullptr, 1), VEXA_ERROR_FIR_CHECKSUM);
}

TEST(MatcherAnswers, UnusableOrOversizedTemplatesAreNotAPlainMismatch) {
  struct Case {
    const char* what;
    FIRRecord captured;
    FIRRecord stored;
    std::uint32_t code;
    bool decided = false;  // a real comparison took place: its answer is not checked
  };
  FIRRecord oversized = Processed(1, 1);
  // One byte more than the 1024-byte buffer that the matcher works on.
  oversized.templates[0].resize(1025);
  FIRRecord mixed = Processed(1, 2);
  // Sample 0 has too few minutiae and sample 1 keeps its nine, so exactly one usable comparison is
  // left.
  mixed.templates[0] = MinutiaeTemplateBytes(3, false);
  // An unusable template on either side gives an error as long as no comparison could be made. One
  // usable stored sample is enough for a normal answer. A stored FIR without fingers is no error
  // either: there was nothing unusable, just nothing to compare, so the code is VEXA_OK with no
  // match.
  const Case cases[] = {
      {"captured too few minutiae", Processed(1, 1, 1, 3), Processed(1, 1), VEXA_ERROR_TEMPLATE_UNUSABLE},
      {"stored too few minutiae", Processed(1, 1), Processed(1, 1, 1, 3), VEXA_ERROR_TEMPLATE_UNUSABLE},
      {"stored longer than the matcher takes", Processed(1, 1), oversized, VEXA_ERROR_TEMPLATE_UNUSABLE},
      {"captured longer than the matcher takes", oversized, Processed(1, 1), VEXA_ERROR_TEMPLATE_UNUSABLE},
      {"one usable stored sample decides", Processed(1, 1), mixed, VEXA_OK, true},
      {"nothing to compare", Processed(1, 1), Processed(0, 1), VEXA_OK},
  };
  CFIREngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held captured(c.captured);
    Held stored(c.stored);
    const InputFIR a = captured.input();
    const InputFIR b = stored.input();
    // The outputs start at 9, so the no-match and the score of 0 expected below must have been
    // written, also by the calls that end in an error.
    std::uint32_t result = 9;
    EXPECT_EQ(engine.VerifyMatchEx(&a, &b, &result, nullptr, nullptr, 0), c.code);
    std::uint32_t score = 9;
    std::uint32_t pairs = 9;
    // The comparison must judge the templates as the verification does, with the same code for
    // each pair.
    EXPECT_EQ(engine.CompareTwoFIR(&a, &b, &score, &pairs, nullptr), c.code);
    if (c.decided) continue;
    EXPECT_EQ(result, VEXA_VERIFY_NO_MATCH);
    EXPECT_EQ(score, 0u);
  }
}

TEST(VerificationInputs, MissingFIRsAndWrongTypes) {
  CFIREngine engine;
  Held processed(Processed(1, 1));
  Held raw(OneFingerRecord());
  const InputFIR p = processed.input();
  const InputFIR r = raw.input();
  // Two different gaps: this input has no form at all, the next one claims to be a handle but has
  // a null pointer where the handle should be.
  InputFIR empty{};
  InputFIR nullHandle{};
  nullHandle.Form = VEXA_FIR_FORM_HANDLE;
  std::uint32_t result = 9;
  struct Case {
    const char* what;
    const InputFIR* captured;
    const InputFIR* stored;
    std::uint32_t lp;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"no captured", nullptr, &p, 0, VEXA_ERROR_NULL_ARGUMENT},
      {"captured of form 0", &empty, &p, 0, VEXA_ERROR_NULL_ARGUMENT},
      {"stored of form 0", &p, &empty, 0, VEXA_ERROR_NULL_ARGUMENT},
      {"null handle", &nullHandle, &p, 0, VEXA_ERROR_NULL_ARGUMENT},
      {"raw captured", &r, &p, 0, VEXA_ERROR_FIR_NOT_PROCESSED},
      {"processed captured on the LP path", &p, &p, 1, VEXA_ERROR_FIR_NOT_RAW},
      {"LP path matches nothing", &r, &p, 1, VEXA_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each case, since the one before it has usually overwritten it.
    result = 9;
    EXPECT_EQ(engine.VerifyMatchEx(c.captured, c.stored, &result, nullptr, nullptr, c.lp), c.code);
    // A missing captured pointer is refused before the result is touched, so 9 remains. The other
    // refusals come after the result has been set to no match.
    EXPECT_EQ(result, c.captured ? VEXA_VERIFY_NO_MATCH : 9u) << "a call refused at once writes nothing";
  }
  EXPECT_EQ(engine.VerifyMatchEx(&p, &p, nullptr, nullptr, nullptr, 0), VEXA_ERROR_NULL_ARGUMENT);
  std::uint32_t score = 0;
  // One variable takes both outputs, as only the code matters here.
  EXPECT_EQ(engine.CompareTwoFIR(&r, &p, &score, &score, nullptr), VEXA_ERROR_FIR_NOT_PROCESSED);
}

// The binding check against a pending block filled by SetOptionalData.
TEST(OptionalData, BindingCheckTakesTheFirstFailingTestAndEmptiesThePendingBlock) {
  struct Case {
    const char* what;
    std::uint8_t flags;  // bound into the pending block
    OptionalData pending;
    FIRExtension first;   // captured FIR's extension
    FIRExtension second;  // stored FIR's extension
    std::uint32_t code;
  };
  // Copies the characters without a closing zero; the rest of Text is zero from the initialisation
  // and ends the string. The text must be shorter than the array for that.
  auto text = [](const char16_t* s) {
    OptionalData d{};
    std::memcpy(d.Text, s, std::char_traits<char16_t>::length(s) * 2);
    return d;
  };
  // Changes byte 19 and not the first one, so a comparison that looked only at the start of the
  // key would not notice the difference.
  auto withKey = [](std::uint8_t byte) {
    FIRExtension e{};
    e.Key[19] = byte;
    return e;
  };
  OptionalData keyed{};
  keyed.Key[19] = 5;
  OptionalData tagged{};
  tagged.Tag = 3;
  OptionalData stamped{};
  // The check reads this in three parts: low word 0x0010, byte 2 with 0x02 and byte 3 with 0x01.
  stamped.RequiredStamp = 0x01020010;
  auto stampOf = [](std::uint32_t stamp) {
    FIRExtension e{};
    e.Stamp = stamp;
    return e;
  };
  FIRExtension tag3{};
  tag3.Tag = 3;
  OptionalData hello = text(u"hello");
  FIRExtension helloChecksum{};
  {
    // What a FIR bound to the text carries: CRC-32 of the first five bytes of its UTF-16.
    const std::uint8_t bytes[] = {'h', 0, 'e', 0, 'l'};
    // Five is the number of characters and not of bytes: the UTF-16 text has 10 bytes and the
    // checksum covers the first half. "helLO" differs from "hello" from byte 6 on and so passes,
    // while "Hello" differs in byte 0.
    helloChecksum.TextChecksum = Crc32(bytes, sizeof bytes);
  }
  // The stamp cases show the order of the comparison. The low word goes first: 0x0011 is above
  // 0x0010 and passes at once, whatever the upper bytes are. If the low words are equal, byte 2 is
  // next, so 0xFF010010 fails with 0x01 below 0x02 in spite of its high byte 3. Byte 3 comes last,
  // where 0x00 is below 0x01. The key is read from the first FIR, the text, tag and stamp from the
  // second.
  const Case cases[] = {
      {"empty pending, plain FIRs", 0, {}, {}, {}, VEXA_OK},
      {"empty pending, keyed first FIR", 0, {}, withKey(1), {}, VEXA_ERROR_OPTIONAL_KEY},
      {"key agrees", VEXA_OPTIONAL_KEY, keyed, withKey(5), {}, VEXA_OK},
      {"key differs", VEXA_OPTIONAL_KEY, keyed, withKey(6), {}, VEXA_ERROR_OPTIONAL_KEY},
      {"key on the second FIR is not read", VEXA_OPTIONAL_KEY, keyed, withKey(5), withKey(9), VEXA_OK},
      {"text agrees", VEXA_OPTIONAL_TEXT, hello, {}, helloChecksum, VEXA_OK},
      {"text differs", VEXA_OPTIONAL_TEXT, text(u"Hello"), {}, helloChecksum, VEXA_ERROR_OPTIONAL_TEXT},
      {"the second half of the bytes is not seen", VEXA_OPTIONAL_TEXT, text(u"helLO"), {}, helloChecksum, VEXA_OK},
      {"tag differs", VEXA_OPTIONAL_TAG, tagged, {}, {}, VEXA_ERROR_OPTIONAL_TAG},
      {"tag agrees", VEXA_OPTIONAL_TAG, tagged, {}, tag3, VEXA_OK},
      {"key fails before tag", VEXA_OPTIONAL_KEY | VEXA_OPTIONAL_TAG, keyed, {}, {}, VEXA_ERROR_OPTIONAL_KEY},
      {"stamp equal", VEXA_OPTIONAL_STAMPS, stamped, {}, stampOf(0x01020010), VEXA_OK},
      {"stamp low word below", VEXA_OPTIONAL_STAMPS, stamped, {}, stampOf(0x0102000F), VEXA_ERROR_OPTIONAL_STAMP},
      {"low word above decides", VEXA_OPTIONAL_STAMPS, stamped, {}, stampOf(0x00000011), VEXA_OK},
      {"byte 2 below", VEXA_OPTIONAL_STAMPS, stamped, {}, stampOf(0xFF010010), VEXA_ERROR_OPTIONAL_STAMP},
      {"byte 3 below", VEXA_OPTIONAL_STAMPS, stamped, {}, stampOf(0x00020010), VEXA_ERROR_OPTIONAL_STAMP},
      {"required stamp only with 0x20 or 0x80", VEXA_OPTIONAL_KEY, stamped, {}, {}, VEXA_OK},
  };
  CFIREngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither a FIR nor an output, so the data lands in the pending block. With flags 0 nothing is
    // bound, and the check then runs against an empty block.
    ASSERT_EQ(engine.SetOptionalData(nullptr, &c.pending, c.flags, nullptr), VEXA_OK);
    FIRRecord first = Processed(1, 1);
    FIRRecord second = Processed(1, 1);
    // Replaces the whole extension, so all fields that a case does not name are zero.
    first.header.Extension = c.first;
    second.header.Extension = c.second;
    EXPECT_EQ(engine.CheckOptionalData(first, second), c.code);
    // An empty block is not all zero: its length field is filled in. The comparison runs after
    // failed checks too, so a refusal must empty the block just as a success does.
    FIRExtension empty{};
    empty.Length = VEXA_FIR_EXTENSION_LENGTH;
    const FIRExtension pending = engine.Pending();
    EXPECT_EQ(std::memcmp(&pending, &empty, sizeof empty), 0);
  }
}

TEST(OptionalData, BindsIntoACopyAndReadsTheTextOnlyWithinItsArray) {
  CFIREngine engine;
  Held held(Processed(1, 1));
  const InputFIR input = held.input();
  OptionalData data{};
  // With no end mark the length must come from the size of the array; reading on for a zero would
  // run into the fields behind it.
  for (auto& c : data.Text) c = u'x';  // no NUL anywhere
  data.Tag = 9;
  data.Stamp = 0x1234;
  data.SecurityLevel = 7;
  data.Key[0] = 1;
  Handed out;
  ASSERT_EQ(engine.SetOptionalData(&input, &data, VEXA_OPTIONAL_ALL, &out.handle), VEXA_OK);
  const FIRExtension& e = ToRecord(out.handle)->header.Extension;
  const std::string xs(VEXA_OPTIONAL_TEXT_CHARS, 'x');
  Bytes bytes;
  // Each character becomes two bytes, its value and then 0. The checksum below takes only the
  // first VEXA_OPTIONAL_TEXT_CHARS of them, half of what is built here.
  for (char c : xs) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
  EXPECT_EQ(e.TextChecksum, Crc32(bytes.data(), VEXA_OPTIONAL_TEXT_CHARS));
  EXPECT_EQ(e.Tag, 9);
  EXPECT_EQ(e.Stamp, 0x1234u);
  EXPECT_EQ(e.SecurityLevel, 7);
  EXPECT_EQ(e.Key[0], 1);
  EXPECT_EQ(ToRecord(held.handle)->header.Extension.Tag, 0) << "the handle's own record is left alone";

  // Flag 0x01 writes the stamp too; the pending block is the target without an output.
  EXPECT_EQ(engine.SetOptionalData(&input, &data, VEXA_OPTIONAL_KEY, nullptr), VEXA_OK);
  // data still holds tag 9, so the 0 below shows that the flags, and not the contents of data,
  // decide what is bound.
  EXPECT_EQ(engine.Pending().Stamp, 0x1234u);
  EXPECT_EQ(engine.Pending().Tag, 0);
  EXPECT_EQ(engine.SetOptionalData(&input, nullptr, VEXA_OPTIONAL_ALL, nullptr), VEXA_ERROR_NULL_ARGUMENT);
  InputFIR nullHandle{};
  nullHandle.Form = VEXA_FIR_FORM_HANDLE;
  Handed none;
  EXPECT_EQ(engine.SetOptionalData(&nullHandle, &data, VEXA_OPTIONAL_ALL, &none.handle), VEXA_ERROR_NULL_ARGUMENT);
}

TEST(ImageCorners, RewriteByNeighbourSumOrBlockPixel) {
  // A 6 x 5 image: pixel (x, y) = 10 y + x, corners then set by the case.
  auto image = [] {
    // Index 9 is row 1, column 3 and gets 13, so the value of a pixel tells where it was taken
    // from.
    std::array<std::uint8_t, 30> img{};
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>((i / 6) * 10 + i % 6);
    return img;
  };
  struct Case {
    const char* what;
    size_t a, b;  // the corner's two edge neighbours
    std::uint8_t va, vb;
    size_t corner;
    std::uint8_t expected;
  };
  // In these cases the last digit of the neighbour sum s decides. With 0 the corner becomes half
  // of s: 220 gives 110. Another digit picks a pixel from the 3 x 3 block next to the corner,
  // counted row by row from 1: for 105 at the top right the block covers columns 2 to 4 of rows 1
  // to 3, and pixel 5 is its middle, 23. The sum 510 needs more than a byte; cut to 8 bits it
  // would be 254 and not lead to 255.
  const Case cases[] = {
      {"top left, s 220", 1, 6, 100, 120, 0, 110},
      {"top left, s 221 takes block pixel 1 (row 1, column 1)", 1, 6, 101, 120, 0, 11},
      {"top left, s 229 takes block pixel 9 (row 3, column 3)", 1, 6, 109, 120, 0, 33},
      {"top right, s 105 takes block pixel 5 (row 2, column 3)", 4, 11, 50, 55, 5, 23},
      {"bottom left, s 130", 18, 25, 60, 70, 24, 65},
      {"bottom left, s 131 takes block pixel 1 (row 1, column 1)", 18, 25, 61, 70, 24, 11},
      {"bottom right, s 510", 28, 23, 255, 255, 29, 255},
      {"bottom right, s 7 takes block pixel 7 (row 3, column 2)", 28, 23, 3, 4, 29, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto img = image();
    img[c.a] = c.va;
    img[c.b] = c.vb;
    // Taken after the two neighbours are set, so the comparison below shows what the rewrite did
    // and not what the case prepared.
    auto before = img;
    ASSERT_TRUE(RewriteImageCorners(img.data(), 6, 5));
    EXPECT_EQ(img[c.corner], c.expected);
    // All four corners are left out, as one call may rewrite each of them, while the case states
    // the value of just one.
    for (size_t i = 0; i < img.size(); ++i)
      if (i != 0 && i != 5 && i != 24 && i != 29) {
        EXPECT_EQ(img[i], before[i]) << i;
      }
  }
  // Four pixels is the smallest side in both directions: a height of 3 is refused, as is a null
  // image even at 4 x 4.
  std::array<std::uint8_t, 12> small{};
  EXPECT_FALSE(RewriteImageCorners(small.data(), 4, 3));
  EXPECT_FALSE(RewriteImageCorners(nullptr, 4, 4));
}

TEST(ImageImport, SizesAndFingerEntriesAreChecked) {
  std::array<std::uint8_t, 16> pixels{};
  ExportImage image{sizeof(ExportImage), pixels.data()};
  ExportAuditFinger finger{sizeof(ExportAuditFinger), 3, {}, &image};
  // The structure points to the finger declared above, which points on to the one image, so the
  // cases share the same 16 pixels. Both 4 x 4 and 2 x 8 need exactly that many.
  auto data = [&](std::uint32_t w, std::uint32_t h) {
    ExportAuditData d{};
    d.Length = sizeof d;
    d.FingerCount = 1;
    d.SamplesPerFinger = 1;
    d.ImageWidth = w;
    d.ImageHeight = h;
    d.Fingers = &finger;
    return d;
  };
  struct Case {
    const char* what;
    ExportAuditData images;
    std::uint32_t asIs;
    std::uint32_t code;
  };
  ExportAuditData noFingers = data(4, 4);
  noFingers.Fingers = nullptr;
  ExportAuditData zeroFingers = data(4, 4);
  zeroFingers.FingerCount = 0;
  // The size 2 x 8 is fine as it is but too narrow for the corner rewrite, so asIs decides. The
  // width 0x10002 would turn into 2 if it were cut to 16 bits and then pass as a valid small
  // image; it has to be checked before it is stored.
  const Case cases[] = {
      {"4 x 4 rewritten", data(4, 4), 0, VEXA_OK},
      {"2 x 8 as is", data(2, 8), 1, VEXA_OK},
      {"2 x 8 rewritten", data(2, 8), 0, VEXA_ERROR_UNSUPPORTED},
      {"width beyond 16 bits", data(0x10002, 1), 1, VEXA_ERROR_UNSUPPORTED},
      {"zero height", data(4, 0), 1, VEXA_ERROR_UNSUPPORTED},
      {"no finger entries", noFingers, 1, VEXA_ERROR_NULL_ARGUMENT},
      {"no fingers", zeroFingers, 0, VEXA_OK},
  };
  CFIREngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handed out;
    EXPECT_EQ(engine.ImageToVexaBSPEx(&c.images, &out.handle, c.asIs), c.code);
    if (c.code != VEXA_OK) {
      EXPECT_EQ(out.handle, nullptr);
      continue;
    }
    const FIRRecord& r = *ToRecord(out.handle);
    EXPECT_EQ(r.fingerCount, c.images.FingerCount);
    // The value equals the id of the finger given above, and it stays 0 when there is none.
    EXPECT_EQ(r.reserved1, c.images.FingerCount ? 3 : 0);
    EXPECT_EQ(r.header.Purpose, VEXA_PURPOSE_AUDIT);
    // For the 4 x 4 image the part that varies is 8 bytes for the finger entry, 4 in front of the
    // template and 16 pixels, 28 in all.
    EXPECT_EQ(r.header.DataLength, kDataBlockFixedBytes + 8u * r.fingerCount + r.SumTemplateBytes());
  }
  // An image entry without pixels.
  ExportImage hollow{sizeof(ExportImage), nullptr};
  ExportAuditFinger hollowFinger{sizeof(ExportAuditFinger), 3, {}, &hollow};
  ExportAuditData d = data(4, 4);
  d.Fingers = &hollowFinger;
  Handed out;
  EXPECT_EQ(engine.ImageToVexaBSPEx(&d, &out.handle, 1), VEXA_ERROR_NULL_ARGUMENT);
}

// Images whose FIR could never be written out (its data block beyond what the header's
// DataLength and the ciphers carry) are refused before a byte is copied: every image
// entry points to the same small buffer, so only a copy would cost gigabytes.
TEST(ImageImport, FIRsTooLongToWriteOutAreRefusedBeforeAnyCopy) {
  struct Case {
    const char* what;
    std::uint8_t fingers, samples;
    std::uint32_t width, height;
    std::uint32_t code;
  };
  // The second case is chosen close to its limit: 255 x 255 images of 215 x 154 pixels are
  // 2,152,977,750 bytes, a little above 2,147,483,647, the largest signed 32-bit number. The last
  // one is about 13 MB and is really copied.
  const Case cases[] = {
      {"4.3 GB: beyond the 32-bit DataLength", 255, 255, 256, 256, VEXA_ERROR_UNSUPPORTED},
      {"2.15 GB: beyond what the ciphers take", 255, 255, 215, 154, VEXA_ERROR_UNSUPPORTED},
      {"one whole finger of 200 images", 1, 200, 256, 256, VEXA_OK},
  };
  std::vector<std::uint8_t> pixels(256 * 256, 0x80);
  // 255 entries are enough for the largest sample count above, and each finger uses this same
  // list.
  std::vector<ExportImage> images(255, ExportImage{sizeof(ExportImage), pixels.data()});
  std::vector<ExportAuditFinger> fingers(255, ExportAuditFinger{sizeof(ExportAuditFinger), 1, {}, images.data()});
  CFIREngine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportAuditData d{};
    d.Length = sizeof d;
    d.FingerCount = c.fingers;
    d.SamplesPerFinger = c.samples;
    d.ImageWidth = c.width;
    d.ImageHeight = c.height;
    d.Fingers = fingers.data();
    Handed out;
    EXPECT_EQ(engine.ImageToVexaBSPEx(&d, &out.handle, 1), c.code);
    EXPECT_EQ(out.handle != nullptr, c.code == VEXA_OK);
    if (c.code != VEXA_OK) continue;
    // What is made can be written out.
    StandardFIR written{};
    // Shows that the size check lets through a FIR which the export can then handle; the written
    // structure is freed on its own, apart from the handle.
    EXPECT_EQ(CFIREngine::GetFIRFromHandle(out.handle, &written), VEXA_OK);
    CFIREngine::FreeFIR(&written);
  }
}

TEST(CaptureFIRs, RawProcessedAndAuditFIRsOfOneImage) {
  CFIREngine engine;
  SensorInfo sensor{};
  sensor.ImageWidth = 4;
  sensor.ImageHeight = 3;
  // The image size reaches the engine here and not through CreateFIRFromImages, so the device has
  // to be set first. 4 x 3 pixels is the length of the 12-byte image below.
  engine.SetDevice(7, &sensor);
  std::array<std::uint8_t, 12> image{};
  image.fill(200);
  Handed processed;
  Handed audit;
  // A blank image gives no template: nothing is handed out.
  EXPECT_EQ(engine.CreateFIRFromImages(image.data(), 1, 80, &processed.handle, &audit.handle, 0),
            VEXA_ERROR_EXTRACTION);
  EXPECT_EQ(processed.handle, nullptr);
  EXPECT_EQ(audit.handle, nullptr);
  // With no output wanted there is nothing to extract, so the same blank image is no error.
  EXPECT_EQ(engine.CreateFIRFromImages(image.data(), 1, 80, nullptr, nullptr, 0), VEXA_OK);
  EXPECT_EQ(engine.CreateFIRFromImages(nullptr, 1, 80, nullptr, &audit.handle, 0), VEXA_ERROR_NULL_ARGUMENT);

  // Without a processed output no template is needed, and the blank image is taken as it is.
  ASSERT_EQ(engine.CreateFIRFromImages(image.data(), 1, 80, nullptr, &audit.handle, 0), VEXA_OK);
  const FIRRecord& raw = *ToRecord(audit.handle);
  EXPECT_EQ(raw.header.Purpose, VEXA_PURPOSE_AUDIT);
  EXPECT_EQ(raw.header.Quality, 80);
  EXPECT_EQ(raw.deviceKind, 7);
  ASSERT_EQ(raw.templates.size(), 1u);
  EXPECT_EQ(raw.templates[0], Bytes(image.begin(), image.end()));
  // 8 bytes for the one finger entry, 4 in front of the template and the 12 pixels.
  EXPECT_EQ(raw.header.DataLength, kDataBlockFixedBytes + 8 + 4 + 12);
}

}  // namespace
}  // namespace vexa::fir::test
