/*
 * Checks single and triple DES, both as a bare block function and as a buffer form made of a
 * four-byte little-endian length followed by zero-filled ECB blocks. EncryptForm and DecryptForm
 * wrap the buffer calls with outputs of a chosen exact size, and function pointers let the same
 * test body serve both ciphers. Expected values come from published answers, a vector file and
 * OpenSSL. The last test feeds damaged buffers and wrong sizes and expects a refusal. One
 * difference runs through the tests: single DES decryption writes whole blocks, triple DES only
 * the stated length.
 */
#include "fir/crypto/des.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto/cipher_vectors.h"
#include "crypto/openssl_oracle.h"

namespace vexa::crypto {
namespace {

using test::Bytes;
using test::HexBytes;

using EncryptBufferFn = std::int32_t (*)(std::uint8_t*, size_t, const std::uint8_t*, std::int32_t, const std::uint8_t*);
using DecryptBufferFn = std::int32_t (*)(std::uint8_t*, size_t, const std::uint8_t*, std::int32_t, const std::uint8_t*);

// The buffer form of `plain`, written into an output of exactly the size it needs.
Bytes EncryptForm(EncryptBufferFn encrypt, const Bytes& key, const Bytes& plain) {
  // The size is four prefix bytes plus the plain text rounded up to 8, so 10 bytes need 4 + 16 =
  // 20. Both ciphers share this rule. The result is dereferenced unchecked, so `plain` must have a
  // length that DesBufferLength accepts.
  Bytes out(static_cast<size_t>(*DesBufferLength(static_cast<std::int32_t>(plain.size()))));
  EXPECT_EQ(encrypt(out.data(), out.size(), plain.data(), static_cast<std::int32_t>(plain.size()), key.data()),
            static_cast<std::int32_t>(out.size()));
  return out;
}

// `returned` is the plain-text length or kBufferRefused. `written` is the whole output buffer,
// including zero fill beyond that length, so its size says nothing about how much was decrypted.
struct Decrypted {
  std::int32_t returned;
  Bytes written;
};

// Decrypts into an output of exactly `room` bytes (heap, so the sanitizers see overruns).
Decrypted DecryptForm(DecryptBufferFn decrypt, const Bytes& key, const Bytes& cipher, size_t room) {
  const Bytes input = cipher;
  // Starts out as zeros, so bytes the call leaves alone compare as zero.
  Bytes out(room);
  const std::int32_t returned =
      decrypt(out.data(), out.size(), input.data(), static_cast<std::int32_t>(input.size()), key.data());
  return {returned, out};
}

TEST(Des, PublishedKnownAnswers) {
  const struct {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},  // FIPS 46 worked example
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // FIPS 81 "Now is t"
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},  // SP 800-17 variable plain text
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},  // SP 800-17 variable key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Bytes key = HexBytes(c.key);
    Bytes block = HexBytes(c.plain);
    DesCryptBlock(block.data(), key.data(), kDesEncrypt);
    EXPECT_EQ(test::Hex(block), c.cipher);
    // Direction 0 decrypts here and direction 2 does so in the vector test, so a value other than
    // kDesEncrypt need not be one particular number.
    DesCryptBlock(block.data(), key.data(), 0);
    EXPECT_EQ(test::Hex(block), c.plain);
  }
}

