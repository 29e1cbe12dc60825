// Drawing helpers for the default skin's art: pictures are drawn on a surface of the
// window system (fills, gradients, frames, text in the skin's own glyph fonts, which the
// library draws its run-time text with too) and stored as the
// packed DIBs a bitmap resource holds; window regions are stored as RGNDATA.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/glyph_font.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/surface.h"

namespace vexa::skingen {

using platform::FontFace;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Rgb;
using platform::ui::Surface;

// A picture being drawn. Coordinates are the picture's own, (0, 0) at its top-left.
class Canvas {
 public:
  Canvas(int width, int height, Color fill);

  int width() const { return surface_.width(); }
  int height() const { return surface_.height(); }
  const Surface& surface() const { return surface_; }
  Rect bounds() const { return surface_.bounds(); }

  void Fill(const Rect& r, Color c);
  // A border `thickness` pixels wide just inside r.
  void Frame(const Rect& r, Color c, int thickness = 1);
  // Colours blended from the first to the second along the rows (top to bottom) or
  // the columns (left to right).
  void VerticalGradient(const Rect& r, Color top, Color bottom);
  void HorizontalGradient(const Rect& r, Color left, Color right);
  // Text (UTF-8, '\n' for a new line) in a face of the skin with the top-left of its
  // first line's box at (x, y). Text whose lines' boxes do not fit the canvas (or, when
  // centred, r) throws std::invalid_argument.
  void Text(int x, int y, std::string_view text, Color c, FontFace face = FontFace::kText);
  // Text centred in r, line by line.
  void CenteredText(const Rect& r, std::string_view text, Color c, FontFace face = FontFace::kText);

 private:
  Surface surface_;
};

// The skin's font of a face, for measuring and drawing text.
platform::ui::Font ArtTextFont(FontFace face);

// The colour a fraction step / steps of the way from a to b, per channel.
Color Blend(Color a, Color b, int step, int steps);

// The picture as a packed 24-bit DIB: BITMAPINFOHEADER, no colour table, rows bottom-up
// padded to 4 bytes.
std::vector<std::uint8_t> PackDib24(const Surface& picture);

// The picture as a packed 8-bit DIB whose colour table holds the colours it uses, in
// the order they first appear (reading rows from the top); biClrUsed is their number.
// Throws std::invalid_argument for a picture of more than 256 colours.
std::vector<std::uint8_t> PackDib8(const Surface& picture);

// An RGNDATA block (header size 32, type 1, count, count x 16, bounding rectangle) of
// the rectangles, in the order given.
std::vector<std::uint8_t> RectRegion(const std::vector<Rect>& rects);

// The rectangles of a rounded rectangle width x height: `bands` rectangles stepping in
// at the top, one for the middle, `bands` at the bottom (2 x bands + 1 in all); each
// band is radius / bands rows high and indented to the rounded corner's curve.
std::vector<Rect> RoundedRectangles(int width, int height, int radius, int bands);

// The four faces of a labelled push button: normal, hover, pressed, disabled.
struct ButtonStyle {
  Color face_top = Rgb(0xF4, 0xF6, 0xFA);
  Color face_bottom = Rgb(0xC8, 0xD0, 0xDC);
  Color hover_top = Rgb(0xFF, 0xFF, 0xFF);
  Color hover_bottom = Rgb(0xD8, 0xE4, 0xF4);
  Color border = Rgb(0x50, 0x60, 0x78);
  Color text = Rgb(0x10, 0x18, 0x28);
  Color disabled_text = Rgb(0x90, 0x98, 0xA4);
  FontFace face = FontFace::kText;
};
std::array<Surface, 4> ButtonFaces(int width, int height, std::string_view label, const ButtonStyle& style = {});

}  // namespace vexa::skingen
