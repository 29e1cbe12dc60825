// Pins every constant table of the ciphers: structural checks from their definitions
// plus a CRC-32 of the whole table, so that no entry can change unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fir/crc32.h"
#include "fir/crypto/aes.h"
#include "fir/crypto/des.h"
#include "fir/crypto/seed.h"

namespace vexa::crypto {
namespace {

std::uint32_t CrcOf(const void* data, size_t bytes) {
  return fir::Crc32(static_cast<const std::uint8_t*>(data), bytes);
}

// CRC-32 of 32-bit words serialised little-endian, the same on every host.
std::uint32_t CrcOfWords(const std::uint32_t* words, size_t count) {
  std::vector<std::uint8_t> bytes;
  for (size_t i = 0; i < count; ++i)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(words[i] >> (8 * b)));
  return fir::Crc32(bytes.data(), bytes.size());
}

bool IsPermutation(const std::uint8_t* values, size_t count, unsigned first) {
  std::set<unsigned> seen(values, values + count);
  return seen.size() == count && *seen.begin() == first && *seen.rbegin() == first + count - 1;
}

TEST(CipherTables, AesSboxes) {
  const std::uint8_t* s = AesSbox();
  const std::uint8_t* inverse = AesInverseSbox();
  EXPECT_EQ(s[0x00], 0x63);
  EXPECT_EQ(s[0x53], 0xED);  // the worked example of FIPS-197
  EXPECT_EQ(s[0xFF], 0x16);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(inverse[s[x]], x);
  EXPECT_EQ(CrcOf(s, 256), 0x206EE743u);
  EXPECT_EQ(CrcOf(inverse, 256), 0x50CD7DFDu);
}

TEST(CipherTables, DesTables) {
  const DesTables t = DesStandardTables();
  EXPECT_TRUE(IsPermutation(t.initialPermutation, 64, 1));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(t.finalPermutation[t.initialPermutation[i] - 1], i + 1);
  EXPECT_TRUE(IsPermutation(t.permutation, 32, 1));
  for (int box = 0; box < 8; ++box)
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(IsPermutation(t.sboxes + 64 * box + 16 * row, 16, 0)) << box << row;
  int rotations = 0;
  for (int i = 0; i < 16; ++i) rotations += t.rotations[i];
  EXPECT_EQ(rotations, 28);  // the halves come back to where they started
  const struct {
    const char* name;
    const std::uint8_t* table;
    size_t size;
    std::uint32_t crc;
  } pins[] = {
      {"IP", t.initialPermutation, 64, 0x1051D340u}, {"FP", t.finalPermutation, 64, 0x0124172Cu},
      {"E", t.expansion, 48, 0x5502518Bu},           {"P", t.permutation, 32, 0xFB54FEC5u},
      {"PC-1", t.permutedChoice1, 56, 0xB8563955u},  {"PC-2", t.permutedChoice2, 48, 0x1F67B816u},
      {"S-boxes", t.sboxes, 512, 0xA39C63FBu},       {"rotations", t.rotations, 16, 0x64CF0202u},
  };
  for (const auto& pin : pins) EXPECT_EQ(CrcOf(pin.table, pin.size), pin.crc) << pin.name;
}

TEST(CipherTables, SeedTables) {
  const std::uint8_t* s1 = SeedSbox(1);
  const std::uint8_t* s2 = SeedSbox(2);
  EXPECT_EQ(s1[0], 0xA9);
  EXPECT_EQ(s2[0], 0x38);
  EXPECT_TRUE(IsPermutation(s1, 256, 0));
  EXPECT_TRUE(IsPermutation(s2, 256, 0));
  EXPECT_EQ(SeedSsTable(0)[0], 0x2989A1A8u);
  EXPECT_EQ(SeedSsTable(0)[1], 0x05858184u);
  EXPECT_EQ(SeedKeyConstants()[0], 0x9E3779B9u);
  EXPECT_EQ(SeedKeyConstants()[15], 0xBCDCCF1Bu);
  EXPECT_EQ(CrcOf(s1, 256), 0xA26C0C6Du);
  EXPECT_EQ(CrcOf(s2, 256), 0x2A33CD9Du);
  const std::uint32_t ss[4] = {0xF43E7266u, 0x178E53F7u, 0x20278614u, 0x3D136AB1u};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CrcOfWords(SeedSsTable(i), 256), ss[i]) << "SS" << i;
  EXPECT_EQ(CrcOfWords(SeedKeyConstants(), 16), 0xBC34AB12u);
}

}  // namespace
}  // namespace vexa::crypto
