// Grey images the simulated reader serves: binary or plain PGM (8-bit) and
// uncompressed 8-bit single-channel TIFF. Decoding works on a byte span with its
// length, so a damaged or hostile file gives an error, never a read out of bounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa::sim {

struct GreyImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, 0 black
};

// Images larger than this on either side are refused.
constexpr std::uint32_t kMaxImageSide = 4096;

// Decodes PGM ("P5"/"P2", maxval up to 255) or TIFF (8 bits, 1 sample, no compression;
// either byte order; strips of any size). On failure returns nullopt and says why.
std::optional<GreyImage> DecodeGreyImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Reads and decodes a file (at most 64 MiB).
std::optional<GreyImage> LoadGreyImage(const std::filesystem::path& path, std::string* error = nullptr);

// True for the file names the folder mode serves (.pgm, .tif, .tiff, any case).
bool IsGreyImageName(const std::filesystem::path& path);

// Copies src into a width x height frame: centred, cropped where larger, padded with
// white where smaller.
void FitInto(const GreyImage& src, std::uint32_t width, std::uint32_t height, std::uint8_t* out);

}  // namespace vexa::sim
