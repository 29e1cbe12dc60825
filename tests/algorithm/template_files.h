// Reading template and record files from the shared reference folders in tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/shared_data.h"

namespace vexa::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the independent template readings (reference/templates/).
inline Bytes ReferenceTemplateFile(const std::string& name) {
  return ReadFileBytes(SharedPath("reference/templates/" + name));
}

// `bytes` zero-padded (or cut) to `size`: the caller's zeroed buffer of a template size.
inline Bytes Padded(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

}  // namespace vexa::test
