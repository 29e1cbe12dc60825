// Grey fingerprint images for tests and benchmarks, read with the simulated reader's
// decoder (uncompressed 8-bit grey TIFF or PGM); link vexa_sim_core.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "grey_image.h"

namespace vexa::test {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, 0 black
  bool empty() const { return pixels.empty(); }
};

// The image of a file; empty when it cannot be read or decoded.
inline GreyImage ReadGreyTiff(const std::filesystem::path& path) {
  auto decoded = sim::LoadGreyImage(path);
  if (!decoded) return {};
  return GreyImage{static_cast<int>(decoded->width), static_cast<int>(decoded->height), std::move(decoded->pixels)};
}

// Every .tif file of a folder, sorted by name.
inline std::vector<std::filesystem::path> TiffFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".tif") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vexa::test
