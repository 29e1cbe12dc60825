/*
 * Checks the AES block functions, one-shot calls and streaming calls against FIPS 197 examples, a
 * vector file, OpenSSL and hand-built bad input. One-shot calls go through RunAes, except in the
 * argument test, which has to pass null pointers and wrong capacities itself. Stream drives the
 * lower interface in the order it needs: init, key, updates, final step. Its output is then
 * compared with that of RunAes. The tests share no state, and the random ones seed their own
 * generator, so each run sees the same bytes.
 */
#include "fir/crypto/aes.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto/cipher_vectors.h"
#include "crypto/openssl_oracle.h"

namespace vexa::crypto {
namespace {

using test::Bytes;
using test::HexBytes;

// Result code and output of one run. RunAes leaves `out` empty unless the code is kAesOk, while
// Stream keeps whatever was written before a failing final step.
struct AesOutcome {
  std::uint32_t code;
  Bytes out;
};

// Runs the one-shot call with an output buffer of exactly the bound it asks for, so a
// write past it shows under the sanitizers.
AesOutcome RunAes(bool encrypt, std::uint32_t mode, std::uint32_t padding, const Bytes& key, const Bytes& in) {
  // The encryption bound depends on the padding, because PKCS#7 can add a whole block: 32 bytes
  // become 48. Decryption never needs that extra room, so its bound takes the length alone.
  const size_t room = encrypt ? AesEncryptOutputBound(padding, in.size()) : AesDecryptOutputBound(in.size());
  Bytes out(room);
  // Starts above any room used here, so a call that leaves the length unset fails the EXPECT_LE
  // below. That check also runs after an error code, so failing calls must store a length too.
  std::uint32_t outLength = 0xFFFFFFFF;
  const Bytes input = in;  // heap copy of exactly in.size() bytes
  const std::uint32_t code = (encrypt ? AesEncrypt : AesDecrypt)(
      mode, padding, key.data(), static_cast<std::uint32_t>(key.size()), input.data(),
      static_cast<std::uint32_t>(input.size()), out.data(), static_cast<std::uint32_t>(out.size()), &outLength);
  EXPECT_LE(outLength, room);
  // A refused call may have left bytes in the buffer; dropping them keeps callers from comparing
  // output that has no meaning.
  out.resize(code == kAesOk ? outLength : 0);
  return {code, out};
}

// Key bytes count up from 0, so length 16 gives 00 01 .. 0f, the key of the FIPS 197 example; 24
// and 32 continue the same count.
Bytes SequenceKey(size_t length) {
  Bytes key(length);
  for (size_t i = 0; i < length; ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

TEST(Aes, Fips197ExamplesEncryptAndDecrypt) {
  const Bytes plain = HexBytes("00112233445566778899aabbccddeeff");
  const struct {
    size_t keyLength;
    const char* cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyLength);
    const Bytes key = SequenceKey(c.keyLength);
    // Each direction has its own schedule. The setters are asserted, not just expected, because
    // the block calls below would otherwise run on schedules that were never filled.
    AesKeySchedule enc, dec;
    ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), enc), kAesOk);
    ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), dec), kAesOk);
    Bytes block = plain;
    // Input and output are the same buffer, so this also requires the block functions to work in
    // place. The decryption then starts from the cipher text just made, so a wrong encryption
    // fails both comparisons.
    AesEncryptBlock(enc, block.data(), block.data());
    EXPECT_EQ(block, HexBytes(c.cipher));
    AesDecryptBlock(dec, block.data(), block.data());
    EXPECT_EQ(block, plain);
  }
}

TEST(Aes, Fips197AppendixAKeyExpansionOfAes128) {
  const Bytes key = HexBytes("2b7e151628aed2a6abf7158809cf4f3c");
  AesKeySchedule schedule;
  ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), schedule), kAesOk);
  EXPECT_EQ(schedule.rounds, 10u);
  // Word 4 is the first derived one: the last key word 09cf4f3c is rotated to cf4f3c09,
  // substituted to 8a84eb01, XORed with the round constant to 8b84eb01 and with word 0 to
  // a0fafe17. The first key byte therefore sits in the high bits of a word.
  EXPECT_EQ(schedule.words[4], 0xa0fafe17u);
  // Ten rounds need 4 * (10 + 1) = 44 words, so index 43 is the last one. It depends on the whole
  // chain before it.
  EXPECT_EQ(schedule.words[43], 0xb6630ca6u);
}

