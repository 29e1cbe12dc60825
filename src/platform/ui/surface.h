// 32-bit drawing surfaces and device contexts: fills, block transfers with raster
// operations, stretching, DIB draws, 3-D frames and text in the built-in bitmap font.
//
// A pixel is 0x00RRGGBB. A device context draws into a surface through an origin and a
// clip rectangle, so a window's context draws in the window's own coordinates.
//
// A surface may be monochrome: its pixels are then only black (0) and white (0xFFFFFF),
// standing for the bits 0 and 1. A colour block copied into a monochrome surface gives 1
// where the source pixel equals the source context's background colour and 0 elsewhere;
// a monochrome block copied into a colour surface gives the target context's background
// colour for 1 and its text colour for 0. Masks for transparent drawing are made that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  // A monochrome surface, all 0 (black).
  static Surface Monochrome(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  Rect bounds() const { return {0, 0, width_, height_}; }
  // A point outside reads as 0.
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  const std::vector<Color>& pixels() const { return pixels_; }
  bool monochrome() const { return monochrome_; }
  // Row y's pixels for writing in bulk (empty outside). Writers keep the pixel form: no
  // bits above 0xFFFFFF, and only 0 or 0xFFFFFF in a monochrome surface.
  std::span<Color> Row(int y);

 private:
  int width_ = 0;
  int height_ = 0;
  bool monochrome_ = false;
  std::vector<Color> pixels_;
};

class Palette;

// How a block transfer combines a source pixel s with the target pixel d.
enum class RasterOp {
  kSrcCopy,    // s
  kSrcInvert,  // d xor s
  kSrcAnd,     // d and s
  kSrcPaint,   // d or s
};

// How a stretch that shrinks picks its pixels. kColorOnColor takes the nearest source pixel;
// kHalftone averages the block of source pixels each target pixel covers (a box filter),
// and takes the nearest pixel where the stretch enlarges. Monochrome blocks always take the
// nearest pixel.
enum class StretchMode { kColorOnColor, kHalftone };

// How a DIB's bytes are laid out. Rows are padded to 4 bytes; a positive height is stored
// bottom row first, a negative one top row first. 8-bit pixels index the palette.
struct DibInfo {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // 1, 4, 8, 24 or 32
};

// Bytes of one stored row, or 0 for a layout that cannot be drawn.
std::size_t DibStride(const DibInfo& info);

// The most pixels a DIB may hold to be decoded (a 8192 x 8192 picture).
inline constexpr long long kMaxDibPixels = 1LL << 26;

// A DIB's pixels as a surface, top row first; an empty surface when the layout is
// unknown, the bytes are fewer than it needs, it holds more than kMaxDibPixels or an image
// of 8 bits or fewer has no palette. A palette index past the palette's end gives black.
Surface DecodeDibPixels(const DibInfo& info, const std::uint8_t* bits, std::size_t size, const Color* palette = nullptr,
                        std::size_t palette_size = 0);

class DeviceContext {
 public:
  // Draws into target with (0, 0) at origin, clipped to clip (in target coordinates).
  DeviceContext(Surface& target, Point origin, Rect clip);
  explicit DeviceContext(Surface& target) : DeviceContext(target, {0, 0}, target.bounds()) {}

  Surface& target() { return *target_; }
  const Surface& target() const { return *target_; }
  Point origin() const { return origin_; }
  // The clip rectangle in this context's own coordinates.
  Rect ClipBox() const { return clip_.Offset(-origin_.x, -origin_.y); }

  // Colours used when monochrome blocks meet colour ones (see above); each setter returns
  // the colour it replaced. A new context has background white and text black.
  Color SetBkColor(Color c);
  Color SetTextColor(Color c);
  Color bk_color() const { return bk_color_; }
  Color text_color() const { return text_color_; }
  StretchMode SetStretchMode(StretchMode mode);
  StretchMode stretch_mode() const { return stretch_mode_; }
  // Selecting a palette only records it: surfaces hold true colour, so realising maps
  // nothing. The previous selection is returned; the caller keeps the palette alive while
  // it is selected.
  const Palette* SelectPalette(const Palette* palette, bool background);
  const Palette* selected_palette() const { return palette_; }
  int RealizePalette() { return 0; }
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void FillRect(const Rect& r, Color c);
  void FrameRect(const Rect& r, Color c);
  // Top and left edges in top_left, bottom and right edges in bottom_right; the top-right
  // and bottom-left corner pixels take bottom_right.
  void Draw3dRect(const Rect& r, Color top_left, Color bottom_right);
  // Combines a width x height block of the source context at (sx, sy) with the block at
  // (x, y). Source pixels outside the source's surface leave the target as it is.
  void BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
              RasterOp op = RasterOp::kSrcCopy);
  // Stretches the source block (sx, sy, sw, sh) over the target block (x, y, width, height)
  // by the stretch mode. A negative width covers the columns x + width to x - 1 and mirrors
  // the picture left to right (a negative source width mirrors too; both cancel); heights
  // work the same way upwards. Source pixels outside its surface read as black.
  void StretchBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, int sw, int sh,
                  RasterOp op = RasterOp::kSrcCopy);
  // Copies like BitBlt but leaves the pixels of the key colour out.
  void TransparentBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, Color key);
  // Draws a whole DIB stretched into dest by the stretch mode. False, drawing nothing, when
  // the layout is unknown, the bytes are fewer than the layout needs or an image of 8 bits
  // or fewer has no palette (its colour table); an index past the palette draws black.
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
  // Writes one combined pixel; the source colour has already been converted.
  void Combine(int x, int y, Color s, RasterOp op);
  // Combines target pixel d with source s in place; d is inside the surface and the clip.
  void CombineAt(Color& d, Color s, RasterOp op) const;
  // A source pixel as this context receives it (monochrome conversions applied).
  Color Convert(const DeviceContext& source, Color c) const;
  Surface* target_;
  Point origin_;
  Rect clip_;
  Color bk_color_ = 0xFFFFFF;
  Color text_color_ = 0;
  StretchMode stretch_mode_ = StretchMode::kColorOnColor;
  const Palette* palette_ = nullptr;
};

// A surface of its own with a context over it, for drawing off screen.
class MemoryDC {
 public:
  MemoryDC(int width, int height, Color fill = 0) : surface_(width, height, fill), dc_(surface_) {}
  // Over a surface of its own made elsewhere (a monochrome one, a decoded bitmap).
  explicit MemoryDC(Surface surface) : surface_(std::move(surface)), dc_(surface_) {}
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

// PNG files (in vexa_platform_ui_png, which links libpng).
// Writes a surface as an 8-bit RGB PNG; false (with nothing left behind) when it cannot.
bool SavePng(const Surface& surface, const std::string& path);
// Reads a PNG written by SavePng (any 8-bit RGB or RGBA PNG); empty surface on failure.
Surface LoadPng(const std::string& path);

}  // namespace vexa::platform::ui
