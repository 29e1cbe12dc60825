// CRC-32 of FIR records: the reflected polynomial 0xEDB88320, initial value all ones,
// final complement (the same checksum as zlib and PNG use).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::fir {

// The 256-entry lookup table, built at compile time.
const std::array<std::uint32_t, 256>& Crc32Table();

// CRC-32 of `length` bytes at `data` (0 for an empty input; `data` may be null then).
std::uint32_t Crc32(const std::uint8_t* data, size_t length);

// Continues a CRC-32 over more bytes: Crc32Extend(Crc32(a), b) == Crc32(a followed by b).
std::uint32_t Crc32Extend(std::uint32_t crc, const std::uint8_t* data, size_t length);

}  // namespace vexa::fir
