#include "fir/text_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "fir_test_records.h"
#include "support/json.h"
#include "support/shared_data.h"

namespace vexa::fir {
namespace {

using test::Bytes;
using test::FromHex;

TEST(TextCodec, EncodesGroupsWithoutPadding) {
  CTextBaseEnDe codec;
  const std::string abc = "abc";
  EXPECT_EQ(codec.Encode(reinterpret_cast<const std::uint8_t*>(abc.data()), 3), "YWJj");
  const std::uint8_t two[] = {0xfb, 0xef};
  EXPECT_EQ(codec.Encode(two, 2), "**8");
  EXPECT_EQ(codec.Encode(two, 1), "*w");
  EXPECT_EQ(codec.Encode(nullptr, 0), "");
}

TEST(TextCodec, MatchesTheReferenceVectors) {
  VEXA_REQUIRE_SHARED("reference/vectors/text_form.json");
  int encoded = 0, decoded = 0;
  const auto json = vexa::test::Json::ParseFile(vexa::test::SharedPath("reference/vectors/text_form.json").string());
  for (const auto& v : json["vectors"].items()) {
    SCOPED_TRACE(v["id"].str());
    CTextBaseEnDe codec;
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    if (in.Has("bytes")) {
      const Bytes bytes = FromHex(in["bytes"].str());
      const std::string& text = codec.Encode(bytes.data(), bytes.size());
      EXPECT_EQ(text, expected["text"].str());
      // The vectors' textLength is one more than the number of characters.
      EXPECT_EQ(text.size() + 1, static_cast<size_t>(expected["textLength"].integer()));
      EXPECT_EQ(codec.Decode(text.c_str(), text.size()), bytes);
      ++encoded;
    } else {
      const Bytes text = FromHex(in["text_hex"].str());
      const auto length = static_cast<size_t>(in["length"].integer());
      const auto& bytes = codec.Decode(reinterpret_cast<const char*>(text.data()), length);
      EXPECT_EQ(test::ToHex(bytes), expected["bytes"].str());
      EXPECT_EQ(bytes.size(), static_cast<size_t>(expected["byteCount"].integer()));
      ++decoded;
    }
  }
  // Keeps a vector file that is empty or has lost entries from passing unnoticed.
  EXPECT_GT(encoded, 10);
  EXPECT_GT(decoded, 20);
}

TEST(TextCodec, AlphabetValues) {
  for (int i = 0; i < 64; ++i) EXPECT_EQ(TextCharacterValue(kTextAlphabet[i]), i);
  EXPECT_EQ(TextCharacterValue('='), 64);
  for (const char c : {'+', '-', '_', ' ', '\0', '\r'}) EXPECT_EQ(TextCharacterValue(c), 255) << int{c};
}

TEST(TextCodec, EncodeDecodeRoundTripsEveryLength) {
  CTextBaseEnDe codec;
  Bytes bytes;
  for (int n = 0; n < 200; ++n) {
    const std::string text = codec.Encode(bytes.data(), bytes.size());
    EXPECT_EQ(text.size(), (bytes.size() * 4 + 2) / 3);
    // Line breaks anywhere change nothing.
    std::string broken;
    for (size_t i = 0; i < text.size(); ++i) broken += (i % 5 == 4 ? std::string("\r\n") : "") + text[i];
    EXPECT_EQ(codec.Decode(broken.c_str(), broken.size()), bytes);
    bytes.push_back(static_cast<std::uint8_t>(n * 37 + 11));
  }
}

}  // namespace
}  // namespace vexa::fir
