/*
 * Pins the stored form of FIR records: their bytes, lengths and checksums, and the codes that
 * refuse damaged or malformed input. Records are serialized, then compared with hand-built bytes
 * or parsed back, and single bytes, lengths or counts are changed to see the refusal. The
 * contiguous form is a 4-byte format word, a 20- or 64-byte header and a data block ending in its
 * CRC-32, and the offsets used below follow from that. Where a structure holds the block instead,
 * FreeFIR must release it before the structure is filled again.
 */
#include "fir/fir_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fir/byte_io.h"
#include "fir/format_cipher.h"
#include "fir_test_records.h"
#include "support/json.h"
#include "support/shared_data.h"

namespace vexa::fir {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// An independent CRC-32 (bitwise, no table) to check the checksum the codec writes.
std::uint32_t BitwiseCrc32(const Bytes& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    c ^= b;
    // The term 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the
    // polynomial is folded in just when a 1 is shifted out, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A failure here is reported but does not stop the caller, because ASSERT macros work only in
// functions that return void.
Bytes Serialize(const FIRRecord& record, std::uint32_t format, bool encrypt) {
  SerializedFIR fir;
  EXPECT_EQ(SerializeRecord(record, format, encrypt, fir), VEXA_OK);
  return fir.Bytes();
}

std::uint32_t Parse(const Bytes& bytes, FIRRecord& out) { return ParseFIRBytes(bytes.data(), bytes.size(), out); }

// The record as a stripping format gives it back: trailing blocks gone, DataLength of
// the block written (TemplateBytes keeps the unstripped sum).
FIRRecord Stripped(FIRRecord r) {
  for (auto& t : r.templates) {
    // What stays is the template header plus 4 bytes for each counted entry; the count is a single
    // byte of the template itself.
    t.resize(algorithm::kTemplateHeaderSize + 4u * t[algorithm::kOffsetCount]);
    // The flag has to go with the block, or the expected record would differ from the parsed one.
    t[algorithm::kOffsetFlags] &= static_cast<std::uint8_t>(~algorithm::kFlagTrailingBlock);
  }
  // This sum must follow the resizing above, so that it counts the shortened templates.
  r.header.DataLength =
      static_cast<std::uint32_t>(kDataBlockFixedBytes + 8 * r.fingers.size() + r.SumTemplateBytes() + r.payload.size());
  return r;
}

// The length 0x3b is 59: 24 fixed bytes, one 8-byte finger entry, two templates of 4 + 4 bytes, 4
// + 3 for the payload and 4 for the checksum. Both forms carry the same block, yet their checksums
// differ because the format word and header are covered too.
TEST(FIRCodec, WritesTheHandBuiltRecordByteForByteInStandardAndExtendedForm) {
  struct Case {
    std::uint32_t format;
    FIRRecord record;
    const char* header;
    const char* block;
  } cases[] = {
      {1, test::OneFingerRecord(), "140000003b0000000100000003004d0000000000",
       "bebafeca037f0102020002000c000000100000000100020007000000000000000400000010203040040000005060708003000000"
       "504159126608f6"},
      {2, test::OneFingerRecordWithExtension(),
       "400000003b0000000100000003004d00000000002c0000000102030405060708090a0b0c0d0e0f101112131444332211060002010000"
       "00000300050000000000",
       "bebafeca037f0102020002000c000000100000000100020007000000000000000400000010203040040000005060708003000000"
       "50415954940044"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const Bytes bytes = Serialize(c.record, c.format, false);
    Bytes expected = {static_cast<std::uint8_t>(c.format), 0, 0, 0};
    for (const auto& part : {FromHex(c.header), FromHex(c.block)})
      expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(ToHex(bytes), ToHex(expected));
    // The checksum word is an ISO-HDLC CRC-32 of everything before it.
    const Bytes covered(bytes.begin(), bytes.end() - 4);
    EXPECT_EQ(LoadU32(bytes.data() + bytes.size() - 4), BitwiseCrc32(covered));
  }
}

TEST(FIRCodec, ChecksumMatchesTheReferenceExamples) {
  VEXA_REQUIRE_SHARED("reference/vectors/crc32.json");
  int checked = 0;
  const auto json = vexa::test::Json::ParseFile(vexa::test::SharedPath("reference/vectors/crc32.json").string());
  for (const auto& v : json["vectors"].items()) {
    // Searching backwards from position 0 can match only at the start, so this keeps the ids that
    // begin with the prefix.
    if (v["id"].str().rfind("fir-checksum", 0) != 0) continue;
    SCOPED_TRACE(v["id"].str());
    const auto format = static_cast<std::uint32_t>(v["input"]["format"].integer());
    const Bytes header = FromHex(v["input"]["header"].str());
    const Bytes block = FromHex(v["input"]["data_block_without_checksum"].str());
    ByteReader r(header.data(), header.size());
    // FIRChecksum takes the header as fields, so the stored bytes are parsed first, in the layout
    // that the format calls for.
    const ExtendedFIRHeader h = ReadHeader(r, format);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(FIRChecksum(format, h, block.data(), block.size()), v["expected"]["crc_u32"].integer());
    ++checked;
  }
  // An exact count, so that vectors lost or renamed in the file fail the test instead of shrinking
  // it.
  EXPECT_EQ(checked, 4);
}

TEST(FIRCodec, RecordWithoutFingersIsThirtyTwoBytesPlusPayload) {
  FIRRecord r;
  r.header.Version = 1;
  r.payload = {1, 2, 3, 4, 5};
  // The second argument is the total size of the templates, here none. That leaves 24 fixed bytes,
  // the 4-byte payload length, 5 payload bytes and the 4-byte checksum: 37.
  UpdateFIRDataLength(r, 0);
  EXPECT_EQ(r.header.DataLength, 24u + 4 + 5 + 4);
  SerializedFIR fir;
  ASSERT_EQ(SerializeRecord(r, 1, false, fir), VEXA_OK);
  EXPECT_EQ(fir.data.size(), 37u);
  EXPECT_EQ(fir.header.HeaderLength, 20u);
}

TEST(FIRCodec, RoundTripsEveryFormatEncryptedOrNotRawOrProcessed) {
  for (const bool processed : {false, true}) {
    const FIRRecord record = processed ? test::ProcessedRecord() : test::OneFingerRecordWithExtension();
    for (const std::uint32_t format : test::kAllFormats) {
      for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(testing::Message() << "processed " << processed << " format " << format << " encrypt " << encrypt);
        SerializedFIR fir;
        ASSERT_EQ(SerializeRecord(record, format, encrypt, fir), VEXA_OK);
        EXPECT_EQ(fir.header.HeaderLength, HeaderBytes(format));
        EXPECT_EQ((fir.header.DataType & VEXA_FIR_DATA_ENCRYPTED) != 0, encrypt);
        FIRRecord back;
        ASSERT_EQ(Parse(fir.Bytes(), back), VEXA_OK);
        // Only processed records lose trailing blocks, and format 3 keeps them even then, so the
        // expected record is chosen to suit.
        const bool strips = processed && format != 3;
        const FIRRecord expected = test::AsParsedFrom(strips ? Stripped(record) : record, format, back.checksum);
        EXPECT_TRUE(back == expected);
        // A parsed record reports the extended header length, even when the format stored just 20
        // bytes.
        EXPECT_EQ(back.header.HeaderLength, 64u);
        EXPECT_EQ(back.templateBytes, record.templateBytes);  // the unstripped sum
        // Encryption belongs to the stored form: the flag is set in the written header but cleared
        // in the parsed record.
        EXPECT_EQ(back.header.DataType & VEXA_FIR_DATA_ENCRYPTED, 0);
      }
    }
  }
}

// The 59 plain bytes fill up to 64. Formats 1, 2, 3 and 5 put the plain length in 4 bytes before
// the cipher text, which makes 68; formats 4 and 6 store no such length and find the end from the
// padding.
TEST(FIRCodec, CipherTextLengthsFollowTheFormat) {
  const FIRRecord record = test::OneFingerRecord();  // plain length 59
  const struct {
    std::uint32_t format;
    std::uint32_t cipherLength;
  } cases[] = {{1, 4 + 64}, {2, 4 + 64}, {3, 4 + 64}, {4, 64}, {5, 4 + 64}, {6, 64}};
  for (const auto& c : cases) {
    SerializedFIR fir;
    ASSERT_EQ(SerializeRecord(record, c.format, true, fir), VEXA_OK);
    EXPECT_EQ(fir.header.DataLength, c.cipherLength) << c.format;
  }
}

// Every single-byte change of a serialised FIR is refused: a changed header or block
// fails the checksum (11), a changed AES block its padding (4) or checksum, a changed
// length prefix the cipher window (12), a changed version 14, a changed format word 13.
TEST(FIRCodec, EverySingleByteChangeIsRefused) {
  const FIRRecord record = test::OneFingerRecordWithExtension();
  for (const std::uint32_t format : test::kAllFormats) {
    for (const bool encrypt : {false, true}) {
      const Bytes good = Serialize(record, format, encrypt);
      const size_t headerEnd = 4 + HeaderBytes(format);
      for (size_t at = 0; at < good.size(); ++at) {
        // The lowest and highest bits probe different checks. In a length prefix of 59, 0x01 gives
        // 58, which still needs four 16-byte blocks and so fails later at the checksum, while 0x80
        // gives 187, which the 64 bytes cannot hold.
        for (const std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
          Bytes bad = good;
          bad[at] ^= flip;
          FIRRecord out;
          const std::uint32_t code = Parse(bad, out);
          SCOPED_TRACE(testing::Message() << "format " << format << " encrypt " << encrypt << " byte " << at);
          EXPECT_NE(code, VEXA_OK);
          // A refusal must also leave no partly parsed record behind.
          EXPECT_TRUE(out == FIRRecord{});
          if (at < 4) {
            // The outcome depends on which format the changed word names: 1 becomes the unknown 0,
            // but 2 becomes 3, a known format that reads the same bytes by other rules.
            EXPECT_TRUE(code == VEXA_ERROR_FIR_FORMAT || code == VEXA_ERROR_FIR_CHECKSUM ||
                        code == VEXA_ERROR_FIR_ENCRYPTED_LENGTH || code == VEXA_ERROR_FAILED)
                << code;
          } else if (at == 12 || at == 13) {
            // Version follows the format word, HeaderLength and DataLength, so it starts at 4 + 4
            // + 4 = 12. Its change would spoil the checksum as well; getting this code shows that
            // the version is checked first.
            EXPECT_EQ(code, VEXA_ERROR_FIR_HEADER_VERSION);
          } else if (at >= headerEnd && at < headerEnd + 4 && encrypt && format != 4 && format != 6) {
            // The length prefix: outside the cipher's window, or inside it and wrong.
            EXPECT_TRUE(code == VEXA_ERROR_FIR_ENCRYPTED_LENGTH || code == VEXA_ERROR_FIR_CHECKSUM) << code;
          } else if (encrypt && (format == 4 || format == 6)) {
            // Takes the remaining bytes of the AES formats, header included, so a changed
            // DataLength there is judged here and not by the next branch.
            EXPECT_TRUE(code == VEXA_ERROR_FIR_CHECKSUM || code == VEXA_ERROR_FAILED) << code;
          } else if (at >= 8 && at < 12 && encrypt) {
            // DataLength of the cipher text: its window or the bytes available.
            EXPECT_TRUE(code == VEXA_ERROR_FIR_CHECKSUM || code == VEXA_ERROR_FIR_ENCRYPTED_LENGTH) << code;
          } else {
            // In the formats with a length prefix, a changed cipher block decrypts to wrong bytes
            // that only the checksum notices.
            EXPECT_EQ(code, VEXA_ERROR_FIR_CHECKSUM);
          }
        }
      }
    }
  }
}

TEST(FIRCodec, FormatVersionAndWindowCodes) {
  const FIRRecord record = test::OneFingerRecord();
  StandardFIR fir{};
  ASSERT_EQ(RecordToStandardFIR(record, fir, 1, true), VEXA_OK);
  FIRRecord out;

  fir.Format = 7;
  EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FIR_FORMAT);
  // Each field is put back before the next check, so that one fault is seen at a time and FreeFIR
  // later finds a format it knows.
  fir.Format = 1;
  fir.Header.Version = 2;
  EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FIR_HEADER_VERSION);
  fir.Header.Version = 1;

