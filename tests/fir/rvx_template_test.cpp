#include "fir/rvx_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"
#include "fir/rvx_keys.h"
#include "rvx_test_templates.h"
#include "support/temp_dir.h"
#include "vexa/conversion.h"

namespace vexa::fir {
namespace {

using test::Bytes;
using test::FinishedTemplate;
using test::MinutiaePositions;

const RvxKeys& Keys() { return DefaultRvxKeys(); }

std::uint32_t Convert(std::uint32_t from, const Bytes& in, std::uint32_t to, Bytes* out, const RvxKeys& keys = Keys()) {
  return ConvertRvxTemplate(from, in.data(), static_cast<std::uint32_t>(in.size()), to, out, 3, keys);
}

// What a caller hands back of an encoded template: the bytes after the lead of type 7.
Bytes DecodableBytes(std::uint32_t type, const Bytes& encoded) {
  if (type == VEXA_RVX_AES_404) return Bytes(encoded.begin() + kRvxAes404Lead, encoded.end());
  return encoded;
}

std::string Hex(const std::uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

TEST(RvxTemplate, EveryTypeRoundTripsThroughTheOwnForm) {
  struct Case {
    std::uint32_t type;
    size_t encodedSize;  // 0: the size of the record
    bool whole;          // the template comes back byte for byte; else its minutiae do
  };
  const Case cases[] = {{0, 400, true},  {1, 400, true},  {2, 400, true},  {3, 400, true},
                        {4, 400, true},  {5, 400, true},  {6, 400, true},  {7, 404, true},
                        {8, 400, true},  {9, 200, false}, {10, 400, true}, {19, 160, true},
                        {26, 272, true}, {34, 400, true}, {35, 0, false},  {36, 0, false}};
  const Bytes original = FinishedTemplate(11, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    Bytes encoded, back;
    ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, c.type, &encoded), kRvxConverted);
    if (c.encodedSize != 0) {
      EXPECT_EQ(encoded.size(), c.encodedSize);
    }
    if (c.type != VEXA_RVX_PLAIN && c.type != VEXA_RVX_NATIVE && c.type < VEXA_RVX_ANSI) {
      EXPECT_NE(std::memcmp(encoded.data(), original.data(), 32), 0) << "not enciphered";
    }
    ASSERT_EQ(Convert(c.type, DecodableBytes(c.type, encoded), VEXA_RVX_NATIVE, &back), kRvxConverted);
    if (c.whole) {
      ASSERT_LE(back.size(), original.size());
      for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], original[i]) << "byte " << i;
    }
    EXPECT_EQ(MinutiaePositions(back), MinutiaePositions(original));
    if (!c.whole && c.type != VEXA_RVX_COMPACT) {
      // The records keep the header and the summary block; the minutiae may come back
      // in another order.
      EXPECT_EQ(Bytes(back.begin(), back.begin() + 32), Bytes(original.begin(), original.begin() + 32));
      EXPECT_EQ(back.size(), 32u + 4 * 30 + 48);
    }
  }
}

TEST(RvxTemplate, FixedFormsCarryTheirLeadsAndFittedFormsKeepWhatFits) {
  const Bytes original = FinishedTemplate(5, 30);
  Bytes encoded, back;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, VEXA_RVX_AES_404, &encoded), kRvxConverted);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 4), (Bytes{0, 0, 0, 3}));

  // The compact form keeps its last 8 bytes plain.
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, VEXA_RVX_COMPACT, &encoded), kRvxConverted);
  EXPECT_EQ(Bytes(encoded.begin() + 192, encoded.end()), Bytes(8, 0)) << "30 minutiae end at byte 92";

  // Type 17 holds 128 bytes: 24 of the 30 minutiae, all of them from the original.
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, 17, &encoded), kRvxConverted);
  ASSERT_EQ(encoded.size(), 128u);
  ASSERT_EQ(Convert(17, encoded, VEXA_RVX_NATIVE, &back), kRvxConverted);
  const auto kept = MinutiaePositions(back);
  const auto all = MinutiaePositions(original);
  EXPECT_EQ(kept.size(), 24u);
  EXPECT_TRUE(std::includes(all.begin(), all.end(), kept.begin(), kept.end()));

  // A template with a trailing block loses it: type 3 keeps the summary block, type 4 is
  // the header and minutiae rounded up to 8 bytes. Without one, 400 bytes are taken.
  Bytes trailing = FinishedTemplate(6, 31);
  trailing[algorithm::kOffsetFlags] |= algorithm::kFlagTrailingBlock;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, trailing, VEXA_RVX_PLAIN, &encoded), kRvxConverted);
  EXPECT_EQ(encoded.size(), 32u + 4 * 31 + 48);
  EXPECT_EQ(encoded[algorithm::kOffsetFlags] & algorithm::kFlagTrailingBlock, 0);
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, trailing, VEXA_RVX_DES_EXACT, &encoded), kRvxConverted);
  EXPECT_EQ(encoded.size(), 160u);
  ASSERT_EQ(Convert(VEXA_RVX_DES_EXACT, encoded, VEXA_RVX_NATIVE, &back), kRvxConverted);
  EXPECT_EQ(back.size(), 160u);
  EXPECT_EQ(MinutiaePositions(back), MinutiaePositions(trailing));
  ASSERT_EQ(Convert(VEXA_RVX_PLAIN, Bytes(original.begin(), original.begin() + 200), VEXA_RVX_DES_EXACT, &encoded),
            kRvxConverted);
  EXPECT_EQ(encoded.size(), 400u);
}

