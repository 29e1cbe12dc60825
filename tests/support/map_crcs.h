// CRC-32 of every map extraction hands to its debug sink, by map name, and the singular
// points: what the golden tests pin and what extraction_digest prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "algorithm/extract/debug_sink.h"

namespace vexa::test {

// The reflected CRC-32 (polynomial 0xEDB88320), bit by bit: independent of the library's own.
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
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
