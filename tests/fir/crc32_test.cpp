/*
 * Checks the table-driven CRC-32 against fixed answers, against itself when the input is split in
 * two, and against the shared reference vectors. The fixed answers need no data files, while the
 * vector test depends on the shared reference file.
 */
#include "fir/crc32.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "support/shared_data.h"

namespace vexa::fir {
namespace {

TEST(Crc32, KnownAnswers) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  const std::uint8_t zeros[16] = {};
  EXPECT_EQ(Crc32(zeros, sizeof zeros), 0xECBB4B55u);
  EXPECT_EQ(Crc32Table()[1], 0x77073096u);
  EXPECT_EQ(Crc32Table()[255], 0x2D02EF8Du);
}

TEST(Crc32, ExtendingEqualsOnePass) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // The text has 43 bytes, so splits run 0, 7, up to 42: from an empty first part, whose checksum
  // 0 is the starting value, to a single byte left over.
  for (size_t split = 0; split <= text.size(); split += 7)
    EXPECT_EQ(Crc32Extend(Crc32(bytes, split), bytes + split, text.size() - split), Crc32(bytes, text.size()));
}

TEST(Crc32, ReferenceVectors) {
  VEXA_REQUIRE_SHARED("reference/vectors/crc32.json");
  const auto vectors =
      test::Json::ParseFile(test::SharedPath("reference/vectors/crc32.json").string())["vectors"].items();
  int checked = 0;
  for (const auto& v : vectors) {
    SCOPED_TRACE(v["id"].str());
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    if (in.Has("index")) {
      EXPECT_EQ(Crc32Table()[static_cast<size_t>(in["index"].integer())], expected["entry_u32"].integer());
    } else {
      const auto bytes = test::HexBytes(in.Has("bytes") ? in["bytes"].str() : in["checksummed_bytes"].str());
      EXPECT_EQ(Crc32(bytes.data(), bytes.size()), expected["crc_u32"].integer());
    }
    ++checked;
  }
  // A short or emptied vector list must not pass unnoticed.
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace vexa::fir