  // A stored length that needs more blocks than the cipher text holds, or fewer.
  const std::uint32_t stored = LoadU32(fir.Data);
  // The stored length is 59 and the cipher text holds four 16-byte blocks. 75 would need five and
  // 43 only three; 0xFFFFFFFF would wrap to 0 if it were rounded up in 32 bits.
  for (const std::uint32_t lie : {stored + 16, stored - 16, fir.Header.DataLength, 0u, 0xFFFFFFFFu}) {
    StoreU32(fir.Data, lie);
    EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FIR_ENCRYPTED_LENGTH) << lie;
  }
  StoreU32(fir.Data, stored);
  // A cipher text cut short of its stored length.
  fir.Header.DataLength -= 1;
  EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FIR_ENCRYPTED_LENGTH);
  fir.Header.DataLength += 1;
  // With the values restored the same block parses, so the refusals above did not alter it.
  EXPECT_EQ(FIRToRecord(&fir, out), VEXA_OK);
  EXPECT_EQ(FreeFIR(&fir), VEXA_OK);

  // AES cipher text that is not a whole number of blocks.
  for (const std::uint32_t format : {4u, 6u}) {
    ASSERT_EQ(RecordToStandardFIR(record, fir, format, true), VEXA_OK);
    fir.Header.DataLength -= 1;
    EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FAILED);
    // An empty cipher text is a multiple of the block size, yet it has no padding to read and must
    // be refused too.
    fir.Header.DataLength = 0;
    EXPECT_EQ(FIRToRecord(&fir, out), VEXA_ERROR_FAILED);
    EXPECT_EQ(FreeFIR(&fir), VEXA_OK);
  }

  EXPECT_EQ(FIRToRecord(nullptr, out), VEXA_ERROR_NULL_ARGUMENT);
  // 0 and 7 lie just outside the known formats 1 to 6.
  EXPECT_EQ(RecordToFIR(&record, &fir, 0, true), VEXA_ERROR_FIR_FORMAT);
  EXPECT_EQ(RecordToFIR(&record, &fir, 7, false), VEXA_ERROR_FIR_FORMAT);
  EXPECT_EQ(RecordToFIR(nullptr, &fir, 1, false), VEXA_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(RecordToFIR(&record, nullptr, 1, false), VEXA_ERROR_NULL_ARGUMENT);
}