// Every entry of the independent vector file, in each direction it names.
TEST(Aes, ReferenceVectors) {
  VEXA_REQUIRE_VECTORS("aes.json");
  int checked = 0;
  for (const auto& v : test::ReferenceVectors("aes.json")) {
    SCOPED_TRACE(v["id"].str());
    const auto& in = v["input"];
    const auto& expected = v["expected"];
    const std::uint32_t mode = static_cast<std::uint32_t>(in["mode"].integer());
    const std::uint32_t padding = static_cast<std::uint32_t>(in["padding"].integer());
    const Bytes key = HexBytes(in["key"].str());
    const std::string function = v["function"].str();
    const std::uint32_t code = static_cast<std::uint32_t>(expected["code"].integer());
    // A prefix match, so an entry named "AesEncrypt / AesDecrypt" sets both flags and runs in both
    // directions, with the same expected code for each.
    const bool encrypts = function.rfind("AesEncrypt", 0) == 0;
    const bool decrypts = function == "AesDecrypt" || function.find("/ AesDecrypt") != std::string::npos;
    if (encrypts) {
      const Bytes plain = HexBytes(in.Has("plaintext") ? in["plaintext"].str() : in["data"].str());
      const AesOutcome got = RunAes(true, mode, padding, key, plain);
      EXPECT_EQ(got.code, code);
      if (code == kAesOk) {
        EXPECT_EQ(test::Hex(got.out), expected["ciphertext"].str());
      }
    }
    if (decrypts) {
      // An empty `source` marks a combined entry: its cipher text is the expected output of the
      // encryption, and the plain text to get back is the entry's input. A decryption-only entry
      // takes its cipher text from the input instead.
      const std::string source = function == "AesDecrypt" ? (in.Has("ciphertext") ? "ciphertext" : "data") : "";
      const Bytes cipher = HexBytes(source.empty() ? expected["ciphertext"].str() : in[source].str());
      const AesOutcome got = RunAes(false, mode, padding, key, cipher);
      EXPECT_EQ(got.code, code);
      if (code == kAesOk) {
        const std::string plain = source.empty() ? in["plaintext"].str() : expected["plaintext"].str();
        EXPECT_EQ(test::Hex(got.out), plain);
      }
    }
    // Adds 2 for a combined entry, 1 for a single direction and 0 for a name that matches neither.
    checked += encrypts + decrypts;
  }
  // Keeps the test from passing on nothing, for instance when the function names in the file no
  // longer match the prefixes above.
  EXPECT_GT(checked, 100);
}

// All four modes, all key sizes, both paddings, lengths across the 1024-byte chunks,
// against OpenSSL in both directions.
TEST(Aes, MatchesOpenSslInEveryModeAndPadding) {
  std::mt19937 random(20261227);
  const struct {
    std::uint32_t mode;
    const char* suffix;
  } modes[] = {{kAesModeEcb, "ECB"}, {kAesModeCbc, "CBC"}, {kAesModeOfb, "OFB"}, {kAesModeCfb, "CFB"}};
  for (const auto& m : modes) {
    for (size_t keyLength : {16u, 24u, 32u}) {
      const std::string name = "AES-" + std::to_string(keyLength * 8) + "-" + m.suffix;
      // OFB and CFB turn out as many bytes as they take in. Comparing both paddings with the
      // unpadded OpenSSL result shows that the padding argument must not change their output.
      const bool stream = m.mode == kAesModeOfb || m.mode == kAesModeCfb;
      for (std::uint32_t padding : {kAesPaddingNone, kAesPaddingPkcs7}) {
        for (size_t length : {0u, 1u, 15u, 16u, 33u, 1023u, 1024u, 1025u, 2100u}) {
          // Block modes refuse a partial block without padding, so only lengths 0, 16 and 1024
          // remain for them here.
          if (!stream && padding == kAesPaddingNone && length % 16 != 0) continue;
          SCOPED_TRACE(name + " padding " + std::to_string(padding) + " length " + std::to_string(length));
          const Bytes key = test::RandomBytes(random, keyLength);
          const Bytes plain = test::RandomBytes(random, length);
          // The one-shot call takes no IV, and it can match OpenSSL only if it chains from sixteen
          // zero bytes. ECB has no IV, so it passes an empty one.
          const Bytes zeroIv(16, 0);
          const bool pkcs7 = !stream && padding == kAesPaddingPkcs7;
          const auto expected =
              test::OpenSslCrypt(name, true, key, m.mode == kAesModeEcb ? Bytes{} : zeroIv, plain, pkcs7);
          ASSERT_TRUE(expected.has_value());
          const AesOutcome encrypted = RunAes(true, m.mode, padding, key, plain);
          ASSERT_EQ(encrypted.code, kAesOk);
          EXPECT_EQ(encrypted.out, *expected);
          // Reached with length 0 in an unpadded block mode. With PKCS#7 an empty plain text still
          // gives 16 bytes, so that case goes on to decryption.
          if (expected->empty() && !stream) continue;
          const AesOutcome decrypted = RunAes(false, m.mode, padding, key, *expected);
          ASSERT_EQ(decrypted.code, kAesOk);
          EXPECT_EQ(decrypted.out, plain);
        }
      }
    }
  }
}

