// 32-bit drawing surfaces and device contexts: fills, block transfers, DIB draws and text
// in the built-in bitmap font.
//
// A pixel is 0x00RRGGBB. A device context draws into a surface through an origin and a
// clip rectangle, so a window's context draws in the window's own coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"

namespace vexa::platform::ui {

using Color = std::uint32_t;

inline constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<Color>(r) << 16) | (static_cast<Color>(g) << 8) | b;
}

class Surface {
 public:
  Surface() = default;
  // Sizes below zero are taken as zero.
  Surface(int width, int height, Color fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  Rect bounds() const { return {0, 0, width_, height_}; }
  // A point outside reads as 0.
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  const std::vector<Color>& pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

// How a DIB's bytes are laid out. Rows are padded to 4 bytes; a positive height is stored
// bottom row first, a negative one top row first. 8-bit pixels index the palette.
struct DibInfo {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // 8, 24 or 32
};

// Bytes of one stored row, or 0 for a layout that cannot be drawn.
std::size_t DibStride(const DibInfo& info);

class DeviceContext {
 public:
  // Draws into target with (0, 0) at origin, clipped to clip (in target coordinates).
  DeviceContext(Surface& target, Point origin, Rect clip);
  explicit DeviceContext(Surface& target) : DeviceContext(target, {0, 0}, target.bounds()) {}

  Surface& target() { return *target_; }
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void FillRect(const Rect& r, Color c);
  void FrameRect(const Rect& r, Color c);
  // Copies a width x height block of the source context at (sx, sy) to (x, y).
  void BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy);
  // Copies like BitBlt but leaves the pixels of the key colour out.
  void TransparentBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, Color key);
  // Draws a whole DIB stretched into dest (nearest pixel). False, drawing nothing, when
  // the layout is unknown, the bytes are fewer than the layout needs or an 8-bit image
  // has no palette; a palette index past its end draws black.
  bool StretchDib(const Rect& dest, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
                  const Color* palette = nullptr, std::size_t palette_size = 0);
  // Draws a DIB at its own size with its top-left corner at (x, y).
  bool DrawDib(int x, int y, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
               const Color* palette = nullptr, std::size_t palette_size = 0);
  // Text in the built-in 5 x 7 font, a cell of 6 x 8 pixels a character, scaled by a whole
  // factor; '\n' starts a new line. Characters the font lacks draw as a box.
  void DrawText(int x, int y, std::string_view text, Color c, int scale = 1);

 private:
  bool Visible(int x, int y) const;
  Surface* target_;
  Point origin_;
  Rect clip_;
};

// A surface of its own with a context over it, for drawing off screen.
class MemoryDC {
 public:
  MemoryDC(int width, int height, Color fill = 0) : surface_(width, height, fill), dc_(surface_) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  Surface& surface() { return surface_; }
  DeviceContext& dc() { return dc_; }

 private:
  Surface surface_;
  DeviceContext dc_;
};

// Size in pixels of text drawn with DrawText at a scale.
Rect TextExtent(std::string_view text, int scale = 1);

// Writes a surface as an 8-bit RGB PNG; false (with nothing left behind) when it cannot.
bool SavePng(const Surface& surface, const std::string& path);
// Reads a PNG written by SavePng (any 8-bit RGB or RGBA PNG); empty surface on failure.
Surface LoadPng(const std::string& path);

}  // namespace vexa::platform::ui
