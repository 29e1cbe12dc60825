#include "draw.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "font_raster.h"

namespace vexa::skingen {
namespace {

// Writes the low byte first; bits of v above the low 16 are dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::uint32_t kInfoHeaderSize = 40;

void PutInfoHeader(std::vector<std::uint8_t>& out, const Surface& s, int bits, std::uint32_t colours,
                   std::uint32_t image_size) {
  PutU32(out, kInfoHeaderSize);
  PutU32(out, static_cast<std::uint32_t>(s.width()));
  PutU32(out, static_cast<std::uint32_t>(s.height()));  // positive: bottom row first
  PutU16(out, 1);                                       // planes
  PutU16(out, static_cast<std::uint32_t>(bits));
  PutU32(out, 0);  // BI_RGB
  PutU32(out, image_size);
  PutU32(out, 3780);  // 96 dots an inch, in dots a metre
  PutU32(out, 3780);
  PutU32(out, colours);  // used
  PutU32(out, 0);        // important: all
}

// Bytes in one row, rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31)
// / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
std::size_t Stride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

std::uint8_t Channel(Color c, int shift) { return static_cast<std::uint8_t>(c >> shift); }

}  // namespace

Canvas::Canvas(int width, int height, Color fill) : surface_(width, height, fill) {}

void Canvas::Fill(const Rect& r, Color c) { platform::ui::DeviceContext(surface_).FillRect(r, c); }

void Canvas::Frame(const Rect& r, Color c, int thickness) {
  platform::ui::DeviceContext dc(surface_);
  // Each pass draws a one-pixel outline, one pixel further in than the last, so the border grows
  // inwards and r's outer edge stays put.
  for (int i = 0; i < thickness; ++i) dc.FrameRect({r.left + i, r.top + i, r.right - i, r.bottom - i}, c);
}

Color Blend(Color a, Color b, int step, int steps) {
  // Guards the division below; without any steps the result is simply a.
  if (steps <= 0) return a;
  auto mix = [&](int shift) {
    const int from = Channel(a, shift), to = Channel(b, shift);
    // Signed arithmetic lets a channel fall as well as rise. From 244 to 200 at step 1 of 3 gives
    // 244 + (-44 / 3) = 244 - 14 = 230; at step == steps the result is exactly b.
    return static_cast<std::uint8_t>(from + (to - from) * step / steps);
  };
  return Rgb(mix(16), mix(8), mix(0));
}

void Canvas::VerticalGradient(const Rect& r, Color top, Color bottom) {
  // One less than the number of rows, so the last row gets exactly `bottom`. The minimum of 1
  // makes a single row come out as `top`.
  const int steps = std::max(r.height() - 1, 1);
  for (int y = r.top; y < r.bottom; ++y) Fill({r.left, y, r.right, y + 1}, Blend(top, bottom, y - r.top, steps));
}

void Canvas::HorizontalGradient(const Rect& r, Color left, Color right) {
  const int steps = std::max(r.width() - 1, 1);
  for (int x = r.left; x < r.right; ++x) Fill({x, r.top, x + 1, r.bottom}, Blend(left, right, x - r.left, steps));
}

platform::ui::Font ArtTextFont(FontFace face) { return platform::ui::Font(&ArtFont(face)); }

namespace {

// Text that would not fit is a fault of the art: it stops the build rather than showing
// a clipped word.
void RequireInside(const Rect& text, const Rect& box, std::string_view what) {
  if (text.left < box.left || text.top < box.top || text.right > box.right || text.bottom > box.bottom)
    throw std::invalid_argument("the text \"" + std::string(what) + "\" runs out of its box");
}

}  // namespace

void Canvas::Text(int x, int y, std::string_view text, Color c, FontFace face) {
  const platform::ui::Font font = ArtTextFont(face);
  RequireInside(font.Extent(text).Offset(x, y), bounds(), text);
  platform::ui::DeviceContext dc(surface_);
  font.Draw(dc, x, y, text, c);
}

void Canvas::CenteredText(const Rect& r, std::string_view text, Color c, FontFace face) {
  const platform::ui::Font font = ArtTextFont(face);
  const Rect extent = font.Extent(text);
  RequireInside(Rect::FromSize(r.left, r.top, extent.width(), extent.height()), r.Intersect(bounds()), text);
  platform::ui::DeviceContext dc(surface_);
  font.DrawCentred(dc, r, text, c);
}

std::vector<std::uint8_t> PackDib24(const Surface& picture) {
  const std::size_t stride = Stride(picture.width(), 24);
  std::vector<std::uint8_t> out;
  PutInfoHeader(out, picture, 24, 0, static_cast<std::uint32_t>(stride * picture.height()));
  for (int y = picture.height() - 1; y >= 0; --y) {
    const std::size_t row_start = out.size();
    for (int x = 0; x < picture.width(); ++x) {
      const Color c = picture.Pixel(x, y);
      out.push_back(Channel(c, 0));  // blue, green, red
      out.push_back(Channel(c, 8));
      out.push_back(Channel(c, 16));
    }
    // Pads the row with zeros up to the stride. The stride is at least three bytes a pixel, so
    // this cannot cut pixels off.
    out.resize(row_start + stride, 0);
  }
  return out;
}

std::vector<std::uint8_t> PackDib8(const Surface& picture) {
  std::map<Color, std::uint8_t> index;
  std::vector<Color> palette;
  for (Color c : picture.pixels()) {
    if (index.count(c)) continue;
    // Checked before a new colour is added: the 256th gets index 255, the last that fits a byte,
    // and one more distinct colour throws.
    if (palette.size() == 256) throw std::invalid_argument("PackDib8: more than 256 colours");
    index.emplace(c, static_cast<std::uint8_t>(palette.size()));
    palette.push_back(c);
  }
  const std::size_t stride = Stride(picture.width(), 8);
  std::vector<std::uint8_t> out;
  PutInfoHeader(out, picture, 8, static_cast<std::uint32_t>(palette.size()),
                static_cast<std::uint32_t>(stride * picture.height()));
  // The table sits between header and rows, and its order must match the indices given out above,
  // since the rows store only those indices.
  for (Color c : palette) {  // RGBQUAD: blue, green, red, 0
    out.push_back(Channel(c, 0));
    out.push_back(Channel(c, 8));
    out.push_back(Channel(c, 16));
    out.push_back(0);
  }
  for (int y = picture.height() - 1; y >= 0; --y) {
    const std::size_t row_start = out.size();
    for (int x = 0; x < picture.width(); ++x) out.push_back(index.at(picture.Pixel(x, y)));
    out.resize(row_start + stride, 0);
  }
  return out;
}

std::vector<std::uint8_t> RectRegion(const std::vector<Rect>& rects) {
  // Empty rectangles do not widen the bound, yet they are still counted and written below, so the
  // count matches the list. If all are empty, the bound stays a default Rect.
  Rect bound{};
  bool first = true;
  for (const Rect& r : rects) {
    if (r.empty()) continue;
    // The first non-empty rectangle replaces the default bound instead of being merged with it,
    // which would draw the point (0, 0) into the result.
    bound = first ? r
                  : Rect{std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                         std::max(bound.bottom, r.bottom)};
    first = false;
  }
  std::vector<std::uint8_t> out;
  PutU32(out, 32);
  PutU32(out, 1);
  PutU32(out, static_cast<std::uint32_t>(rects.size()));
  PutU32(out, static_cast<std::uint32_t>(rects.size() * 16));
  auto put_rect = [&](const Rect& r) {
    for (int v : {r.left, r.top, r.right, r.bottom}) PutU32(out, static_cast<std::uint32_t>(v));
  };
  put_rect(bound);
  for (const Rect& r : rects) put_rect(r);
  return out;
}

std::vector<Rect> RoundedRectangles(int width, int height, int radius, int bands) {
  // radius >= bands keeps each band at least one row high, and 2 * radius within the shorter side
  // keeps the top and bottom bands from overlapping.
  if (bands < 1 || radius < bands || 2 * radius > std::min(width, height))
    throw std::invalid_argument("RoundedRectangles: radius and bands do not fit the size");
  // Rounded down, so radius 10 with 4 bands gives bands of 2 rows, and the middle rectangle starts
  // at row 8, not 10.
  const int band_height = radius / bands;
  std::vector<Rect> top, bottom;
  for (int b = 0; b < bands; ++b) {
    // The curve's indent at the middle of the band.
    const double dy = radius - (b + 0.5) * band_height;
    // Distance from the side to the circle at height dy above its centre. With radius 8 and 4
    // bands, dy is 7, 5, 3, 1 and the indents come out as 4, 2, 1, 0.
    const int indent = static_cast<int>(std::lround(radius - std::sqrt(double(radius) * radius - dy * dy)));
    const int y = b * band_height;
    top.push_back({indent, y, width - indent, y + band_height});
    bottom.push_back({indent, height - y - band_height, width - indent, height - y});
  }
  const int middle_top = bands * band_height;
  std::vector<Rect> rects = top;
  rects.push_back({0, middle_top, width, height - middle_top});
  // The bottom bands were built from the outer edge inwards, so they are added in reverse to keep
  // the whole list running from top to bottom.
  rects.insert(rects.end(), bottom.rbegin(), bottom.rend());
  return rects;
}

std::array<Surface, 4> ButtonFaces(int width, int height, std::string_view label, const ButtonStyle& style) {
  auto face = [&](Color top, Color bottom, Color text, int shift) {
    Canvas c(width, height, top);
    c.VerticalGradient(c.bounds(), top, bottom);
    c.Frame(c.bounds(), style.border);
    c.CenteredText(c.bounds().Offset(shift, shift), label, text, style.face);
    return c.surface();
  };
  return {face(style.face_top, style.face_bottom, style.text, 0),
          face(style.hover_top, style.hover_bottom, style.text, 0),
          face(style.face_bottom, style.face_top, style.text, 1),
          face(style.face_top, style.face_top, style.disabled_text, 0)};
}

}  // namespace vexa::skingen