// Feeds `in` through a fresh context in uneven pieces (sizes from `firstPiece` on, by a
// fixed rule), then the final step; the code of the final step and everything written.
AesOutcome Stream(bool encrypt, const Bytes& key, const Bytes& in, size_t firstPiece) {
  AesContext context;
  EXPECT_EQ(AesInitContext(kAesModeCbc, kAesPaddingPkcs7, nullptr, context), kAesOk);
  EXPECT_EQ((encrypt ? AesSetEncryptKey : AesSetDecryptKey)(key.data(), key.size(), context.keys), kAesOk);
  Bytes out;
  // The step `at += piece` uses the old size before the next is computed. From 1 the sizes run 1,
  // 4, 13, 40, 24, 73; the trailing + 1 keeps them above zero, so the loop always advances.
  for (size_t at = 0, piece = firstPiece; at < in.size(); at += piece, piece = piece * 3 % 97 + 1) {
    const size_t n = std::min(piece, in.size() - at);
    // The bound is asked for anew before each update and takes the context as well as `n`, since
    // bytes held back from earlier pieces can come out now.
    Bytes chunk(AesUpdateOutputBound(context, n));
    // The update returns how many bytes it wrote, and the chunk shrinks to that count. A piece
    // that completes no block may yield nothing.
    chunk.resize((encrypt ? AesEncryptUpdate : AesDecryptUpdate)(context, in.data() + at, n, chunk.data()));
    out = test::Concat(out, chunk);
  }
  std::uint8_t last[16];
  // Starts at 0 so that a final step that fails without storing a length appends nothing.
  size_t lastLength = 0;
  const std::uint32_t code = (encrypt ? AesEncryptFinal : AesDecryptFinal)(context, last, &lastLength);
  out.insert(out.end(), last, last + lastLength);
  return {code, out};
}

// The lower interface: feeding the input in uneven pieces gives the one-shot result.
TEST(Aes, StreamingInUnevenPiecesEqualsOneShot) {
  std::mt19937 random(7);
  const Bytes key = test::RandomBytes(random, 32);
  // 1000 is not a multiple of 16, so the final step has to pad a half-filled block, and the cipher
  // text is 1008 bytes long.
  const Bytes plain = test::RandomBytes(random, 1000);
  const AesOutcome oneShot = RunAes(true, kAesModeCbc, kAesPaddingPkcs7, key, plain);
  ASSERT_EQ(oneShot.code, kAesOk);
  for (const size_t firstPiece : {1u, 5u, 16u}) {
    SCOPED_TRACE(firstPiece);
    const AesOutcome encrypted = Stream(true, key, plain, firstPiece);
    EXPECT_EQ(encrypted.code, kAesOk);
    EXPECT_EQ(encrypted.out, oneShot.out);
    // Decrypts the one-shot cipher text, not the streamed one, so a fault in streaming encryption
    // cannot hide one in streaming decryption.
    const AesOutcome decrypted = Stream(false, key, oneShot.out, firstPiece);
    EXPECT_EQ(decrypted.code, kAesOk);
    EXPECT_EQ(decrypted.out, plain);
  }
}

