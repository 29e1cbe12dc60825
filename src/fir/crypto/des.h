// DES (FIPS 46-3) on single 8-byte blocks, triple DES (encrypt-decrypt-encrypt with
// three keys), and their length-prefixed, zero-filled ECB buffer forms (see
// buffer_form.h): 4 + L + p bytes, p = (8 - L mod 8) mod 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fir/crypto/buffer_form.h"

namespace vexa::crypto {

inline constexpr std::int32_t kDesBlockSize = 8;
inline constexpr std::int32_t kDesEncrypt = 1;  // the flag of DesCryptBlock; any other value decrypts

// One block in place; the parity bits of the key are ignored.
void DesCryptBlock(std::uint8_t block[8], const std::uint8_t key[8], std::int32_t flag);

// The sixteen 48-bit round keys of one key, in encryption order.
struct DesKeySchedule {
  std::uint64_t roundKeys[16];
};
DesKeySchedule DesScheduleKey(const std::uint8_t key[8]);
void DesEncryptBlock(const DesKeySchedule& schedule, std::uint8_t block[8]);
void DesDecryptBlock(const DesKeySchedule& schedule, std::uint8_t block[8]);

// 4 + L + p, the size of the buffer form of L plain bytes.
inline std::optional<std::int32_t> DesBufferLength(std::int32_t plainLength) {
  return BufferFormLength(plainLength, kDesBlockSize);
}

// Writes the buffer form of `in[0..length)` and returns its size, 4 + L + p; refuses
// (kBufferRefused) a negative length, null pointers and an output shorter than that.
std::int32_t DesEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                              const std::uint8_t key[8]);

// Decrypts every whole block after the prefix of the `cipherLength`-byte buffer form into
// out[0, 8, 16, ...] and returns the stored L. A block that merely starts before the end
// is not read, a stored L whose blocks do not lie inside the cipher text is refused, and
// so is an output shorter than the whole blocks (kBufferRefused).
std::int32_t DesDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                              const std::uint8_t key[8]);

// Triple DES key: k1 = bytes 0-7, k2 = 8-15, k3 = 16-23; c = E_k3(D_k2(E_k1(b))).
std::int32_t TripleDesEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                                    const std::uint8_t key[24]);

// Decrypts the ceil(L / 8) blocks the stored L needs and writes exactly L plain bytes
// (no zero fill); returns L. Refuses a stored L whose blocks do not lie inside the cipher
// text and an output shorter than L.
std::int32_t TripleDesDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in,
                                    std::int32_t cipherLength, const std::uint8_t key[24]);

// The standard tables, exposed so that tests can pin them. Positions count from 1 at the
// most significant bit, as FIPS 46-3 writes them.
struct DesTables {
  const std::uint8_t* initialPermutation;  // 64
  const std::uint8_t* finalPermutation;    // 64
  const std::uint8_t* expansion;           // 48
  const std::uint8_t* permutation;         // 32
  const std::uint8_t* permutedChoice1;     // 56
  const std::uint8_t* permutedChoice2;     // 48
  const std::uint8_t* sboxes;              // 8 x 64, each box row-major (4 rows of 16)
  const std::uint8_t* rotations;           // 16
};
DesTables DesStandardTables();

}  // namespace vexa::crypto
