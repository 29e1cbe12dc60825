// Packed DIB bytes for tests: a picture given top row first, written in any layout a
// bitmap resource may hold.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/surface.h"

namespace vexa::test {

// The fields must agree with each other, as MakeDib does not check them: pixels needs width *
// height entries, and top_down must stay false with a core header, whose height has no sign to
// carry the order.
struct DibPicture {
  int width = 0;
  int height = 0;                     // rows of the picture
  int bits = 8;                       // 1, 4, 8, 24 or 32
  std::vector<std::uint32_t> pixels;  // top row first: table indices, or colours for 24/32 bits
  std::vector<platform::ui::Color> table;
  bool core_header = false;
  bool top_down = false;          // negative height (info headers only)
  // Kept apart from the table's size so that a test can make the two differ.
  std::uint32_t colors_used = 0;  // written to the header; the table is written as given
};

// Least significant byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline std::vector<std::uint8_t> MakeDib(const DibPicture& s) {
  std::vector<std::uint8_t> out;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const std::size_t stride = (static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.bits) + 31) / 32 * 4;
  if (s.core_header) {
    PutU32(out, 12);
    PutU16(out, static_cast<std::uint16_t>(s.width));
    PutU16(out, static_cast<std::uint16_t>(s.height));
    PutU16(out, 1);
    PutU16(out, static_cast<std::uint16_t>(s.bits));
  } else {
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(s.width));
    // A negative height marks rows stored top first; the cast keeps its two's complement bits, so
    // -2 is written as 0xFFFFFFFE.
    PutU32(out, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height));
    PutU16(out, 1);
    PutU16(out, static_cast<std::uint16_t>(s.bits));
    PutU32(out, 0);  // no compression
    PutU32(out, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(s.height)));
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, s.colors_used);
    PutU32(out, 0);
  }
  // Entries are blue, green, red; info headers add a fourth, zero byte, while core headers pack
  // them in three.
  for (platform::ui::Color c : s.table) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    if (!s.core_header) out.push_back(0);
  }
  for (int stored = 0; stored < s.height; ++stored) {
    // Bottom-up storage starts with the last row: of 3 rows, stored row 0 is picture row 2.
    const int y = s.top_down ? stored : s.height - 1 - stored;
    // Zeroed because the 1 and 4 bit cases OR into it, and the padding is never written.
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t v =
          s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)];
      const auto ux = static_cast<std::size_t>(x);
      switch (s.bits) {
        // The leftmost pixel takes the highest bit: x = 10 goes to byte 1, bit 5.
        case 1: row[ux / 8] = static_cast<std::uint8_t>(row[ux / 8] | ((v & 1) << (7 - ux % 8))); break;
        // Even columns take the high half of the byte.
        case 4: row[ux / 2] = static_cast<std::uint8_t>(row[ux / 2] | ((v & 0xF) << (ux % 2 == 0 ? 4 : 0))); break;
        case 8: row[ux] = static_cast<std::uint8_t>(v); break;
        default: {
          // Expects 24 or 32 bits; with 32, the fourth byte stays zero.
          const std::size_t bytes = static_cast<std::size_t>(s.bits) / 8;
          row[ux * bytes] = static_cast<std::uint8_t>(v);
          row[ux * bytes + 1] = static_cast<std::uint8_t>(v >> 8);
          row[ux * bytes + 2] = static_cast<std::uint8_t>(v >> 16);
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace vexa::test