TEST(Aes, PaddedAndUnpaddedLengths) {
  const Bytes key = SequenceKey(16);
  // A plain text that already ends on a block boundary gains a full block of padding, 32 to 48
  // bytes; without it the padding could not be told from data.
  EXPECT_EQ(RunAes(true, kAesModeCbc, kAesPaddingPkcs7, key, Bytes(32, 7)).out.size(), 48u);
  const AesOutcome padded = RunAes(true, kAesModeCbc, kAesPaddingPkcs7, key, Bytes(32, 7));
  EXPECT_EQ(RunAes(false, kAesModeCbc, kAesPaddingPkcs7, key, padded.out).out, Bytes(32, 7));
  EXPECT_EQ(RunAes(true, kAesModeCbc, kAesPaddingNone, key, Bytes(400, 1)).out.size(), 400u);
  // 401 is 25 blocks and one byte, so the unpadded call must refuse it, while the 400 bytes above
  // keep their length.
  EXPECT_EQ(RunAes(true, kAesModeCbc, kAesPaddingNone, key, Bytes(401, 1)).code, kAesEncryptPartialBlock);
}

// A cipher text whose decrypted last block is `lastBlock` (made without padding).
Bytes CipherWithLastBlock(const Bytes& key, const Bytes& lastBlock) {
  // Because no padding is added, a later PKCS#7 decryption finds `lastBlock` exactly where it
  // looks for padding. The block of 0x55 before it makes the last block chain to real cipher text.
  return RunAes(true, kAesModeCbc, kAesPaddingNone, key, test::Concat(Bytes(16, 0x55), lastBlock)).out;
}

TEST(Aes, BadPaddingIsRefused) {
  const Bytes key = SequenceKey(16);
  // The first three cases have a count outside 1 to 16. The last two have a valid count, 4 and 16,
  // but a byte within the counted range that differs.
  const struct {
    const char* name;
    Bytes last;
  } cases[] = {
      {"last byte 0", Bytes(16, 0)},
      {"last byte 17", Bytes(16, 17)},
      {"last byte 0xFF", Bytes(16, 0xFF)},
      {"inconsistent fill", HexBytes("00000000000000000000000000040304")},
      {"a 16 fill with one byte off", HexBytes("10101010101010101010101010100f10")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunAes(false, kAesModeCbc, kAesPaddingPkcs7, key, CipherWithLastBlock(key, c.last)).code, kAesBadPadding);
    // Without padding the same block is kept whole.
    const AesOutcome kept = RunAes(false, kAesModeCbc, kAesPaddingNone, key, CipherWithLastBlock(key, c.last));
    EXPECT_EQ(kept.code, kAesOk);
    EXPECT_EQ(test::Prefix(Bytes(kept.out.begin() + 16, kept.out.end()), 16), c.last);
  }
  // The smallest valid padding: a final 01 removes just itself, so 32 bytes become 31 and the
  // bytes before it are not examined.
  const AesOutcome one = RunAes(false, kAesModeCbc, kAesPaddingPkcs7, key,
                                CipherWithLastBlock(key, HexBytes("0102030405060708090a0b0c0d0e0f01")));
  EXPECT_EQ(one.code, kAesOk);
  EXPECT_EQ(one.out.size(), 31u);
}