TEST(RvxTemplate, LongTemplatesAreFittedToFixedForms) {
  // A 600-byte template of 100 minutiae: finalising keeps 80, and a 400-byte form holds
  // them all.
  Bytes big(600, 0);
  const Bytes base = FinishedTemplate(9, 80);
  std::memcpy(big.data(), base.data(), base.size());
  Bytes encoded, back;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, big, VEXA_RVX_DES, &encoded), kRvxConverted);
  EXPECT_EQ(encoded.size(), 400u);
  ASSERT_EQ(Convert(VEXA_RVX_DES, encoded, VEXA_RVX_NATIVE, &back), kRvxConverted);
  EXPECT_EQ(MinutiaePositions(back), MinutiaePositions(base));
  // The own form keeps the given length.
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, big, VEXA_RVX_NATIVE, &back), kRvxConverted);
  EXPECT_EQ(back.size(), 600u);
}

// The first bytes each keyed form gives for one fixed template under the built-in keys.
// Templates written by one build must be readable by every other: these never change.
// The DES and AES values agree with a standard tool enciphering the template's first
// bytes (all zero but the count 12 and half width 128) under the same keys.
TEST(RvxTemplate, BuiltInKeysAreFrozen) {
  const Bytes original = FinishedTemplate(1, 12);
  struct Golden {
    std::uint32_t type;
    size_t offset;
    const char* hex;
  };
  const Golden golden[] = {
      {VEXA_RVX_DES, 0, "03ba88fa26eb2898d8e1ef1e70b58c21"},
      {VEXA_RVX_SEED, 0, "63d1cda6fe6225af11e3c47ffaf7a875"},
      {VEXA_RVX_AES_404, 4, "2ba5401f20beb97bc453dd45bbd204d9"},
      {VEXA_RVX_COMPACT, 0, "d94433b382ee845bf2f40c24e9a03713"},
      {17, 0, "0f9728d02ce985b6613e4c92ce88fba3"},
  };
  for (const Golden& g : golden) {
    Bytes encoded;
    ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, g.type, &encoded), kRvxConverted);
    EXPECT_EQ(Hex(encoded.data() + g.offset, 16), g.hex) << "type " << g.type;
  }
}

TEST(RvxTemplate, SettingsReplaceKeysAndInvalidSettingsAreIgnored) {
  vexa::test::TempDir dir;
  const auto file = dir.path() / "VexaBSP.ini";
  {
    std::ofstream(file) << "[Keys]\nRvxDesKey = 0011223344556677\nRvxSeedKey = 00112233\n"
                           "RvxAes404Key=3031323334353637383930313233343z\n";
  }
  const RvxKeys keys = ReadRvxKeys(file);
  EXPECT_EQ(Hex(keys.des.data(), 8), "0011223344556677");
  EXPECT_EQ(keys.seed, DefaultRvxKeys().seed) << "too short";
  EXPECT_EQ(keys.aes404, DefaultRvxKeys().aes404) << "not hex";
  EXPECT_EQ(keys.compact, DefaultRvxKeys().compact);
  const RvxKeys none = ReadRvxKeys(dir.path() / "missing.ini");
  EXPECT_EQ(none.des, DefaultRvxKeys().des);

  // A template enciphered with one key reads back as another template with the other.
  const Bytes original = FinishedTemplate(4, 20);
  Bytes encoded, back;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, original, VEXA_RVX_DES, &encoded, keys), kRvxConverted);
  ASSERT_EQ(Convert(VEXA_RVX_DES, encoded, VEXA_RVX_NATIVE, &back, keys), kRvxConverted);
  EXPECT_EQ(MinutiaePositions(back), MinutiaePositions(original));
  Bytes other;
  Convert(VEXA_RVX_DES, encoded, VEXA_RVX_NATIVE, &other);
  EXPECT_NE(MinutiaePositions(other), MinutiaePositions(original));
}