// Plain blocks whose checksum is right but whose lengths and counts do not add up.
TEST(FIRCodec, MalformedBlocksWithGoodChecksumsAreRefused) {
  // Offsets in this block: finger count at 20, samples per finger at 22, the finger entry at 24,
  // the first template length at 32, the second at 40, the payload length at 48 and the checksum
  // at 55.
  const Bytes good = Serialize(test::OneFingerRecord(), 1, false);
  const size_t block = 24;  // start of the data block in the contiguous bytes
  struct Case {
    const char* name;
    size_t at;  // offset in the data block
    int width;  // bytes of the value written there
    std::uint32_t value;
    int resize;  // bytes added (or removed) before the checksum word
  } cases[] = {
      {"finger count one more", 20, 1, 2, 0},
      {"finger count 255", 20, 1, 255, 0},
      {"samples per finger one more", 22, 1, 3, 0},
      {"samples per finger 0 leaves bytes over", 22, 1, 0, 0},
      {"template length past the end", 32, 4, 0xFFFFFFF0u, 0},
      {"template length one more", 32, 4, 5, 0},
      {"template length one less", 32, 4, 3, 0},
      {"payload length one more", 48, 4, 4, 0},
      {"payload length huge", 48, 4, 0x7FFFFFFFu, 0},
      {"a byte too many", 0, 0, 0, 1},
      {"a byte too few", 0, 0, 0, -1},
      {"shorter than the fixed fields", 0, 0, 0, -28},
  };
  // With samples per finger 0, for example, no template is read: the 4 at offset 32 becomes the
  // payload length, the payload ends at 40, and 15 bytes remain before the checksum. With 3
  // samples, the payload is taken for a third template and no payload length is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(good.begin(), good.end() - 4);
    for (int i = 0; i < c.width; ++i) bytes[block + c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    if (c.resize > 0) bytes.insert(bytes.end(), static_cast<size_t>(c.resize), 0);
    if (c.resize < 0) bytes.resize(bytes.size() - static_cast<size_t>(-c.resize));
    // The announced length follows the resized block, so the refusal cannot come from a plain
    // mismatch with the bytes present. Cutting 28 bytes gives 59 - 28 = 31, one less than the 32
    // that a block without fingers, templates or payload takes.
    const auto dataLength = static_cast<std::uint32_t>(bytes.size() + 4 - block);
    StoreU32(bytes.data() + 8, dataLength);
    // These fields must equal the header stored in the bytes. A wrong checksum gives the same code
    // as a malformed block, so a mismatch here would hide what the test is after.
    ExtendedFIRHeader h{};
    h.HeaderLength = 20;
    h.DataLength = dataLength;
    h.Version = 1;
    h.Purpose = 3;
    h.Quality = 77;
    const std::uint32_t crc = dataLength >= 4 ? FIRChecksum(1, h, bytes.data() + block, bytes.size() - block) : 0;
    bytes.resize(bytes.size() + 4);
    StoreU32(bytes.data() + bytes.size() - 4, crc);
    FIRRecord out;
    EXPECT_EQ(Parse(bytes, out), VEXA_ERROR_FIR_CHECKSUM);
    EXPECT_TRUE(out == FIRRecord{});
  }
}

