#include "fir/crypto/seed.h"

#include <array>
#include <cstring>

namespace vexa::crypto {
namespace {

// ---- Tables, built at compile time from the definitions of RFC 4269 ----
// S1(x) = A1 * x^247 xor 0xA9 and S2(x) = A2 * x^251 xor 0x38 over GF(2^8) modulo
// x^8 + x^6 + x^5 + x + 1; each matrix row gives one output bit (most significant first)
// as the parity of the row masked with the input.

constexpr unsigned kFieldPolynomial = 0x163;
constexpr std::array<std::uint8_t, 8> kMatrixA1 = {0x8A, 0xFE, 0x85, 0x42, 0x45, 0x21, 0x88, 0x14};
constexpr std::array<std::uint8_t, 8> kMatrixA2 = {0x45, 0x85, 0xFE, 0x21, 0x8A, 0x88, 0x42, 0x14};

constexpr std::uint8_t FieldMultiply(std::uint8_t a, std::uint8_t b) {
  unsigned x = a;
  unsigned product = 0;
  while (b != 0) {
    if (b & 1) product ^= x;
    x <<= 1;
    if (x & 0x100) x ^= kFieldPolynomial;
    b >>= 1;
  }
  return static_cast<std::uint8_t>(product);
}

constexpr std::uint8_t FieldPower(std::uint8_t a, unsigned exponent) {
  std::uint8_t result = 1;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = FieldMultiply(result, a);
    a = FieldMultiply(a, a);
  }
  return result;
}

constexpr std::uint8_t Parity(unsigned x) {
  x ^= x >> 4;
  x ^= x >> 2;
  x ^= x >> 1;
  return static_cast<std::uint8_t>(x & 1);
}

constexpr std::array<std::uint8_t, 256> MakeSbox(const std::array<std::uint8_t, 8>& matrix, unsigned exponent,
                                                 std::uint8_t constant) {
  std::array<std::uint8_t, 256> box{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t power = FieldPower(static_cast<std::uint8_t>(x), exponent);
    unsigned value = 0;
    for (int row = 0; row < 8; ++row) value = (value << 1) | Parity(matrix[row] & power);
    box[x] = static_cast<std::uint8_t>(value ^ constant);
  }
  return box;
}

constexpr std::array<std::uint8_t, 256> kS1 = MakeSbox(kMatrixA1, 247, 0xA9);
constexpr std::array<std::uint8_t, 256> kS2 = MakeSbox(kMatrixA2, 251, 0x38);

// SSk spreads an S-box value over the four bytes of a word with the masks of G, each
// table starting at its own mask.
constexpr std::array<std::uint8_t, 4> kMasks = {0xFC, 0xF3, 0xCF, 0x3F};

constexpr std::array<std::uint32_t, 256> MakeSsTable(const std::array<std::uint8_t, 256>& box, int firstMask) {
  std::array<std::uint32_t, 256> table{};
  for (int x = 0; x < 256; ++x) {
    std::uint32_t word = 0;
    for (int byte = 0; byte < 4; ++byte)
      word |= std::uint32_t{static_cast<std::uint8_t>(box[x] & kMasks[(firstMask + byte) % 4])} << (8 * byte);
    table[x] = word;
  }
  return table;
}

constexpr std::array<std::array<std::uint32_t, 256>, 4> kSs = {MakeSsTable(kS1, 0), MakeSsTable(kS2, 1),
                                                               MakeSsTable(kS1, 2), MakeSsTable(kS2, 3)};

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

// KCi = the golden-ratio constant 0x9E3779B9 rotated left by i.
constexpr std::array<std::uint32_t, 16> MakeKeyConstants() {
  std::array<std::uint32_t, 16> constants{};
  for (int i = 0; i < 16; ++i) constants[i] = RotateLeft(0x9E3779B9u, i);
  return constants;
}

constexpr std::array<std::uint32_t, 16> kKeyConstants = MakeKeyConstants();

// ---- Words ----

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void StoreBigEndian(std::uint32_t w, std::uint8_t* p) {
  for (int i = 3; i >= 0; --i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}
inline void StoreLittleEndian(std::uint32_t w, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}

// SEED's words L0, L1, R0, R1 of a 16-byte block.
struct Halves {
  std::uint32_t l0, l1, r0, r1;
};

Halves LoadBlock(const SeedFlavor& flavor, const std::uint8_t* in) {
  std::uint32_t w[4];
  for (int i = 0; i < 4; ++i)
    w[i] = flavor.littleEndianReversedBlockWords ? LoadLittleEndian(in + 12 - 4 * i) : LoadBigEndian(in + 4 * i);
  return {w[0], w[1], w[2], w[3]};
}

// Writes SEED's output words in order (the first one at bytes 0-3, or at 12-15 reversed).
void StoreBlock(const SeedFlavor& flavor, const std::uint32_t (&words)[4], std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    if (flavor.littleEndianReversedBlockWords)
      StoreLittleEndian(words[i], out + 12 - 4 * i);
    else
      StoreBigEndian(words[i], out + 4 * i);
  }
}

// One round: (l0, l1) ^= F(r0, r1) under the round's key pair.
void Round(const SeedFlavor& flavor, std::uint32_t& l0, std::uint32_t& l1, std::uint32_t r0, std::uint32_t r1,
           const std::uint32_t* key) {
  std::uint32_t t0 = r0 ^ (flavor.swappedKeyPairing ? key[1] : key[0]);
  std::uint32_t t1 = r1 ^ (flavor.swappedKeyPairing ? key[0] : key[1]);
  t1 = SeedG(flavor.additiveFirstMix ? t1 + t0 : t1 ^ t0);
  t0 = SeedG(t0 + t1);
  t1 = SeedG(t1 + t0);
  t0 += t1;
  l0 ^= t0;
  l1 ^= t1;
}

void RunRounds(const SeedFlavor& flavor, const SeedRoundKeys& keys, bool decrypt, const std::uint8_t* in,
               std::uint8_t* out) {
  Halves h = LoadBlock(flavor, in);
  for (int round = 0; round < 16; ++round) {
    const std::uint32_t* key = keys.words + 2 * (decrypt ? 15 - round : round);
    if (round % 2 == 0)
      Round(flavor, h.l0, h.l1, h.r0, h.r1, key);
    else
      Round(flavor, h.r0, h.r1, h.l0, h.l1, key);
  }
  // Sixteen rounds without the last swap: R16 comes out first.
  const std::uint32_t output[4] = {h.r0, h.r1, h.l0, h.l1};
  StoreBlock(flavor, output, out);
}

void WordsToBytes(const std::uint32_t block[4], std::uint8_t bytes[16]) {
  for (int i = 0; i < 4; ++i) StoreLittleEndian(block[i], bytes + 4 * i);
}
void BytesToWords(const std::uint8_t bytes[16], std::uint32_t block[4]) {
  for (int i = 0; i < 4; ++i) block[i] = LoadLittleEndian(bytes + 4 * i);
}

void XorBlock(std::uint8_t* target, const std::uint8_t* other) {
  for (int i = 0; i < kSeedBlockSize; ++i) target[i] ^= other[i];
}

}  // namespace

