// A second implementation of the SEED-based cipher, written for the tests on its own
// from the cipher's description and sharing no code with the library: S-boxes from the
// field arithmetic with the affine maps given by their columns, G from the masked bytes
// directly, 64-bit key rotations, Feistel rounds with swaps, the variant's changes
// written in place (no switches). Slow and plain on purpose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::test::second_seed {

using std::size_t;
using Block = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 16>;

// K(1,0), K(1,1), ..., K(16,1).
std::array<std::uint32_t, 32> RoundKeys(const Key& key);
std::uint32_t G(std::uint32_t x);
Block Encrypt(const Key& key, const Block& plain);
Block Decrypt(const Key& key, const Block& cipher);

// The CBC buffer form: u32 L little-endian, then the chained blocks of the zero-filled text.
std::vector<std::uint8_t> CbcEncrypt(const Key& key, const Block& iv, const std::vector<std::uint8_t>& plain);
// The ECB buffer form.
std::vector<std::uint8_t> EcbEncrypt(const Key& key, const std::vector<std::uint8_t>& plain);

}  // namespace vexa::test::second_seed