TEST(Des, ReferenceVectors) {
  VEXA_REQUIRE_VECTORS("des.json");
  int checked = 0;
  for (const auto& v : test::ReferenceVectors("des.json")) {
    SCOPED_TRACE(v["id"].str());
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    const Bytes key = HexBytes(in["key"].str());
    const std::string function = v["function"].str();
    const bool triple = function.rfind("TripleDes", 0) == 0;
    const EncryptBufferFn encrypt = triple ? TripleDesEncryptBuffer : DesEncryptBuffer;
    const DecryptBufferFn decrypt = triple ? TripleDesDecryptBuffer : DesDecryptBuffer;
    // Has to come before the "plaintext" branch: these entries carry a plain text too and would
    // otherwise go through the buffer form, which adds a prefix.
    if (function.rfind("DesCryptBlock", 0) == 0) {
      Bytes block = HexBytes(in["plaintext"].str());
      DesCryptBlock(block.data(), key.data(), kDesEncrypt);
      EXPECT_EQ(test::Hex(block), expected["ciphertext"].str());
      DesCryptBlock(block.data(), key.data(), 2);
      EXPECT_EQ(test::Hex(block), in["plaintext"].str());
    } else if (in.Has("plaintext")) {  // an encryption, and its decryption when named
      const Bytes cipher = EncryptForm(encrypt, key, HexBytes(in["plaintext"].str()));
      EXPECT_EQ(test::Hex(cipher), expected["ciphertext"].str());
      EXPECT_EQ(static_cast<std::int64_t>(cipher.size()), expected["returns"].integer());
      if (expected.Has("decrypt_returns")) {
        // An entry can list the exact bytes written, zero fill included, or just the plain text.
        // Either one, at two hex digits per byte, sets the size of the output buffer.
        const std::string wanted =
            expected.Has("decrypt_written") ? expected["decrypt_written"].str() : expected["decrypt_plaintext"].str();
        const Decrypted got = DecryptForm(decrypt, key, cipher, wanted.size() / 2);
        EXPECT_EQ(got.returned, expected["decrypt_returns"].integer());
        EXPECT_EQ(test::Hex(got.written), wanted);
      }
    } else {  // a decryption alone
      const Decrypted got =
          DecryptForm(decrypt, key, HexBytes(in["ciphertext"].str()), expected["written"].str().size() / 2);
      EXPECT_EQ(got.returned, expected["returns"].integer());
      EXPECT_EQ(test::Hex(got.written), expected["written"].str());
    }
    ++checked;
  }
  // Keeps a vector file that has shrunk or lost its entries from passing unnoticed.
  EXPECT_GE(checked, 30);
}

// The buffer bodies equal OpenSSL's ECB of the zero-filled plain text; decryption
// inverts them.
TEST(Des, BufferFormsMatchOpenSslEcb) {
  VEXA_REQUIRE_OPENSSL_CIPHER("DES-ECB");
  std::mt19937 random(46);
  for (const bool triple : {false, true}) {
    for (int trial = 0; trial < 40; ++trial) {
      const Bytes key = test::RandomBytes(random, triple ? 24 : 8);
      // Lengths run from 0 to 299, so empty input and partial last blocks both occur.
      const size_t length = random() % 300;
      const Bytes plain = test::RandomBytes(random, length);
      SCOPED_TRACE((triple ? "triple DES, length " : "DES, length ") + std::to_string(length));
      const Bytes cipher = EncryptForm(triple ? TripleDesEncryptBuffer : DesEncryptBuffer, key, plain);
      Bytes filled = plain;
      // Rounds up to whole blocks: 10 gives 17 / 8 * 8 = 16, and 0 stays 0. OpenSSL runs without
      // padding and would refuse a partial block.
      filled.resize((length + 7) / 8 * 8, 0);
      const auto expected = test::OpenSslCrypt(triple ? "DES-EDE3-ECB" : "DES-ECB", true, key, {}, filled, false);
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(Bytes(cipher.begin() + 4, cipher.end()), *expected);
      // Reassembles the prefix with its lowest byte first. Lengths stay below 300, so the top byte
      // is zero and the shift by 24 cannot reach the sign bit.
      EXPECT_EQ(cipher[0] | cipher[1] << 8 | cipher[2] << 16 | cipher[3] << 24, static_cast<int>(length));
      // Single DES needs room for the filled blocks, triple DES only for the true length: for 10
      // bytes that is 16 against 10. Passing exactly that much proves neither asks for more.
      const Decrypted back =
          DecryptForm(triple ? TripleDesDecryptBuffer : DesDecryptBuffer, key, cipher, triple ? length : filled.size());
      EXPECT_EQ(back.returned, static_cast<std::int32_t>(length));
      EXPECT_EQ(back.written, triple ? plain : filled);
    }
  }
}

TEST(Des, TripleDesWithEqualKeysIsSingleDes) {
  std::mt19937 random(3);
  const Bytes key = test::RandomBytes(random, 8);
  const Bytes plain = test::RandomBytes(random, 45);
  // Triple DES encrypts, decrypts and encrypts again; with three equal keys the first two steps
  // cancel and one DES encryption remains.
  EXPECT_EQ(EncryptForm(TripleDesEncryptBuffer, test::Concat(test::Concat(key, key), key), plain),
            EncryptForm(DesEncryptBuffer, key, plain));
}

