// CRC-32 of every map extraction hands to its debug sink, by map name, and the singular
// points: what the golden tests pin and what extraction_digest prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "algorithm/extract/debug_sink.h"

namespace vexa::test {

// The reflected CRC-32 (polynomial 0xEDB88320) by a byte table built here from the
// polynomial: independent of the library's own, and fast enough for every map of every
// print the tests extract.
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu];
  return crc ^ 0xFFFFFFFFu;
}

class CrcSink : public algorithm::ExtractionSink {
 public:
  void OnMap(std::string_view name, algorithm::MapKind, std::int32_t width, std::int32_t height,
             const std::uint8_t* pixels) override {
    crcs[std::string(name)] = Crc32(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  void OnSingularPoints(const algorithm::SingularPoints& found) override { points = found; }
  std::map<std::string, std::uint32_t> crcs;
  algorithm::SingularPoints points;
};

}  // namespace vexa::test
