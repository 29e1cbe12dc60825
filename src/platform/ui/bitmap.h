// Bitmaps: pictures held as surfaces, made from packed DIBs (the bytes a bitmap resource
// holds) or drawn in code, with the colour table and depth of the DIB they came from.
//
// A packed DIB is a BITMAPINFOHEADER (40 bytes or one of its longer forms) or a
// BITMAPCOREHEADER (12 bytes), its colour table (RGBQUAD or RGBTRIPLE entries) and the
// pixel rows, each padded to 4 bytes, bottom row first (top row first for a negative
// height in an info header). Only uncompressed DIBs of 1, 4, 8, 24 and 32 bits are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/surface.h"

namespace vexa::platform {
class ResourceSource;
}

namespace vexa::platform::ui {

inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kCoreHeaderSize = 12;

// A packed DIB checked against its bytes. The spans point into the bytes parsed.
struct PackedDib {
  DibInfo info;              // height negative for top-down rows
  bool core_header = false;  // 12-byte header, RGBTRIPLE colour table
  std::uint32_t header_size = 0;
  std::uint32_t colors_used = 0;  // the header's used-colour count (0 for a core header)
  // Entries of the colour table: the used-colour count when the header gives one, else 2,
  // 16 or 256 by depth, else none.
  std::uint32_t color_count = 0;
  std::vector<Color> color_table;
  std::span<const std::uint8_t> pixels;  // exactly the rows: stride x height bytes
  // Header, colour table and pixels: the bytes the DIB occupies, which may be fewer than
  // were given.
  std::size_t total_size() const;
};

// Parses a packed DIB, checking every size against the bytes. Nullopt (and a reason in
// *error when given) for a header of an unknown size, planes other than 1, a depth or
// compression that is not read, sizes of 0 or past 65536, more used colours than the
// depth allows (or more than 256), or fewer bytes than header, table and rows need.
std::optional<PackedDib> ParsePackedDib(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// A picture as a surface, with what the DIB it came from said about its colours.
class Bitmap {
 public:
  Bitmap() = default;
  // A bitmap drawn in code: 32 bits, no colour table.
  explicit Bitmap(Surface surface) : surface_(std::move(surface)) {}
  // A monochrome bitmap (a mask), all 0.
  static Bitmap Monochrome(int width, int height);
  // Decodes a parsed DIB; nullopt when it holds more than kMaxDibPixels.
  static std::optional<Bitmap> FromDib(const PackedDib& dib);
  // Parses and decodes packed DIB bytes; nullopt for bytes ParsePackedDib refuses.
  static std::optional<Bitmap> FromPackedDib(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

  bool empty() const { return surface_.width() == 0 || surface_.height() == 0; }
  int width() const { return surface_.width(); }
  int height() const { return surface_.height(); }
  Surface& surface() { return surface_; }
  const Surface& surface() const { return surface_; }
  // Depth of the DIB it came from: 1 for a monochrome bitmap, 32 for one drawn in code.
  int bits_per_pixel() const { return bits_per_pixel_; }
  // The source DIB header's used-colour count, 0 when it gave none.
  std::uint32_t colors_used() const { return colors_used_; }
  // The source DIB's colour table, empty for 24- and 32-bit DIBs without one.
  const std::vector<Color>& color_table() const { return color_table_; }

 private:
  Surface surface_;
  int bits_per_pixel_ = 32;
  std::uint32_t colors_used_ = 0;
  std::vector<Color> color_table_;
};

// How a bitmap resource is loaded. kMap3dColors replaces the colour-table greys that stand
// for control faces (0xC0C0C0 and 0xDFDFDF) with the control face colour, as buttons
// drawn in the classic greys expect; 24- and 32-bit pixels are left alone.
enum class BitmapLoad { kAsIs, kMap3dColors };

// The bitmap resource id of the given resources, decoded; nullopt when it is absent or
// its bytes are refused.
std::optional<Bitmap> LoadBitmapResource(const ResourceSource& resources, std::uint32_t id,
                                         BitmapLoad how = BitmapLoad::kAsIs);
// The same from the calling thread's current resources (CurrentResources()).
std::optional<Bitmap> LoadBitmapResource(std::uint32_t id, BitmapLoad how = BitmapLoad::kAsIs);
// A bitmap of the current resources named by text.
std::optional<Bitmap> LoadNamedBitmapResource(std::string_view name, BitmapLoad how = BitmapLoad::kAsIs);

// Draws a parsed DIB with its own colour table: at its own size with its top-left corner
// at (x, y), or stretched into dest by the context's stretch mode.
bool SetDIBitsToDevice(DeviceContext& dc, int x, int y, const PackedDib& dib);
bool StretchDIBits(DeviceContext& dc, const Rect& dest, const PackedDib& dib);

}  // namespace vexa::platform::ui
