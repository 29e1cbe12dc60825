// Keys and chaining values of the data-block ciphers, one set per FIR format.
//
// These are format constants, not secrets: every copy of the library carries them, so
// anyone holding the library can decrypt a stored FIR. They obscure the data block
// (a casual reader sees no minutiae or images) but protect nothing. A FIR written by one
// build is read by another only with the same values, so they never change; golden
// vectors in the tests pin them.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::fir {

// Formats 1, 2 and 3: the SEED-based cipher, CBC buffer form.
extern const std::array<std::uint8_t, 16> kSeedFormatKey;
extern const std::array<std::uint8_t, 16> kSeedFormatChainingValue;
// Format 4: AES-128, CBC with a zero chaining value, PKCS#7 padding.
extern const std::array<std::uint8_t, 16> kAes128FormatKey;
// Format 5: triple DES buffer form (three 8-byte DES keys).
extern const std::array<std::uint8_t, 24> kTripleDesFormatKey;
// Format 6: AES-256, CBC with a zero chaining value, PKCS#7 padding.
extern const std::array<std::uint8_t, 32> kAes256FormatKey;

}  // namespace vexa::fir
