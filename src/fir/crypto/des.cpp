#include "fir/crypto/des.h"

#include <array>
#include <cstring>

namespace vexa::crypto {
namespace {

constexpr std::array<std::uint8_t, 64> kInitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<std::uint8_t, 64> kFinalPermutation = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

constexpr std::array<std::uint8_t, 48> kExpansion = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                                     12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                                     22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::array<std::uint8_t, 32> kPermutation = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::array<std::uint8_t, 56> kPermutedChoice1 = {
    57, 49, 41, 33, 25, 17, 9,  1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

constexpr std::array<std::uint8_t, 48> kPermutedChoice2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<std::uint8_t, 16> kRotations = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::array<std::uint8_t, 512> kSboxes = {
    // S1
    14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8, 4, 1,
    14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13,
    // S2
    15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5, 0, 14,
    7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9,
    // S3
    10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1, 13, 6,
    4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12,
    // S4
    7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9, 10, 6,
    9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14,
    // S5
    2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6, 4, 2, 1,
    11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3,
    // S6
    12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8, 9, 14,
    15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13,
    // S7
    4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6, 1, 4,
    11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12,
    // S8
    13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2, 7, 11,
    4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11};

// Bit `position` (1 = most significant) of a `width`-bit value.
constexpr std::uint64_t BitAt(std::uint64_t value, int width, int position) {
  return (value >> (width - position)) & 1u;
}

// out bit i (from the most significant) = in bit table[i]; the bit-wise form of every
// DES permutation, expansion and choice.
template <size_t N>
constexpr std::uint64_t Permute(std::uint64_t in, int inWidth, const std::array<std::uint8_t, N>& table) {
  std::uint64_t out = 0;
  for (size_t i = 0; i < N; ++i) out = (out << 1) | BitAt(in, inWidth, table[i]);
  return out;
}

// Lookup forms of the bit-wise steps, built at compile time from the tables above: the
// 64-bit permutations byte by byte, and each S-box together with P.
using BytePermutation = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr BytePermutation MakeBytePermutation(const std::array<std::uint8_t, 64>& table) {
  BytePermutation lookup{};
  for (int byte = 0; byte < 8; ++byte)
    for (std::uint64_t value = 0; value < 256; ++value)
      lookup[byte][value] = Permute(value << (56 - 8 * byte), 64, table);
  return lookup;
}

constexpr std::uint8_t SboxEntry(int box, unsigned six) {
  const unsigned row = ((six >> 4) & 2u) | (six & 1u);
  const unsigned column = (six >> 1) & 0xFu;
  return kSboxes[64 * box + 16 * row + column];
}

constexpr std::array<std::array<std::uint32_t, 64>, 8> MakeSboxPermutation() {
  std::array<std::array<std::uint32_t, 64>, 8> lookup{};
  for (int box = 0; box < 8; ++box)
    for (unsigned six = 0; six < 64; ++six)
      lookup[box][six] =
          static_cast<std::uint32_t>(Permute(std::uint64_t{SboxEntry(box, six)} << (28 - 4 * box), 32, kPermutation));
  return lookup;
}

constexpr BytePermutation kInitialLookup = MakeBytePermutation(kInitialPermutation);
constexpr BytePermutation kFinalLookup = MakeBytePermutation(kFinalPermutation);
constexpr std::array<std::array<std::uint32_t, 64>, 8> kSboxPermutation = MakeSboxPermutation();

std::uint64_t PermuteBytes(const BytePermutation& lookup, const std::uint8_t* in) {
  std::uint64_t out = 0;
  for (int byte = 0; byte < 8; ++byte) out |= lookup[byte][in[byte]];
  return out;
}

void StoreBlock(std::uint64_t value, std::uint8_t* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

inline std::uint32_t RotateLeft32(std::uint32_t x, unsigned n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

inline std::uint32_t Rotate28(std::uint32_t half, int count) {
  return ((half << count) | (half >> (28 - count))) & 0x0FFFFFFFu;
}

// The round function: expansion, key mix, the eight S-boxes, permutation P. Six-bit
// group j of the expansion is bits 4j to 4j + 5 of the right half (1-based, wrapping).
std::uint32_t Feistel(std::uint32_t right, std::uint64_t roundKey) {
  std::uint32_t out = 0;
  for (unsigned box = 0; box < 8; ++box) {
    const unsigned group = RotateLeft32(right, (4 * box + 5) % 32) & 0x3F;
    const unsigned key = static_cast<unsigned>(roundKey >> (42 - 6 * box)) & 0x3F;
    out |= kSboxPermutation[box][group ^ key];
  }
  return out;
}

void RunRounds(const DesKeySchedule& schedule, bool decrypt, std::uint8_t block[8]) {
  const std::uint64_t permuted = PermuteBytes(kInitialLookup, block);
  std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    const std::uint64_t key = schedule.roundKeys[decrypt ? 15 - round : round];
    const std::uint32_t next = left ^ Feistel(right, key);
    left = right;
    right = next;
  }
  std::uint8_t preOutput[8];
  StoreBlock(std::uint64_t{right} << 32 | left, preOutput);  // the halves swap back after round 16
  StoreBlock(PermuteBytes(kFinalLookup, preOutput), block);
}

struct TripleDesKeys {
  DesKeySchedule k1, k2, k3;
};

TripleDesKeys ScheduleTripleKey(const std::uint8_t key[24]) {
  return {DesScheduleKey(key), DesScheduleKey(key + 8), DesScheduleKey(key + 16)};
}

void TripleEncrypt(const TripleDesKeys& keys, std::uint8_t block[8]) {
  DesEncryptBlock(keys.k1, block);
  DesDecryptBlock(keys.k2, block);
  DesEncryptBlock(keys.k3, block);
}

void TripleDecrypt(const TripleDesKeys& keys, std::uint8_t block[8]) {
  DesDecryptBlock(keys.k3, block);
  DesEncryptBlock(keys.k2, block);
  DesDecryptBlock(keys.k1, block);
}

}  // namespace

DesKeySchedule DesScheduleKey(const std::uint8_t key[8]) {
  DesKeySchedule schedule{};
  std::uint64_t keyBits = 0;
  for (int i = 0; i < 8; ++i) keyBits = (keyBits << 8) | key[i];
  const std::uint64_t chosen = Permute(keyBits, 64, kPermutedChoice1);
  std::uint32_t c = static_cast<std::uint32_t>(chosen >> 28) & 0x0FFFFFFFu;
  std::uint32_t d = static_cast<std::uint32_t>(chosen) & 0x0FFFFFFFu;
  for (int round = 0; round < 16; ++round) {
    c = Rotate28(c, kRotations[round]);
    d = Rotate28(d, kRotations[round]);
    schedule.roundKeys[round] = Permute(std::uint64_t{c} << 28 | d, 56, kPermutedChoice2);
  }
  return schedule;
}

void DesEncryptBlock(const DesKeySchedule& schedule, std::uint8_t block[8]) { RunRounds(schedule, false, block); }
void DesDecryptBlock(const DesKeySchedule& schedule, std::uint8_t block[8]) { RunRounds(schedule, true, block); }

void DesCryptBlock(std::uint8_t block[8], const std::uint8_t key[8], std::int32_t flag) {
  RunRounds(DesScheduleKey(key), flag != kDesEncrypt, block);
}

std::int32_t DesEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                              const std::uint8_t key[8]) {
  if (key == nullptr) return kBufferRefused;
  const DesKeySchedule schedule = DesScheduleKey(key);
  return EncryptBufferForm<kDesBlockSize>(out, outCapacity, in, length,
                                          [&](std::uint8_t* block) { DesEncryptBlock(schedule, block); });
}

std::int32_t DesDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                              const std::uint8_t key[8]) {
  if (key == nullptr) return kBufferRefused;
  const DesKeySchedule schedule = DesScheduleKey(key);
  return DecryptWholeBlocks<kDesBlockSize>(out, outCapacity, in, cipherLength,
                                           [&](std::uint8_t* block) { DesDecryptBlock(schedule, block); });
}

std::int32_t TripleDesEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                                    const std::uint8_t key[24]) {
  if (key == nullptr) return kBufferRefused;
  const TripleDesKeys keys = ScheduleTripleKey(key);
  return EncryptBufferForm<kDesBlockSize>(out, outCapacity, in, length,
                                          [&](std::uint8_t* block) { TripleEncrypt(keys, block); });
}

std::int32_t TripleDesDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in,
                                    std::int32_t cipherLength, const std::uint8_t key[24]) {
  if (key == nullptr) return kBufferRefused;
  const TripleDesKeys keys = ScheduleTripleKey(key);
  return DecryptStoredLength<kDesBlockSize>(out, outCapacity, in, cipherLength,
                                            [&](std::uint8_t* block) { TripleDecrypt(keys, block); });
}

DesTables DesStandardTables() {
  // The pointers refer to static arrays, so they stay valid and must not be freed. The fields all
  // have one type, so two swapped entries would still compile; the order has to follow DesTables.
  return {kInitialPermutation.data(), kFinalPermutation.data(), kExpansion.data(), kPermutation.data(),
          kPermutedChoice1.data(),    kPermutedChoice2.data(),  kSboxes.data(),    kRotations.data()};
}

}  // namespace vexa::crypto