std::uint32_t SeedG(std::uint32_t x) {
  return kSs[0][x & 0xFF] ^ kSs[1][(x >> 8) & 0xFF] ^ kSs[2][(x >> 16) & 0xFF] ^ kSs[3][x >> 24];
}

SeedRoundKeys SeedScheduleKey(const SeedFlavor& flavor, const std::uint8_t key[16]) {
  std::uint32_t w[4];
  for (int i = 0; i < 4; ++i)
    w[i] = flavor.littleEndianKeyWords ? LoadLittleEndian(key + 4 * i) : LoadBigEndian(key + 4 * i);
  std::uint32_t a = w[0], b = w[1], c = w[2], d = w[3];
  SeedRoundKeys keys{};
  for (int i = 0; i < 16; ++i) {
    keys.words[2 * i] = SeedG(a + c - kKeyConstants[i]);
    keys.words[2 * i + 1] = SeedG(b - d + kKeyConstants[i]);
    if (i % 2 == 0) {  // A || B rotates right by 8
      const std::uint32_t t = a;
      a = (a >> 8) | (b << 24);
      b = (b >> 8) | (t << 24);
    } else {  // C || D rotates left by 8
      const std::uint32_t t = c;
      c = (c << 8) | (d >> 24);
      d = (d << 8) | (t >> 24);
    }
  }
  return keys;
}

void SeedEncryptBytes(const SeedFlavor& flavor, const SeedRoundKeys& keys, const std::uint8_t in[16],
                      std::uint8_t out[16]) {
  RunRounds(flavor, keys, false, in, out);
}

void SeedDecryptBytes(const SeedFlavor& flavor, const SeedRoundKeys& keys, const std::uint8_t in[16],
                      std::uint8_t out[16]) {
  RunRounds(flavor, keys, true, in, out);
}

