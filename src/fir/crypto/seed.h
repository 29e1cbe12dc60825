// The SEED-based block cipher of FIR data blocks (formats 1 to 3) and device-family
// templates (types 2 and 8), and its length-prefixed buffer forms (see buffer_form.h):
// 4 + L + p bytes, p = (16 - L mod 16) mod 16.
//
// The cipher is SEED (RFC 4269: 16 rounds, the tables SS0 to SS3, the function G, the
// constants KC0 to KC15 and the key schedule) with four changes that are part of the
// stored format:
//   1. block words are little-endian and taken in reverse: L0, L1, R0, R1 are the words
//      of bytes 12-15, 8-11, 4-7, 0-3; the output is written back the same way;
//   2. key words are little-endian (A = bytes 0-3, ..., D = bytes 12-15);
//   3. the round function combines R0 with the round's second key word and R1 with the
//      first;
//   4. the first mix adds the two keyed halves modulo 2^32 where SEED XORs them.
// The core takes the changes as switches (SeedFlavor), so that it can be checked against
// standard SEED with all of them off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fir/crypto/buffer_form.h"

namespace vexa::crypto {

inline constexpr std::int32_t kSeedBlockSize = 16;
inline constexpr std::int32_t kSeedEncrypt = 1;  // the flag of SeedCryptBlock; any other value decrypts

struct SeedFlavor {
  bool littleEndianReversedBlockWords;
  bool littleEndianKeyWords;
  bool swappedKeyPairing;
  bool additiveFirstMix;
};
inline constexpr SeedFlavor kStandardSeed{false, false, false, false};
inline constexpr SeedFlavor kSeedVariant{true, true, true, true};

// Round-key words in the order K(1,0), K(1,1), K(2,0), ..., K(16,1).
struct SeedRoundKeys {
  std::uint32_t words[32];
};

// The core, byte blocks in memory order (`in` and `out` may be the same buffer).
SeedRoundKeys SeedScheduleKey(const SeedFlavor& flavor, const std::uint8_t key[16]);
void SeedEncryptBytes(const SeedFlavor& flavor, const SeedRoundKeys& keys, const std::uint8_t in[16],
                      std::uint8_t out[16]);
void SeedDecryptBytes(const SeedFlavor& flavor, const SeedRoundKeys& keys, const std::uint8_t in[16],
                      std::uint8_t out[16]);

// The function G of SEED.
std::uint32_t SeedG(std::uint32_t x);

// ---- The variant ----

void SeedKeySchedule(std::uint32_t roundKeys[32], const std::uint8_t key[16]);
// Blocks as four u32 words, block[0] the little-endian word of bytes 0-3, in place.
void SeedEncryptBlock(std::uint32_t block[4], const std::uint32_t roundKeys[32]);
void SeedDecryptBlock(std::uint32_t block[4], const std::uint32_t roundKeys[32]);
// A 16-byte block in place: encrypts for flag 1, decrypts otherwise.
void SeedCryptBlock(std::uint8_t block[16], const std::uint8_t key[16], std::int32_t flag);

// 4 + L + p, the size of the buffer form of L plain bytes.
inline std::optional<std::int32_t> SeedBufferLength(std::int32_t plainLength) {
  return BufferFormLength(plainLength, kSeedBlockSize);
}

// ECB buffer form: writes it and returns 4 + L + p; refuses (kBufferRefused) a negative
// length, null pointers and an output shorter than that.
std::int32_t SeedEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                               const std::uint8_t key[16]);

// Decrypts every whole block after the prefix into out[0, 16, 32, ...] and returns the
// stored L. A block that merely starts before the end is not read; a stored L whose
// blocks do not lie inside the cipher text, or an output shorter than the whole blocks,
// is refused (kBufferRefused).
std::int32_t SeedDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                               const std::uint8_t key[16]);

// CBC buffer form: each zero-filled plain block is XORed with the chaining value (first
// `iv`), encrypted and becomes the next chaining value. Returns 4 + L + p or kBufferRefused.
std::int32_t SeedCbcEncrypt(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                            const std::uint8_t key[16], const std::uint8_t iv[16]);

// Decrypts the ceil(L / 16) blocks the stored L needs and writes exactly L bytes; returns
// L. A stored L whose blocks do not lie inside the `cipherLength` bytes, or an output
// shorter than L, is refused (kBufferRefused).
std::int32_t SeedCbcDecrypt(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                            const std::uint8_t key[16], const std::uint8_t iv[16]);

// The stored plain length, the little-endian u32 at the start; nothing when fewer than 4
// bytes are given.
std::optional<std::uint32_t> SeedCbcPlainLength(const std::uint8_t* cipherText, size_t length);

// The constant tables, exposed so that tests can pin them.
const std::uint32_t* SeedSsTable(int index);  // SS0 to SS3, 256 words each
const std::uint8_t* SeedSbox(int index);      // S1 (index 1) and S2 (index 2), 256 bytes each
const std::uint32_t* SeedKeyConstants();      // KC0 to KC15

}  // namespace vexa::crypto
