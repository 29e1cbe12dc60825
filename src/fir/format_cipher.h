// The data-block cipher of each FIR format, with the format's key and chaining value
// (format_keys.h):
//   1, 2, 3  SEED-based cipher, CBC buffer form: 4 + L + p bytes, p fills 16-byte blocks;
//   4        AES-128, CBC, PKCS#7: L rounded up to a whole block, one more when L is whole;
//   5        triple DES buffer form: 4 + L + p bytes, p fills 8-byte blocks;
//   6        AES-256, CBC, PKCS#7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::fir {

// Encrypts `length` plain bytes into `out`; 13 for an unknown format, 4 when the block is
// too large for the cipher.
std::uint32_t EncryptDataBlock(std::uint32_t format, const std::uint8_t* plain, size_t length,
                               std::vector<std::uint8_t>& out);

// Decrypts a `length`-byte cipher text into `out` (the plain block). The cipher text must
// be exactly as long as its plain length implies: for the length-prefixed forms the
// stored length must need exactly `length` bytes (12 otherwise); AES needs whole blocks
// and good padding (4 otherwise). 13 for an unknown format.
std::uint32_t DecryptDataBlock(std::uint32_t format, const std::uint8_t* cipher, size_t length,
                               std::vector<std::uint8_t>& out);

}  // namespace vexa::fir
