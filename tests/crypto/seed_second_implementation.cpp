/*
 * Computes a little-endian variant of the SEED block cipher from its arithmetic, with S-boxes
 * worked out from powers in GF(2^8) instead of stored as tables. The buffer calls write a length
 * prefix, zero-fill the last block and pass each block to Encrypt, which expands the key and runs
 * sixteen Feistel rounds. Key expansion and round function both rest on G, which reads S-boxes
 * built on first use and constant from then on.
 */
#include "crypto/seed_second_implementation.h"

namespace vexa::test::second_seed {
namespace {

// Multiplication in GF(2^8) modulo x^8 + x^6 + x^5 + x + 1.
std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint16_t result = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (b & (1 << bit)) result ^= static_cast<std::uint16_t>(a << bit);
  // The product can reach bit 14 and is reduced from the top down, because each XOR may set lower
  // bits that a later pass must clear. For example 0x80 times 2 is 0x100, and XOR with 0x163
  // leaves 0x63.
  for (int bit = 15; bit >= 8; --bit)
    if (result & (1 << bit)) result ^= static_cast<std::uint16_t>(0x163 << (bit - 8));
  return static_cast<std::uint8_t>(result);
}

std::uint8_t Power(std::uint8_t x, int exponent) {
  std::uint8_t result = 1;
  for (int i = 0; i < exponent; ++i) result = Mul(result, x);
  return result;
}

// Affine map: the XOR of the columns picked by the bits of v (column 0 for bit 0).
std::uint8_t Affine(const std::uint8_t (&columns)[8], std::uint8_t v, std::uint8_t constant) {
  std::uint8_t out = constant;
  for (int bit = 0; bit < 8; ++bit)
    if (v & (1 << bit)) out ^= columns[bit];
  return out;
}

struct Boxes {
  std::uint8_t s1[256], s2[256];
  Boxes() {
    const std::uint8_t a1[8] = {0x2C, 0xD0, 0x69, 0xC2, 0x41, 0x44, 0x58, 0xE2};
    const std::uint8_t a2[8] = {0xD0, 0x2A, 0xE1, 0x2C, 0x21, 0x30, 0xA2, 0x6C};
    // The counter is an int because an 8-bit one would wrap before reaching 256. Entry 0 is the
    // bare constant, 0xA9 or 0x38, since powers of 0 are 0; entry 1 adds column 0, so s1[1] is
    // 0xA9 ^ 0x2C = 0x85.
    for (int x = 0; x < 256; ++x) {
      s1[x] = Affine(a1, Power(static_cast<std::uint8_t>(x), 247), 0xA9);
      s2[x] = Affine(a2, Power(static_cast<std::uint8_t>(x), 251), 0x38);
    }
  }
};

const Boxes& TheBoxes() {
  static const Boxes boxes;
  return boxes;
}

// Each constant is the one before it rotated left by one bit: 0x9e3779b9 gives 0x3c6ef373.
const std::uint32_t kKc[16] = {0x9e3779b9, 0x3c6ef373, 0x78dde6e6, 0xf1bbcdcc, 0xe3779b99, 0xc6ef3733,
                               0x8dde6e67, 0x1bbcdccf, 0x3779b99e, 0x6ef3733c, 0xdde6e678, 0xbbcdccf1,
                               0x779b99e3, 0xef3733c6, 0xde6e678d, 0xbcdccf1b};

std::uint32_t Le(const std::uint8_t* p) {
  // The top byte is widened before the shift, since as a promoted int it could run into the sign
  // bit. Bytes 01 02 03 04 give 0x04030201.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = v >> 24;
}

// The variant's round function on the right half (r0, r1) with key pair (k0, k1): r0
// meets the second key word, r1 the first, and the first mix adds.
void F(std::uint32_t r0, std::uint32_t r1, std::uint32_t k0, std::uint32_t k1, std::uint32_t& out0,
       std::uint32_t& out1) {
  const std::uint32_t c = r0 ^ k1;
  const std::uint32_t d = r1 ^ k0;
  const std::uint32_t a = G(c + d);
  const std::uint32_t b = G(a + c);
  // out1 has to be set first, because out0 is built from it. The additions wrap modulo 2^32.
  out1 = G(b + a);
  out0 = out1 + b;
}

Block Run(const std::array<std::uint32_t, 32>& keys, const Block& in, bool reverse) {
  std::uint32_t l0 = Le(&in[12]), l1 = Le(&in[8]), r0 = Le(&in[4]), r1 = Le(&in[0]);
  for (int i = 0; i < 16; ++i) {
    // Decryption is the same network with the key pairs taken from 15 down to 0.
    const int k = reverse ? 15 - i : i;
    std::uint32_t f0, f1;
    F(r0, r1, keys[2 * k], keys[2 * k + 1], f0, f1);
    // Both new words are computed before the left half is overwritten, as they need its old value.
    const std::uint32_t n0 = l0 ^ f0, n1 = l1 ^ f1;
    l0 = r0;
    l1 = r1;
    r0 = n0;
    r1 = n1;
  }
  // The last swap is undone: output R16 || L16, first word at bytes 12-15.
  Block out{};
  PutLe(&out[12], r0);
  PutLe(&out[8], r1);
  PutLe(&out[4], l0);
  PutLe(&out[0], l1);
  return out;
}

std::vector<std::uint8_t> Prefixed(size_t length) {
  std::vector<std::uint8_t> out(4);
  PutLe(out.data(), static_cast<std::uint32_t>(length));
  return out;
}

}  // namespace

