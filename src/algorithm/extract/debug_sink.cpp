#include "algorithm/extract/debug_sink.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace vexa::algorithm {

std::uint8_t DisplayGrey(MapKind kind, std::uint8_t v) {
  switch (kind) {
    case MapKind::Grey: return v;
    case MapKind::Mask: return v == 0 ? 0 : 255;
    case MapKind::Orientation: return (v & 0x7F) >= 120 || (v & 0x80) != 0 ? 255 : static_cast<std::uint8_t>(v * 2);
    case MapKind::Sector: return v >= 8 ? 255 : static_cast<std::uint8_t>(v * 30);
    case MapKind::Period: return v >= 252 ? 255 : v;
    case MapKind::Skeleton:
      switch (v & 0x7F) {
        case 0: return 255;
        case 1: return 0;
        case 3: return 160;
        case 5: return 96;
        default: return 200;
      }
  }
  return v;
}

PgmFolderSink::PgmFolderSink(std::filesystem::path folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
}

void PgmFolderSink::OnMap(std::string_view name, MapKind kind, std::int32_t width, std::int32_t height,
                          const std::uint8_t* pixels) {
  if (width <= 0 || height <= 0 || pixels == nullptr) return;
  char number[16];
  std::snprintf(number, sizeof number, "%02d_", count_++);
  std::ofstream out(folder_ / (prefix_ + number + std::string(name) + ".pgm"), std::ios::binary);
  out << "P5\n" << width << ' ' << height << "\n255\n";
  std::vector<char> row(static_cast<size_t>(width));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x)
      row[x] = static_cast<char>(DisplayGrey(kind, pixels[static_cast<size_t>(y) * width + x]));
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
}

}  // namespace vexa::algorithm
