/*
 * Computes CRC-32 with lookup tables built at compile time, taking eight bytes per step and
 * finishing the tail byte by byte. Crc32 is Crc32Extend started from 0, so both share one loop.
 */
#include "fir/crc32.h"

namespace vexa::fir {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

using Table = std::array<std::uint32_t, 256>;

constexpr Table MakeTable() {
  Table table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    // Low bits leave first. For i = 128 seven plain shifts give 1, and the eighth applies the
    // polynomial, so table[128] is 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

// Slice k advances the CRC of a byte by k more zero bytes, so that eight bytes can be
// taken per step (the result is that of the byte-wise loop).
constexpr std::array<Table, 8> MakeSlices() {
  std::array<Table, 8> slices{};
  slices[0] = MakeTable();
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i) slices[k][i] = (slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFFu];
  return slices;
}

constexpr std::array<Table, 8> kSlices = MakeSlices();
constexpr const Table& kTable = kSlices[0];

inline std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

const std::array<std::uint32_t, 256>& Crc32Table() { return kTable; }

std::uint32_t Crc32Extend(std::uint32_t crc, const std::uint8_t* data, size_t length) {
  // Undoes the final complement of the previous call, which makes chaining work. A crc of 0
  // becomes the all-ones start value.
  std::uint32_t state = ~crc;
  for (; length >= 8; data += 8, length -= 8) {
    // The 32-bit state overlaps only the first four bytes. The first byte has seven more after it
    // and so uses slice 7; the last uses slice 0.
    const std::uint32_t one = LoadLittleEndian(data) ^ state;
    const std::uint32_t two = LoadLittleEndian(data + 4);
    state = kSlices[7][one & 0xFFu] ^ kSlices[6][(one >> 8) & 0xFFu] ^ kSlices[5][(one >> 16) & 0xFFu] ^
            kSlices[4][one >> 24] ^ kSlices[3][two & 0xFFu] ^ kSlices[2][(two >> 8) & 0xFFu] ^
            kSlices[1][(two >> 16) & 0xFFu] ^ kSlices[0][two >> 24];
  }
  for (size_t i = 0; i < length; ++i) state = kTable[(state ^ data[i]) & 0xFFu] ^ (state >> 8);
  return ~state;
}

std::uint32_t Crc32(const std::uint8_t* data, size_t length) { return Crc32Extend(0, data, length); }

}  // namespace vexa::fir
