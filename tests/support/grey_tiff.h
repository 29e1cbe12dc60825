// Reading 8-bit grey TIFF images (uncompressed, one sample per pixel, any number of
// strips) for tests and benchmarks. Everything else is refused with an empty image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vexa::test {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, 0 black
  bool empty() const { return pixels.empty(); }
};

namespace tiff_detail {

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  bool little;
  bool ok = true;
  std::uint32_t Read(std::size_t at, int size) {
    if (at + size > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint32_t b = bytes[at + i];
      v |= little ? b << (8 * i) : b << (8 * (size - 1 - i));
    }
    return v;
  }
};

}  // namespace tiff_detail

inline GreyImage DecodeGreyTiff(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8) return {};
  const bool little = bytes[0] == 'I' && bytes[1] == 'I';
  if (!little && !(bytes[0] == 'M' && bytes[1] == 'M')) return {};
  tiff_detail::Reader r{bytes, little};
  if (r.Read(2, 2) != 42) return {};
  const std::uint32_t ifd = r.Read(4, 4);
  const std::uint32_t entries = r.Read(ifd, 2);
  std::uint32_t width = 0, height = 0, bits = 8, compression = 1, samples = 1, photometric = 1, rowsPerStrip = 0;
  std::vector<std::uint32_t> offsets, counts;
  for (std::uint32_t i = 0; i < entries && r.ok; ++i) {
    const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
    const std::uint32_t tag = r.Read(e, 2), type = r.Read(e + 2, 2), count = r.Read(e + 4, 4);
    const int size = type == 3 ? 2 : 4;
    auto values = [&] {
      std::vector<std::uint32_t> v;
      const std::size_t at = static_cast<std::size_t>(count) * size <= 4 ? e + 8 : r.Read(e + 8, 4);
      for (std::uint32_t k = 0; k < count && k < (1u << 20) && r.ok; ++k) v.push_back(r.Read(at + k * size, size));
      return v;
    };
    const std::uint32_t first = size == 2 ? r.Read(e + 8, 2) : r.Read(e + 8, 4);
    switch (tag) {
      case 256: width = first; break;
      case 257: height = first; break;
      case 258: bits = first; break;
      case 259: compression = first; break;
      case 262: photometric = first; break;
      case 273: offsets = values(); break;
      case 277: samples = first; break;
      case 278: rowsPerStrip = first; break;
      case 279: counts = values(); break;
      default: break;
    }
  }
  if (!r.ok || bits != 8 || compression != 1 || samples != 1 || photometric > 1 || width == 0 || height == 0 ||
      width > 16384 || height > 16384 || offsets.size() != counts.size())
    return {};
  (void)rowsPerStrip;
  GreyImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  const std::size_t area = static_cast<std::size_t>(width) * height;
  for (std::size_t s = 0; s < offsets.size(); ++s) {
    if (static_cast<std::size_t>(offsets[s]) + counts[s] > bytes.size()) return {};
    image.pixels.insert(image.pixels.end(), bytes.begin() + offsets[s], bytes.begin() + offsets[s] + counts[s]);
  }
  if (image.pixels.size() < area) return {};
  image.pixels.resize(area);
  if (photometric == 0)  // white is zero: turn into black-is-zero
    for (auto& p : image.pixels) p = static_cast<std::uint8_t>(255 - p);
  return image;
}

inline GreyImage ReadGreyTiff(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeGreyTiff(bytes);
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
