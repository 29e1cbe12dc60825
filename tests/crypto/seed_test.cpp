#include "fir/crypto/seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crypto/cipher_vectors.h"
#include "crypto/openssl_oracle.h"
#include "crypto/seed_second_implementation.h"

namespace vexa::crypto {
namespace {

using test::Bytes;
using test::HexBytes;

// The flavor goes into the key schedule as well as the rounds, so both calls must get the same
// one. Key and plain text have to hold at least 16 bytes, since only their pointers are passed on.
Bytes EncryptWith(const SeedFlavor& flavor, const Bytes& key, const Bytes& plain) {
  Bytes out(16);
  SeedEncryptBytes(flavor, SeedScheduleKey(flavor, key.data()), plain.data(), out.data());
  return out;
}

Bytes DecryptWith(const SeedFlavor& flavor, const Bytes& key, const Bytes& cipher) {
  Bytes out(16);
  SeedDecryptBytes(flavor, SeedScheduleKey(flavor, key.data()), cipher.data(), out.data());
  return out;
}

template <size_t N>
std::array<std::uint8_t, N> ToArray(const Bytes& bytes) {
  std::array<std::uint8_t, N> a{};
  std::copy_n(bytes.begin(), N, a.begin());
  return a;
}

Bytes FromArray(const std::array<std::uint8_t, 16>& a) { return Bytes(a.begin(), a.end()); }

// ---- The core with every change switched off is SEED ----

TEST(SeedCore, StandardFlavorReproducesTheRfc4269Vectors) {
  const struct {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f", "5ebac6e0054e166819aff1cc6d346cdb"},
      {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000", "c11f22f20140505084483597e4370f43"},
      {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d", "ee54d13ebcae706d226bc3142cd40d4a"},
      {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7", "9b9b7bfcd1813cb95d0b3618f40f5122"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Encryption and decryption each start from the published text, so a fault in one direction
    // cannot be hidden by the other.
    EXPECT_EQ(test::Hex(EncryptWith(kStandardSeed, HexBytes(c.key), HexBytes(c.plain))), c.cipher);
    EXPECT_EQ(test::Hex(DecryptWith(kStandardSeed, HexBytes(c.key), HexBytes(c.cipher))), c.plain);
  }
}

TEST(SeedCore, StandardFlavorMatchesOpenSslSeedEcb) {
  VEXA_REQUIRE_OPENSSL_CIPHER("SEED-ECB");
  std::mt19937 random(4269);
  for (int trial = 0; trial < 200; ++trial) {
    const Bytes key = test::RandomBytes(random, 16);
    const Bytes plain = test::RandomBytes(random, 16);
    // SEED-ECB takes no IV, and padding is off so that one block in gives one block out instead of
    // two.
    const auto expected = test::OpenSslCrypt("SEED-ECB", true, key, {}, plain, false);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(EncryptWith(kStandardSeed, key, plain), *expected);
    EXPECT_EQ(DecryptWith(kStandardSeed, key, *expected), plain);
  }
}

// The first two changes amount to reversing the block bytes and byte-swapping each key
// word around standard SEED, which ties the variant's word handling to OpenSSL.
TEST(SeedCore, WordOrderChangesEqualByteReversalAroundOpenSsl) {
  VEXA_REQUIRE_OPENSSL_CIPHER("SEED-ECB");
  // Only the first two flags are set, so the key constants, rounds and G stay those of standard
  // SEED as far as this test is concerned.
  const SeedFlavor wordOrderOnly{true, true, false, false};
  std::mt19937 random(17);
  for (int trial = 0; trial < 50; ++trial) {
    const Bytes key = test::RandomBytes(random, 16);
    const Bytes plain = test::RandomBytes(random, 16);
    Bytes swappedKey = key;
    // Turns each key word around on its own: bytes 0 1 2 3 become 3 2 1 0, while the order of the
    // four words stays.
    for (size_t w = 0; w < 16; w += 4) std::reverse(swappedKey.begin() + w, swappedKey.begin() + w + 4);
    // A little-endian word at bytes 12-15 equals the big-endian word at the start of the reversed
    // block. The cipher text has to be reversed in the same way before the comparison.
    const Bytes reversedPlain(plain.rbegin(), plain.rend());
    const auto standard = test::OpenSslCrypt("SEED-ECB", true, swappedKey, {}, reversedPlain, false);
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(EncryptWith(wordOrderOnly, key, plain), Bytes(standard->rbegin(), standard->rend()));
  }
}

// Each change alone, against the independent derivation (locates a wrong change).
TEST(SeedCore, EachChangeAloneMatchesTheReference) {
  VEXA_REQUIRE_VECTORS("seed_variant.json");
  int checked = 0;
  for (const auto& v : test::ReferenceVectors("seed_variant.json")) {
    const std::string id = v["id"].str();
    if (id.rfind("seed-diagnostic-only-diff", 0) != 0) continue;
    SCOPED_TRACE(id);
    // The id prefix tested above has 25 characters, so index 25 is the digit that follows it. An
    // id that goes on with 3 sets the third flag alone.
    const int change = id[25] - '0';
    const SeedFlavor flavor{change == 1, change == 2, change == 3, change == 4};
    const Bytes key = HexBytes(v["input"]["key"].str());
    EXPECT_EQ(test::Hex(EncryptWith(flavor, key, HexBytes(v["input"]["plaintext"].str()))),
              v["expected"]["ciphertext"].str());
    ++checked;
  }
  // An exact count, so a renamed id that the filter skips fails the test instead of going
  // unnoticed. Adding such vectors means raising the number.
  EXPECT_EQ(checked, 8);
}

// ---- The variant ----

TEST(SeedVariant, ReferenceBlocksKeysGAndPlainLengths) {
  VEXA_REQUIRE_VECTORS("seed_variant.json");
  int checked = 0;
  for (const auto& v : test::ReferenceVectors("seed_variant.json")) {
    const std::string id = v["id"].str();
    SCOPED_TRACE(id);
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    if (id.rfind("seed-G-", 0) == 0) {
      const std::uint32_t x = static_cast<std::uint32_t>(std::stoul(in["x"].str(), nullptr, 16));
      EXPECT_EQ(SeedG(x), std::stoul(expected["g"].str(), nullptr, 16));
    } else if (id.rfind("seed-variant-roundkeys-", 0) == 0) {
      std::uint32_t keys[32];
      SeedKeySchedule(keys, HexBytes(in["key"].str()).data());
      for (size_t i = 0; i < 32; ++i) EXPECT_EQ(keys[i], std::stoul(expected["round_keys"][i].str(), nullptr, 16)) << i;
    } else if (id.rfind("seed-variant-block-", 0) == 0) {
      const Bytes key = HexBytes(in["key"].str());
      Bytes block = HexBytes(in["plaintext"].str());
      SeedCryptBlock(block.data(), key.data(), kSeedEncrypt);
      EXPECT_EQ(test::Hex(block), expected["ciphertext"].str());
      SeedCryptBlock(block.data(), key.data(), 0);
      EXPECT_EQ(test::Hex(block), in["plaintext"].str());
    } else if (id.rfind("seed-cbc-plain-length-", 0) == 0) {
      const Bytes bytes = HexBytes(in["bytes"].str());
      EXPECT_EQ(SeedCbcPlainLength(bytes.data(), bytes.size()),
                static_cast<std::uint32_t>(expected["returns"].integer()));
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 5 + 4 + 10 + 9);
}

TEST(SeedVariant, WordInterfaceTakesBytesZeroToThreeAsTheFirstLittleEndianWord) {
  std::mt19937 random(5);
  const Bytes key = test::RandomBytes(random, 16);
  const Bytes plain = test::RandomBytes(random, 16);
  std::uint32_t roundKeys[32];
  SeedKeySchedule(roundKeys, key.data());
  std::uint32_t words[4];
  for (int i = 0; i < 4; ++i)
    words[i] = plain[4 * i] | plain[4 * i + 1] << 8 | plain[4 * i + 2] << 16 |
               static_cast<std::uint32_t>(plain[4 * i + 3]) << 24;
  SeedEncryptBlock(words, roundKeys);
  Bytes viaWords(16);
  for (int i = 0; i < 16; ++i) viaWords[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
  Bytes viaBytes = plain;
  SeedCryptBlock(viaBytes.data(), key.data(), kSeedEncrypt);
  EXPECT_EQ(viaWords, viaBytes);
  SeedDecryptBlock(words, roundKeys);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4))), plain[i]);
}

TEST(SeedVariant, AgreesWithTheSecondImplementation) {
  std::mt19937 random(2026);
  for (int trial = 0; trial < 200; ++trial) {
    const Bytes key = test::RandomBytes(random, 16);
    const Bytes plain = test::RandomBytes(random, 16);
    const auto k = ToArray<16>(key);
    const Bytes expected = FromArray(test::second_seed::Encrypt(k, ToArray<16>(plain)));
    Bytes block = plain;
    SeedCryptBlock(block.data(), key.data(), kSeedEncrypt);
    ASSERT_EQ(block, expected) << "key " << test::Hex(key) << " plain " << test::Hex(plain);
    SeedCryptBlock(block.data(), key.data(), 0);
    EXPECT_EQ(block, plain);
    if (trial < 20) {
      std::uint32_t keys[32];
      SeedKeySchedule(keys, key.data());
      const auto second = test::second_seed::RoundKeys(k);
      EXPECT_TRUE(std::equal(second.begin(), second.end(), keys));
    }
  }
  for (const size_t length : {0u, 1u, 16u, 31u, 250u}) {
    const Bytes key = test::RandomBytes(random, 16);
    const Bytes iv = test::RandomBytes(random, 16);
    const Bytes plain = test::RandomBytes(random, length);
    Bytes cbc(4 + (length + 15) / 16 * 16), ecb(cbc.size());
    ASSERT_EQ(
        SeedCbcEncrypt(cbc.data(), cbc.size(), plain.data(), static_cast<std::int32_t>(length), key.data(), iv.data()),
        static_cast<std::int32_t>(cbc.size()));
    ASSERT_EQ(SeedEncryptBuffer(ecb.data(), ecb.size(), plain.data(), static_cast<std::int32_t>(length), key.data()),
              static_cast<std::int32_t>(ecb.size()));
    EXPECT_EQ(cbc, test::second_seed::CbcEncrypt(ToArray<16>(key), ToArray<16>(iv), plain));
    EXPECT_EQ(ecb, test::second_seed::EcbEncrypt(ToArray<16>(key), plain));
  }
}

// Frozen outputs of this library, also made by the second implementation: a change in
// any of them breaks every stored record of formats 1 to 3 and of template types 2 and 8.
TEST(SeedVariant, GoldenVectors) {
  const Bytes key = test::PatternBytes(16);
  const Bytes iv(16, 0x5A);
  const Bytes plain = test::PatternBytes(37);
  Bytes cbc(52), ecb(52);
  ASSERT_EQ(SeedCbcEncrypt(cbc.data(), cbc.size(), plain.data(), 37, key.data(), iv.data()), 52);
  ASSERT_EQ(SeedEncryptBuffer(ecb.data(), ecb.size(), plain.data(), 37, key.data()), 52);
  EXPECT_EQ(test::Hex(cbc),
            "250000006d60c7a1eef68abcc31752b1c9078361c266e5c5e6507903fb8e9fd29023f55a60dae56297f63d90f69b533e5239aca3");
  EXPECT_EQ(test::Hex(ecb),
            "25000000863cc274f7d2db6abb2efbc45fe605658853f8a71124dbdca5fd27e96688be26eb824e8cb4fba2c7f777b1f8cf4edcfe");
  Bytes block(16, 0xFF);
  SeedCryptBlock(block.data(), Bytes(16, 0).data(), kSeedEncrypt);
  EXPECT_EQ(test::Hex(block), "a3f712c47df513f9e17bbf72b654a8ac");
  EXPECT_EQ(cbc, test::second_seed::CbcEncrypt(ToArray<16>(key), ToArray<16>(iv), plain));
  EXPECT_EQ(ecb, test::second_seed::EcbEncrypt(ToArray<16>(key), plain));
  EXPECT_EQ(block, FromArray(test::second_seed::Encrypt({}, ToArray<16>(Bytes(16, 0xFF)))));
}

// ---- Buffer forms ----

TEST(SeedBuffers, ReferenceBufferForms) {
  VEXA_REQUIRE_VECTORS("seed_variant.json");
  int checked = 0;
  for (const auto& v : test::ReferenceVectors("seed_variant.json")) {
    const std::string id = v["id"].str();
    const std::string function = v["function"].str();
    SCOPED_TRACE(id);
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    const bool cbc = function.find("SeedCbc") == 0;
    if (function.find("Buffer") == std::string::npos && function.find("SeedCbcEncrypt") == std::string::npos &&
        function.find("SeedCbcDecrypt") == std::string::npos)
      continue;
    const Bytes key = HexBytes(in["key"].str());
    const Bytes iv = cbc ? HexBytes(in["iv"].str()) : Bytes{};
    Bytes cipher;
    std::string wanted;
    std::int64_t wantedReturn;
    if (in.Has("plaintext")) {
      const Bytes plain = HexBytes(in["plaintext"].str());
      const std::int32_t length = static_cast<std::int32_t>(plain.size());
      cipher.resize(static_cast<size_t>(*SeedBufferLength(length)));
      const std::int32_t returned =
          cbc ? SeedCbcEncrypt(cipher.data(), cipher.size(), plain.data(), length, key.data(), iv.data())
              : SeedEncryptBuffer(cipher.data(), cipher.size(), plain.data(), length, key.data());
      EXPECT_EQ(returned, expected["returns"].integer());
      EXPECT_EQ(test::Hex(cipher), expected["ciphertext"].str());
      wanted = expected["decrypt_written"].str();
      wantedReturn = expected["decrypt_returns"].integer();
    } else {
      cipher = HexBytes(in["ciphertext"].str());
      wanted = expected["written"].str();
      wantedReturn = expected["returns"].integer();
    }
    Bytes out(wanted.size() / 2);
    const std::int32_t cipherLength = static_cast<std::int32_t>(cipher.size());
    const std::int32_t returned =
        cbc ? SeedCbcDecrypt(out.data(), out.size(), cipher.data(), cipherLength, key.data(), iv.data())
            : SeedDecryptBuffer(out.data(), out.size(), cipher.data(), cipherLength, key.data());
    EXPECT_EQ(returned, wantedReturn);
    EXPECT_EQ(test::Hex(out), wanted);
    ++checked;
  }
  EXPECT_EQ(checked, 9 + 9 + 1 + 1 + 2);
}

// Reads four little-endian bytes and ignores what follows, such as the ff in the first case. The
// value is not judged: ffffffff comes back as it is, although the decrypt functions refuse it as
// negative. Fewer than four bytes or a null pointer give an empty result.
TEST(SeedBuffers, PlainLengthReadsTheStoredPrefix) {
  EXPECT_EQ(SeedCbcPlainLength(HexBytes("78563412ff").data(), 5), 0x12345678u);
  EXPECT_EQ(SeedCbcPlainLength(HexBytes("ffffffff").data(), 4), 0xFFFFFFFFu);
  EXPECT_FALSE(SeedCbcPlainLength(HexBytes("785634").data(), 3).has_value());
  EXPECT_FALSE(SeedCbcPlainLength(nullptr, 4).has_value());
}

TEST(SeedBuffers, SizesAndRoundTrips) {
  const Bytes key = test::PatternBytes(16);
  const Bytes iv(16, 0xC3);
  for (const std::int32_t length : {0, 1, 15, 16, 17, 400}) {
    SCOPED_TRACE(length);
    const Bytes plain = test::PatternBytes(static_cast<size_t>(length));
    const std::int32_t size = 4 + (length + 15) / 16 * 16;
    Bytes cbc(static_cast<size_t>(size)), ecb(cbc.size());
    EXPECT_EQ(SeedCbcEncrypt(cbc.data(), cbc.size(), plain.data(), length, key.data(), iv.data()), size);
    EXPECT_EQ(SeedEncryptBuffer(ecb.data(), ecb.size(), plain.data(), length, key.data()), size);
    Bytes back(static_cast<size_t>(length));
    EXPECT_EQ(SeedCbcDecrypt(back.data(), back.size(), cbc.data(), size, key.data(), iv.data()), length);
    EXPECT_EQ(back, plain);
    Bytes whole(static_cast<size_t>(size - 4));
    EXPECT_EQ(SeedDecryptBuffer(whole.data(), whole.size(), ecb.data(), size, key.data()), length);
    EXPECT_EQ(test::Prefix(whole, static_cast<size_t>(length)), plain);
    EXPECT_TRUE(std::all_of(whole.begin() + length, whole.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// In CBC a plain block is the decrypted cipher block XORed with the cipher block before it. A
// change in block 1 therefore reaches blocks 1 and 2, and blocks 0, 3 and 4 have to come back
// intact.
TEST(SeedBuffers, ChangedCipherBlockGarblesItselfAndTheNextOnly) {
  const Bytes key = test::PatternBytes(16);
  const Bytes iv(16, 1);
  const Bytes plain = test::PatternBytes(80);  // five blocks
  Bytes cipher(84);
  ASSERT_EQ(SeedCbcEncrypt(cipher.data(), cipher.size(), plain.data(), 80, key.data(), iv.data()), 84);
  // Index 23 skips the 4-byte prefix and block 0 and lands on byte 3 of block 1.
  cipher[4 + 16 + 3] ^= 0x40;  // block 1
  Bytes back(80);
  ASSERT_EQ(SeedCbcDecrypt(back.data(), back.size(), cipher.data(), 84, key.data(), iv.data()), 80);
  for (size_t block = 0; block < 5; ++block) {
    const bool same = std::equal(back.begin() + 16 * block, back.begin() + 16 * block + 16, plain.begin() + 16 * block);
    EXPECT_EQ(same, block != 1 && block != 2) << block;
  }
}

// Lengths that lie and short buffers are refused; a trailing partial block is never read
// (exact-size heap buffers make any over-read visible to the sanitizers).
TEST(SeedBuffers, MalformedBuffersAreRefused) {
  const Bytes key = test::PatternBytes(16);
  const Bytes iv(16, 9);
  const Bytes plain = test::PatternBytes(20);
  Bytes cipher(36);
  ASSERT_EQ(SeedCbcEncrypt(cipher.data(), cipher.size(), plain.data(), 20, key.data(), iv.data()), 36);
  const struct {
    const char* name;
    Bytes bytes;
    size_t room;
    std::int32_t ecb, cbc;  // expected returns of SeedDecryptBuffer and SeedCbcDecrypt
  } cases[] = {
      {"prefix cut short", test::Prefix(cipher, 3), 32, kBufferRefused, kBufferRefused},
      {"prefix claims a block that is missing", test::Prefix(cipher, 20), 32, kBufferRefused, kBufferRefused},
      {"prefix claims a partial block", test::Prefix(cipher, 35), 32, kBufferRefused, kBufferRefused},
      {"prefix needs a block more than there is", test::Concat(HexBytes("21000000"), Bytes(32, 0)), 48, kBufferRefused,
       kBufferRefused},
      {"prefix negative as i32", test::Concat(HexBytes("ffffffff"), Bytes(32, 0)), 32, kBufferRefused, kBufferRefused},
      {"prefix alone, L above 0", HexBytes("01000000"), 32, kBufferRefused, kBufferRefused},
      {"output too small", cipher, 19, kBufferRefused, kBufferRefused},
      {"a trailing partial block is not read", test::Concat(cipher, Bytes(7, 0xEE)), 32, 20, 20},
      {"prefix alone", HexBytes("00000000"), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = c.bytes;
    Bytes out(c.room);
    const std::int32_t length = static_cast<std::int32_t>(input.size());
    EXPECT_EQ(SeedDecryptBuffer(out.data(), out.size(), input.data(), length, key.data()), c.ecb);
    EXPECT_EQ(SeedCbcDecrypt(out.data(), out.size(), input.data(), length, key.data(), iv.data()), c.cbc);
  }
  std::uint8_t out[64];
  EXPECT_EQ(SeedEncryptBuffer(out, sizeof out, plain.data(), -5, key.data()), kBufferRefused);
  EXPECT_EQ(SeedEncryptBuffer(out, 35, plain.data(), 20, key.data()), kBufferRefused);
  EXPECT_EQ(SeedCbcEncrypt(out, sizeof out, plain.data(), 20, key.data(), nullptr), kBufferRefused);
  EXPECT_EQ(SeedCbcEncrypt(out, sizeof out, nullptr, 20, key.data(), iv.data()), kBufferRefused);
  EXPECT_EQ(SeedCbcDecrypt(out, sizeof out, nullptr, 36, key.data(), iv.data()), kBufferRefused);
}

}  // namespace
}  // namespace vexa::crypto