void SeedKeySchedule(std::uint32_t roundKeys[32], const std::uint8_t key[16]) {
  const SeedRoundKeys keys = SeedScheduleKey(kSeedVariant, key);
  std::memcpy(roundKeys, keys.words, sizeof keys.words);
}

namespace {
SeedRoundKeys FromArray(const std::uint32_t roundKeys[32]) {
  SeedRoundKeys keys;
  std::memcpy(keys.words, roundKeys, sizeof keys.words);
  return keys;
}

void CryptWords(std::uint32_t block[4], const std::uint32_t roundKeys[32], bool decrypt) {
  std::uint8_t bytes[kSeedBlockSize];
  WordsToBytes(block, bytes);
  RunRounds(kSeedVariant, FromArray(roundKeys), decrypt, bytes, bytes);
  BytesToWords(bytes, block);
}
}  // namespace

void SeedEncryptBlock(std::uint32_t block[4], const std::uint32_t roundKeys[32]) {
  CryptWords(block, roundKeys, false);
}
void SeedDecryptBlock(std::uint32_t block[4], const std::uint32_t roundKeys[32]) { CryptWords(block, roundKeys, true); }

void SeedCryptBlock(std::uint8_t block[16], const std::uint8_t key[16], std::int32_t flag) {
  RunRounds(kSeedVariant, SeedScheduleKey(kSeedVariant, key), flag != kSeedEncrypt, block, block);
}

std::int32_t SeedEncryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                               const std::uint8_t key[16]) {
  if (key == nullptr) return kBufferRefused;
  const SeedRoundKeys keys = SeedScheduleKey(kSeedVariant, key);
  return EncryptBufferForm<kSeedBlockSize>(
      out, outCapacity, in, length, [&](std::uint8_t* block) { SeedEncryptBytes(kSeedVariant, keys, block, block); });
}

std::int32_t SeedDecryptBuffer(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                               const std::uint8_t key[16]) {
  if (key == nullptr) return kBufferRefused;
  const SeedRoundKeys keys = SeedScheduleKey(kSeedVariant, key);
  return DecryptWholeBlocks<kSeedBlockSize>(out, outCapacity, in, cipherLength, [&](std::uint8_t* block) {
    SeedDecryptBytes(kSeedVariant, keys, block, block);
  });
}

std::int32_t SeedCbcEncrypt(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                            const std::uint8_t key[16], const std::uint8_t iv[16]) {
  if (key == nullptr || iv == nullptr) return kBufferRefused;
  const SeedRoundKeys keys = SeedScheduleKey(kSeedVariant, key);
  std::uint8_t chain[kSeedBlockSize];
  std::memcpy(chain, iv, sizeof chain);
  return EncryptBufferForm<kSeedBlockSize>(out, outCapacity, in, length, [&](std::uint8_t* block) {
    XorBlock(block, chain);
    SeedEncryptBytes(kSeedVariant, keys, block, block);
    std::memcpy(chain, block, sizeof chain);
  });
}

std::int32_t SeedCbcDecrypt(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t cipherLength,
                            const std::uint8_t key[16], const std::uint8_t iv[16]) {
  if (key == nullptr || iv == nullptr) return kBufferRefused;
  const SeedRoundKeys keys = SeedScheduleKey(kSeedVariant, key);
  std::uint8_t chain[kSeedBlockSize];
  std::memcpy(chain, iv, sizeof chain);
  return DecryptStoredLength<kSeedBlockSize>(out, outCapacity, in, cipherLength, [&](std::uint8_t* block) {
    std::uint8_t cipher[kSeedBlockSize];
    std::memcpy(cipher, block, sizeof cipher);
    SeedDecryptBytes(kSeedVariant, keys, block, block);
    XorBlock(block, chain);
    std::memcpy(chain, cipher, sizeof chain);
  });
}

std::optional<std::uint32_t> SeedCbcPlainLength(const std::uint8_t* cipherText, size_t length) {
  if (cipherText == nullptr || length < static_cast<size_t>(kLengthPrefixBytes)) return std::nullopt;
  return ReadLengthPrefix(cipherText);
}

const std::uint32_t* SeedSsTable(int index) { return index >= 0 && index < 4 ? kSs[index].data() : nullptr; }

const std::uint8_t* SeedSbox(int index) {
  if (index == 1) return kS1.data();
  if (index == 2) return kS2.data();
  return nullptr;
}

const std::uint32_t* SeedKeyConstants() { return kKeyConstants.data(); }

}  // namespace vexa::crypto
