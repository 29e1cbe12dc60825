// Grey images in and out of files: PGM, PNG, BMP and TIFF in (turned to 8-bit grey);
// PGM and PNG out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::tool {

// An 8-bit grey image, row-major, 0 black.
struct GreyImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;

  GreyImage() = default;
  GreyImage(std::int32_t w, std::int32_t h, std::uint8_t fill = 255)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  std::uint8_t& at(std::int32_t x, std::int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  std::uint8_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An RGB image, 3 bytes a pixel, for drawings over a print.
struct ColourImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;

  explicit ColourImage(const GreyImage& grey);
  void Set(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

// A file that is not an image we can read, with the reason.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest side we accept; larger headers are taken as corrupt.
inline constexpr std::int32_t kMaxImageSide = 8192;

// Reads an image, choosing the reader by the file's first bytes: PGM (P5, P2), PNG
// (through libpng), BMP (8-bit palette or 24/32-bit) or TIFF (through libtiff); colour is
// turned to grey. A folder, a JPEG file and anything else give an ImageError.
GreyImage ReadImage(const std::filesystem::path& path);

// A file's bytes; a folder or an unreadable file gives an ImageError.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// True when the bytes begin as an image file does (one of the formats above, or JPEG).
bool IsImageData(const std::vector<std::uint8_t>& bytes);

// Parsers of bytes already in memory (for tests and fuzzing).
GreyImage DecodePgm(const std::uint8_t* data, size_t size);
GreyImage DecodeBmp(const std::uint8_t* data, size_t size);
GreyImage DecodePng(const std::uint8_t* data, size_t size);

void WritePgm(const std::filesystem::path& path, const GreyImage& image);
void WritePng(const std::filesystem::path& path, const GreyImage& image);
void WritePng(const std::filesystem::path& path, const ColourImage& image);

}  // namespace vexa::tool