std::uint32_t G(std::uint32_t x) {
  const Boxes& b = TheBoxes();
  // Each mask clears a different pair of bits, so every output bit is the XOR of three S-box bits.
  // For x = 0 the low byte is 0xA8 ^ 0x30 ^ 0x89 ^ 0x38 = 0x29.
  const std::uint8_t m0 = 0xfc, m1 = 0xf3, m2 = 0xcf, m3 = 0x3f;
  const std::uint8_t y0 = b.s1[x & 0xFF], y1 = b.s2[(x >> 8) & 0xFF], y2 = b.s1[(x >> 16) & 0xFF], y3 = b.s2[x >> 24];
  const std::uint32_t z0 = (y0 & m0) ^ (y1 & m1) ^ (y2 & m2) ^ (y3 & m3);
  const std::uint32_t z1 = (y0 & m1) ^ (y1 & m2) ^ (y2 & m3) ^ (y3 & m0);
  const std::uint32_t z2 = (y0 & m2) ^ (y1 & m3) ^ (y2 & m0) ^ (y3 & m1);
  const std::uint32_t z3 = (y0 & m3) ^ (y1 & m0) ^ (y2 & m1) ^ (y3 & m2);
  return z3 << 24 | z2 << 16 | z1 << 8 | z0;
}

std::array<std::uint32_t, 32> RoundKeys(const Key& key) {
  std::uint64_t ab = static_cast<std::uint64_t>(Le(&key[0])) << 32 | Le(&key[4]);
  std::uint64_t cd = static_cast<std::uint64_t>(Le(&key[8])) << 32 | Le(&key[12]);
  std::array<std::uint32_t, 32> keys{};
  for (int i = 1; i <= 16; ++i) {
    const std::uint32_t a = static_cast<std::uint32_t>(ab >> 32), b = static_cast<std::uint32_t>(ab);
    const std::uint32_t c = static_cast<std::uint32_t>(cd >> 32), d = static_cast<std::uint32_t>(cd);
    keys[2 * (i - 1)] = G(a + c - kKc[i - 1]);
    keys[2 * (i - 1) + 1] = G(b - d + kKc[i - 1]);
    // Rotation comes after the round's two keys are taken, so round 1 uses the key as loaded. Odd
    // rounds turn the first half right by a byte, even rounds the second half left.
    if (i % 2 == 1)
      ab = (ab >> 8) | (ab << 56);
    else
      cd = (cd << 8) | (cd >> 56);
  }
  return keys;
}

Block Encrypt(const Key& key, const Block& plain) { return Run(RoundKeys(key), plain, false); }
Block Decrypt(const Key& key, const Block& cipher) { return Run(RoundKeys(key), cipher, true); }

std::vector<std::uint8_t> CbcEncrypt(const Key& key, const Block& iv, const std::vector<std::uint8_t>& plain) {
  // The prefix stays outside the encryption and the chain. 20 bytes give 4 + 32 = 36, and empty
  // input gives the prefix alone.
  std::vector<std::uint8_t> out = Prefixed(plain.size());
  Block chain = iv;
  for (size_t at = 0; at < plain.size(); at += 16) {
    Block block{};
    for (size_t i = 0; i < 16 && at + i < plain.size(); ++i) block[i] = plain[at + i];
    // Covers all 16 bytes, so the zero fill of a short last block is chained too.
    for (size_t i = 0; i < 16; ++i) block[i] ^= chain[i];
    chain = Encrypt(key, block);
    out.insert(out.end(), chain.begin(), chain.end());
  }
  return out;
}

std::vector<std::uint8_t> EcbEncrypt(const Key& key, const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out = Prefixed(plain.size());
  for (size_t at = 0; at < plain.size(); at += 16) {
    // Starts as zeros, which become the fill when fewer than 16 bytes remain.
    Block block{};
    for (size_t i = 0; i < 16 && at + i < plain.size(); ++i) block[i] = plain[at + i];
    const Block cipher = Encrypt(key, block);
    out.insert(out.end(), cipher.begin(), cipher.end());
  }
  return out;
}

}  // namespace vexa::test::second_seed