TEST(Aes, ArgumentErrorsInTheirOrder) {
  const Bytes key16 = SequenceKey(16);
  const Bytes block(16, 0);
  std::uint8_t out[64];
  std::uint32_t outLength = 0;
  // One row holds the arguments exactly as passed, plus the code expected from each direction,
  // since the two differ for partial blocks and for capacity.
  struct Case {
    const char* name;
    std::uint32_t mode, padding;
    const std::uint8_t* key;
    std::uint32_t keyLength;
    const std::uint8_t* in;
    std::uint32_t length;
    std::uint8_t* out;
    std::uint32_t capacity;
    std::uint32_t* outLength;
    std::uint32_t encryptCode, decryptCode;
  };
  // Only "mode before key" breaks two rules at once, mode 9 and key length 10, and so fixes which
  // error wins. In the last row 16 padded bytes need room for 32 when encrypting, but 16 are
  // enough for decrypting.
  const Case cases[] = {
      {"mode 0", 0, 2, key16.data(), 16, block.data(), 16, out, 64, &outLength, kAesBadModeOrPadding,
       kAesBadModeOrPadding},
      {"mode 5", 5, 2, key16.data(), 16, block.data(), 16, out, 64, &outLength, kAesBadModeOrPadding,
       kAesBadModeOrPadding},
      {"padding 0", 2, 0, key16.data(), 16, block.data(), 16, out, 64, &outLength, kAesBadModeOrPadding,
       kAesBadModeOrPadding},
      {"padding 3", 2, 3, key16.data(), 16, block.data(), 16, out, 64, &outLength, kAesBadModeOrPadding,
       kAesBadModeOrPadding},
      {"mode before key", 9, 2, key16.data(), 10, block.data(), 16, out, 64, &outLength, kAesBadModeOrPadding,
       kAesBadModeOrPadding},
      {"key 0", 2, 2, key16.data(), 0, block.data(), 16, out, 64, &outLength, kAesBadKeyLength, kAesBadKeyLength},
      {"key 15", 2, 2, key16.data(), 15, block.data(), 16, out, 64, &outLength, kAesBadKeyLength, kAesBadKeyLength},
      {"key 33", 2, 2, key16.data(), 33, block.data(), 16, out, 64, &outLength, kAesBadKeyLength, kAesBadKeyLength},
      {"partial block", 2, 1, key16.data(), 16, block.data(), 15, out, 64, &outLength, kAesEncryptPartialBlock,
       kAesDecryptPartialBlock},
      {"partial block padded", 2, 2, key16.data(), 16, block.data(), 15, out, 64, &outLength, kAesOk,
       kAesDecryptPartialBlock},
      {"null key", 2, 2, nullptr, 16, block.data(), 16, out, 64, &outLength, kAesNullArgument, kAesNullArgument},
      {"null input", 2, 2, key16.data(), 16, nullptr, 16, out, 64, &outLength, kAesNullArgument, kAesNullArgument},
      {"null output", 2, 2, key16.data(), 16, block.data(), 16, nullptr, 64, &outLength, kAesNullArgument,
       kAesNullArgument},
      {"null length", 2, 2, key16.data(), 16, block.data(), 16, out, 64, nullptr, kAesNullArgument, kAesNullArgument},
      {"output too small", 2, 2, key16.data(), 16, block.data(), 16, out, 15, &outLength, kAesOutputTooSmall,
       kAesOutputTooSmall},
      {"padded output needs a whole block more", 2, 2, key16.data(), 16, block.data(), 16, out, 16, &outLength,
       kAesOutputTooSmall, kAesOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encryption reads `block` and writes `out`, so the decryption that follows still gets sixteen
    // zero bytes.
    EXPECT_EQ(AesEncrypt(c.mode, c.padding, c.key, c.keyLength, c.in, c.length, c.out, c.capacity, c.outLength),
              c.encryptCode);
    // Decrypting 16 zero bytes with PKCS#7 fails the padding check when everything else passes.
    const std::uint32_t decrypted =
        AesDecrypt(c.mode, c.padding, c.key, c.keyLength, c.in, c.length, c.out, c.capacity, c.outLength);
    // In the table kAesOk for decryption means only that the arguments pass; the padding result is
    // left open.
    if (c.decryptCode == kAesOk)
      EXPECT_TRUE(decrypted == kAesOk || decrypted == kAesBadPadding) << decrypted;
    else
      EXPECT_EQ(decrypted, c.decryptCode);
  }
}

TEST(Aes, EmptyDecryption) {
  const Bytes key = SequenceKey(16);
  // The data pointer of an empty vector may be null, so a zero length has to be accepted without a
  // null-argument error.
  const AesOutcome unpadded = RunAes(false, kAesModeCbc, kAesPaddingNone, key, {});
  EXPECT_EQ(unpadded.code, kAesOk);
  EXPECT_TRUE(unpadded.out.empty());
  // A padded cipher text holds at least the padding block.
  EXPECT_EQ(RunAes(false, kAesModeCbc, kAesPaddingPkcs7, key, {}).code, kAesBadPadding);
}

}  // namespace
}  // namespace vexa::crypto
