#include "fir/crc32.h"

namespace vexa::fir {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

const std::array<uint32_t, 256>& Crc32Table() { return kTable; }

uint32_t Crc32Extend(uint32_t crc, const uint8_t* data, size_t length) {
  uint32_t state = ~crc;
  for (size_t i = 0; i < length; ++i) state = kTable[(state ^ data[i]) & 0xFFu] ^ (state >> 8);
  return ~state;
}

uint32_t Crc32(const uint8_t* data, size_t length) { return Crc32Extend(0, data, length); }

}  // namespace vexa::fir
