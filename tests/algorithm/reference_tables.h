// Test helpers for fixed tables: CRC-32 of a table of integers (each value as a
// little-endian signed 32-bit integer, the form the reference CSVs are pinned in) and
// a reader for the reference CSV files.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"

namespace vexa::test {

inline std::uint32_t Crc32OfInts(const std::vector<std::int32_t>& values) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) {
      crc ^= (u >> (8 * b)) & 0xFFu;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

// All integers of a reference table CSV in file order; empty when the file is missing.
inline std::vector<std::int32_t> ReadReferenceCsv(const std::string& name) {
  std::vector<std::int32_t> values;
  std::ifstream in(SharedPath("reference/tables/" + name));
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) {
      if (!cell.empty()) values.push_back(std::stoi(cell));
    }
  }
  return values;
}

}  // namespace vexa::test