TEST(FIRCodec, HeaderLengthMustMatchTheForm) {
  for (const std::uint32_t format : {1u, 2u}) {
    Bytes bytes = Serialize(test::OneFingerRecord(), format, false);
    // The sixth entry works out to the length of the other form: 64 for format 1 and 20 for format
    // 2.
    for (const std::uint32_t length : {0u, 19u, 21u, 44u, 63u, 64u + 20u - HeaderBytes(format), 1000u}) {
      if (length == HeaderBytes(format)) continue;
      StoreU32(bytes.data() + 4, length);
      FIRRecord out;
      EXPECT_EQ(Parse(bytes, out), VEXA_ERROR_FIR_CHECKSUM) << format << " " << length;
    }
  }
}

TEST(FIRCodec, StripsTrailingBlocksExceptInFormatThree) {
  const FIRRecord record = test::ProcessedRecord();
  SerializedFIR whole, stripped;
  ASSERT_EQ(SerializeRecord(record, 3, false, whole), VEXA_OK);
  ASSERT_EQ(SerializeRecord(record, 1, false, stripped), VEXA_OK);
  EXPECT_EQ(whole.data.size(), record.header.DataLength);
  EXPECT_EQ(stripped.data.size(), Stripped(record).header.DataLength);
  EXPECT_LT(stripped.data.size(), whole.data.size());
  // TemplateBytes still shows the unstripped sum.
  EXPECT_EQ(LoadU32(stripped.data.data() + 16), record.SumTemplateBytes());

  FIRRecord raw = record;
  // The same templates marked as raw are written whole, even in a format that strips.
  raw.header.DataType = VEXA_FIR_DATA_RAW;
  SerializedFIR rawFir;
  ASSERT_EQ(SerializeRecord(raw, 1, false, rawFir), VEXA_OK);
  EXPECT_EQ(rawFir.data.size(), record.header.DataLength);
}

