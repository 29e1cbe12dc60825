// Skin packs written byte by byte, including malformed ones the builder refuses to
// write, and RGNDATA blocks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/skin_pack.h"

namespace vexa::test {

// Builds test inputs as plain byte vectors, appending little-endian fields in file order. PutU16
// and PutU32 grow a vector at its end, PatchU32 overwrites a field in bytes already written, and
// RawPack and RgnData use the append helpers to lay out whole blocks. A test can take a
// well-formed block and damage one field of it afterwards.
inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites in place and never grows the vector: at() throws std::out_of_range when the four
// bytes do not all fit.
inline void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct RawEntry {
  std::uint16_t type;
  std::uint32_t id;
  std::vector<std::uint8_t> payload;
};

// A pack laid out as the builder lays it out, without its checks.
inline std::vector<std::uint8_t> RawPack(const std::vector<RawEntry>& entries) {
  namespace f = platform::skin_pack_format;
  // The total size is worked out before any byte is written, because the header that stores it
  // comes before the table and the payloads.
  std::size_t size = f::kHeaderSize + entries.size() * f::kEntrySize;
  for (const RawEntry& e : entries) size += e.payload.size();
  std::vector<std::uint8_t> out(f::kMagic, f::kMagic + 4);
  PutU16(out, f::kVersion);
  PutU16(out, 0);
  PutU32(out, static_cast<std::uint32_t>(entries.size()));
  PutU32(out, static_cast<std::uint32_t>(size));
  // Payloads follow the table in entry order without padding, so a running sum gives each offset.
  // With payloads of 3 and 5 bytes the second starts 3 bytes after the first.
  std::size_t offset = f::kHeaderSize + entries.size() * f::kEntrySize;
  for (const RawEntry& e : entries) {
    PutU16(out, e.type);
    PutU16(out, 0);
    PutU32(out, e.id);
    PutU32(out, static_cast<std::uint32_t>(offset));
    PutU32(out, static_cast<std::uint32_t>(e.payload.size()));
    offset += e.payload.size();
  }
  for (const RawEntry& e : entries) out.insert(out.end(), e.payload.begin(), e.payload.end());
  return out;
}

struct RgnRect {
  std::int32_t left, top, right, bottom;
};

// An RGNDATA block of rectangles with a correct header.
inline std::vector<std::uint8_t> RgnData(const std::vector<RgnRect>& rects) {
  std::vector<std::uint8_t> out;
  // The header is 32 bytes: its own size, the type (1 for rectangles), the count and the bytes of
  // rectangle data at 16 each. Two rectangles make 32 + 32 = 64 bytes.
  PutU32(out, 32);
  PutU32(out, 1);
  PutU32(out, static_cast<std::uint32_t>(rects.size()));
  PutU32(out, static_cast<std::uint32_t>(rects.size() * 16));
  for (int i = 0; i < 4; ++i) PutU32(out, 0);  // bounding rectangle, not read
  for (const RgnRect& r : rects)
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) PutU32(out, static_cast<std::uint32_t>(v));
  return out;
}

}  // namespace vexa::test