TEST(Des, TenBytesRoundTripWithTheirZeroFill) {
  const Bytes key = HexBytes("0123456789abcdef");
  const Bytes plain = test::PatternBytes(10);
  const Bytes cipher = EncryptForm(DesEncryptBuffer, key, plain);
  ASSERT_EQ(cipher.size(), 20u);
  // The length 10 as four bytes, lowest first. It counts the plain text, not the 16 bytes of
  // blocks behind it.
  EXPECT_EQ(test::Prefix(cipher, 4), HexBytes("0a000000"));
  const Decrypted back = DecryptForm(DesDecryptBuffer, key, cipher, 16);
  EXPECT_EQ(back.returned, 10);
  // The return value says 10, yet all 16 bytes are written, the last six being the fill.
  EXPECT_EQ(back.written, test::Concat(plain, Bytes(6, 0)));
}

// Lengths that lie and buffers that are short are refused; a block that merely starts
// before the end of the cipher text is never read (exact-size heap buffers make any
// over-read visible to the sanitizers).
TEST(Des, MalformedBuffersAreRefused) {
  const Bytes key8 = HexBytes("0123456789abcdef");
  const Bytes key24 = test::Concat(test::Concat(key8, HexBytes("23456789abcdef01")), HexBytes("456789abcdef0123"));
  for (const bool triple : {false, true}) {
    SCOPED_TRACE(triple ? "triple DES" : "DES");
    const Bytes& key = triple ? key24 : key8;
    const DecryptBufferFn decrypt = triple ? TripleDesDecryptBuffer : DesDecryptBuffer;
    const EncryptBufferFn encrypt = triple ? TripleDesEncryptBuffer : DesEncryptBuffer;
    const Bytes cipher = EncryptForm(encrypt, key, test::PatternBytes(10));  // 4 + 16 bytes

    // The whole cipher text is 20 bytes with a prefix of 10. Cut to 12 it lacks the second block,
    // cut to 19 it lacks one byte of it. The prefix ffffff7f reads as the largest 32-bit signed
    // value, where rounding up to a block would overflow, and 00000080 reads as the smallest. With
    // five extra bytes the blocks still end at 20, so the call succeeds.
    const struct {
      const char* name;
      Bytes bytes;
      size_t room;
      std::int32_t returned;
    } cases[] = {
        {"prefix cut short", test::Prefix(cipher, 3), 16, kBufferRefused},
        {"no prefix at all", {}, 16, kBufferRefused},
        {"prefix claims a block that is missing", test::Prefix(cipher, 12), 16, kBufferRefused},
        {"prefix claims a partial block", test::Prefix(cipher, 19), 16, kBufferRefused},
        {"prefix larger than the text", test::Concat(HexBytes("ffffff7f"), Bytes(16, 0)), 16, kBufferRefused},
        {"prefix negative as i32", test::Concat(HexBytes("00000080"), Bytes(16, 0)), 16, kBufferRefused},
        {"prefix only with L above 0", HexBytes("01000000"), 16, kBufferRefused},
        {"output too small", cipher, triple ? 9u : 15u, kBufferRefused},
        {"a trailing partial block is not read", test::Concat(cipher, Bytes(5, 0xAA)), 16, 10},
        {"prefix alone", HexBytes("00000000"), 0, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(DecryptForm(decrypt, key, c.bytes, c.room).returned, c.returned);
    }
    std::uint8_t out[32];
    const std::uint8_t in[8] = {};
    EXPECT_EQ(encrypt(out, sizeof out, in, -1, key.data()), kBufferRefused);
    // Eight bytes need 4 + 8 = 12, so 11 is one short.
    EXPECT_EQ(encrypt(out, 11, in, 8, key.data()), kBufferRefused);
    EXPECT_EQ(encrypt(nullptr, 0, in, 8, key.data()), kBufferRefused);
    EXPECT_EQ(encrypt(out, sizeof out, nullptr, 8, key.data()), kBufferRefused);
    // A null input is accepted when the length is 0: only the prefix is written, and four bytes
    // are enough for it.
    EXPECT_EQ(encrypt(out, 4, nullptr, 0, key.data()), 4);
    EXPECT_EQ(decrypt(out, sizeof out, nullptr, 20, key.data()), kBufferRefused);
  }
}

}  // namespace
}  // namespace vexa::crypto