TEST(FIRCodec, WriterSizesTheBlockFromItsEntriesNotTheStoredLength) {
  FIRRecord record = test::OneFingerRecord();
  record.header.DataLength = 5;  // stale
  record.templateBytes = 0xFFFF;
  record.templates[1].resize(4000, 0x33);  // a large template, no fixed-size buffer
  SerializedFIR fir;
  ASSERT_EQ(SerializeRecord(record, 1, false, fir), VEXA_OK);
  // 24 fixed bytes, the finger entry, templates of 4 + 4 and 4 + 4000 bytes, the payload length, 3
  // payload bytes and the checksum: 4055, whatever the stale fields say.
  EXPECT_EQ(fir.header.DataLength, 24u + 8 + 8 + 4004 + 4 + 3 + 4);
  FIRRecord back;
  ASSERT_EQ(Parse(fir.Bytes(), back), VEXA_OK);
  EXPECT_EQ(back.templates, record.templates);

  // The counts still call for two templates, one finger with two samples, but only one is left.
  record.templates.pop_back();  // tables that disagree with the counts
  EXPECT_EQ(SerializeRecord(record, 1, false, fir), VEXA_ERROR_FAILED);
}

TEST(FIRCodec, ParsingLeavesTheCallersStructureUnchanged) {
  StandardFIR fir{};
  ASSERT_EQ(RecordToStandardFIR(test::OneFingerRecord(), fir, 5, true), VEXA_OK);
  const StandardFIR before = fir;
  // The structure holds just a pointer, so the block needs its own copy to show that decryption
  // does not happen in place.
  const Bytes data(fir.Data, fir.Data + fir.Header.DataLength);
  FIRRecord out;
  ASSERT_EQ(FIRToRecord(&fir, out), VEXA_OK);
  EXPECT_EQ(std::memcmp(&before, &fir, sizeof fir), 0);
  EXPECT_EQ(Bytes(fir.Data, fir.Data + fir.Header.DataLength), data);
  EXPECT_EQ(FreeFIR(&fir), VEXA_OK);
}

