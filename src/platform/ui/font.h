// Fonts text is drawn with: a skin's glyph font (anti-aliased, proportional, kerned; see
// platform/glyph_font.h), or the built-in 5 x 7 bitmap font at a whole scale when the
// skin has no glyphs.
//
// Text is UTF-8; '\n' starts a new line. A point (x, y) given for text is the top-left
// corner of its first line's box, which is ascent + descent pixels high; further lines
// follow line_height() apart.
#pragma once

#include <string>
#include <string_view>

#include "platform/glyph_font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/surface.h"

namespace vexa::platform::ui {

class Font {
 public:
  // The bitmap font, each of its pixels a scale x scale block.
  static Font Bitmap(int scale = 1) { return Font(nullptr, scale); }
  // The glyph font, which must outlive this value (a skin keeps its fonts while it is
  // selected); null gives the bitmap font at fallback_scale.
  explicit Font(const GlyphFont* glyphs, int fallback_scale = 1);

  bool has_glyphs() const { return glyphs_ != nullptr; }
  // The height of one line's box, and the distance between the tops of two lines.
  int box_height() const;
  int line_height() const;
  // The baseline's distance from the top of a line's box.
  int ascent() const;

  // The width of the widest line, and the height of all lines' boxes.
  Rect Extent(std::string_view text) const;
  void Draw(DeviceContext& dc, int x, int y, std::string_view text, Color c) const;
  // Text centred in r, each line on its own.
  void DrawCentred(DeviceContext& dc, const Rect& r, std::string_view text, Color c) const;

 private:
  int LineWidth(std::u16string_view line) const;
  void DrawLine(DeviceContext& dc, int x, int y, std::u16string_view line, Color c) const;

  const GlyphFont* glyphs_;
  int scale_;
};

// The text broken into lines no wider than width, at spaces; a word wider than width
// stands on a line of its own. Line breaks already in the text are kept.
std::string WrapText(std::string_view text, const Font& font, int width);

// The face in the current resources (platform/resources.h), else the bitmap font: at
// scale 2 for FontFace::kLarge, 1 for the others. Valid while those resources stay
// selected.
Font UiFont(FontFace face);

}  // namespace vexa::platform::ui