TEST(RvxTemplate, MalformedInputsAreRefused) {
  const Bytes t = FinishedTemplate(2, 20);
  Bytes des;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, t, VEXA_RVX_DES, &des), kRvxConverted);
  Bytes ansi;
  ASSERT_EQ(Convert(VEXA_RVX_NATIVE, t, VEXA_RVX_ANSI, &ansi), kRvxConverted);
  Bytes ansiAt12(ansi.size() + 64, 0);
  ASSERT_EQ(algorithm::TemplateToAnsi(0, 12, 0, 300, 256, t.data(), t.size(), ansiAt12.data(), ansiAt12.size()), 0);
  const Bytes brokenAnsi(ansi.begin(), ansi.begin() + 30);

  struct Case {
    const char* what;
    std::uint32_t from;
    Bytes bytes;
    std::uint32_t to;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"length above 1056", VEXA_RVX_NATIVE, Bytes(1057, 0), VEXA_RVX_NATIVE, kRvxBadArguments},
      {"length 0", VEXA_RVX_NATIVE, Bytes{}, VEXA_RVX_NATIVE, kRvxBadArguments},
      {"type 17 of 112 bytes", 17, Bytes(112, 1), VEXA_RVX_NATIVE, kRvxBadArguments},
      {"type 17 of 144 bytes", 17, Bytes(144, 1), VEXA_RVX_NATIVE, kRvxBadArguments},
      {"DES not in whole blocks", VEXA_RVX_DES, Bytes(des.begin(), des.begin() + 397), VEXA_RVX_NATIVE,
       kRvxDecodingFailed},
      {"SEED not in whole blocks", VEXA_RVX_SEED, Bytes(392, 5), VEXA_RVX_NATIVE, kRvxDecodingFailed},
      {"type 7 with its lead", VEXA_RVX_AES_404, Bytes(404, 5), VEXA_RVX_NATIVE, kRvxDecodingFailed},
      {"compact form too short", VEXA_RVX_COMPACT, Bytes(199, 5), VEXA_RVX_NATIVE, kRvxDecodingFailed},
      {"ANSI record cut short", VEXA_RVX_ANSI, brokenAnsi, VEXA_RVX_NATIVE,
       static_cast<std::uint32_t>(algorithm::kRecordMalformed)},
      {"ANSI record without a finger 0 to 10", VEXA_RVX_ANSI, ansiAt12, VEXA_RVX_NATIVE, kRvxUnsupportedType},
      {"ISO bytes read as ANSI", VEXA_RVX_ANSI, Bytes(64, 0x46), VEXA_RVX_NATIVE,
       static_cast<std::uint32_t>(algorithm::kRecordMalformed)},
      {"source type 11", 11, t, VEXA_RVX_NATIVE, kRvxUnsupportedType},
      {"source type 16", 16, t, VEXA_RVX_NATIVE, kRvxUnsupportedType},
      {"source type 37", 37, t, VEXA_RVX_NATIVE, kRvxUnsupportedType},
      {"target type 12", VEXA_RVX_NATIVE, t, 12, kRvxUnsupportedType},
      {"compact form of a template out of its range", VEXA_RVX_NATIVE, FinishedTemplate(3, 20, 150), VEXA_RVX_COMPACT,
       kRvxDecodingFailed},
  };
  for (const Case& c : cases) {
    Bytes out{1, 2, 3};
    EXPECT_EQ(Convert(c.from, c.bytes, c.to, &out), c.expected) << c.what;
    EXPECT_TRUE(out.empty() || c.expected == kRvxBadArguments) << c.what;
  }
  Bytes out;
  EXPECT_EQ(ConvertRvxTemplate(VEXA_RVX_NATIVE, nullptr, 400, VEXA_RVX_NATIVE, &out, 0), kRvxBadArguments);
  EXPECT_EQ(ConvertRvxTemplate(VEXA_RVX_NATIVE, t.data(), 400, VEXA_RVX_NATIVE, nullptr, 0), kRvxBadArguments);
}

}  // namespace
}  // namespace vexa::fir