TEST(FIRCodec, FreeFIRReleasesByFormatAndZeroes) {
  StandardFIR standard{};
  ASSERT_EQ(RecordToStandardFIR(test::OneFingerRecord(), standard, 1, true), VEXA_OK);
  standard.Header.DataLength = 0;  // a zero length does not keep the block alive
  EXPECT_EQ(FreeFIR(&standard), VEXA_OK);
  EXPECT_EQ(standard.Format, 0u);
  EXPECT_EQ(standard.Data, nullptr);

  ExtendedFIR extended{};
  ASSERT_EQ(RecordToExtendedFIR(test::OneFingerRecord(), extended, 2, false), VEXA_OK);
  EXPECT_EQ(FreeFIR(&extended), VEXA_OK);
  EXPECT_EQ(extended.Data, nullptr);

  StandardFIR unknown{};
  unknown.Format = 9;
  unknown.Header.DataLength = 3;
  // An unknown format does not tell how the structure is laid out, so it is refused and left as it
  // was.
  EXPECT_EQ(FreeFIR(&unknown), VEXA_ERROR_FIR_FORMAT);
  EXPECT_EQ(unknown.Format, 9u);
  EXPECT_EQ(FreeFIR(nullptr), VEXA_OK);
}

TEST(FIRCodec, CopyAndClear) {
  const FIRRecord source = test::ProcessedRecord();
  FIRRecord copy = test::OneFingerRecord();
  ASSERT_EQ(CopyFIRRecord(&source, copy), VEXA_OK);
  EXPECT_TRUE(copy == source);
  // Changing the copy must not reach the source, which shows that the templates are not shared.
  copy.templates[0][0] ^= 1;
  EXPECT_NE(copy.templates[0], source.templates[0]);
  EXPECT_EQ(CopyFIRRecord(nullptr, copy), VEXA_ERROR_NULL_ARGUMENT);
  // A failed copy empties the destination instead of keeping its old content.
  EXPECT_TRUE(copy == FIRRecord{});

  FIRRecord r = test::OneFingerRecord();
  // The given total is used as it stands, not the templates in the record: 3 + 8 + 32 + 100 = 143,
  // where the real 16 bytes would give 59.
  UpdateFIRDataLength(r, 100);
  EXPECT_EQ(r.header.DataLength, 3u + 8 + 32 + 100);
  EXPECT_EQ(r.checksum, 0u);
  ClearFIRRecord(r);
  EXPECT_TRUE(r == FIRRecord{});
}

}  // namespace
}  // namespace vexa::fir
