// Glyph fonts: a typeface rasterised at one pixel size into an atlas of 8-bit coverage,
// with each glyph's advance and placement and the kerning between pairs of glyphs. A
// skin pack carries them (entry type "font", one entry a face), so text is drawn
// anti-aliased and proportional without a font library at run time; the default skin's
// generator makes them at build time.
//
// Parse() checks every count, size and rectangle against the bytes; the layout is
// described in docs/skins.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vexa::platform {

// The faces a skin may carry, by entry id. A skin without a face leaves that text to the
// window system's built-in bitmap font.
enum class FontFace : std::uint32_t {
  kText = 1,     // body text: guides, messages, button labels
  kBold = 2,     // emphasised text of the body size: headings in a panel
  kCaption = 3,  // a dialog's title bar
  kLarge = 4,    // hot-key hint letters of the enrolment wizard
};

struct GlyphMetrics {
  char32_t codepoint = 0;
  std::int32_t advance = 0;  // pen movement after the glyph, in 1/64 pixel
  std::int16_t left = 0;     // the bitmap's left edge from the pen, pixels
  std::int16_t top = 0;      // the bitmap's top edge above the baseline, pixels
  std::uint16_t width = 0;   // the bitmap's size; 0 x 0 for a blank glyph (space)
  std::uint16_t height = 0;
  std::uint16_t atlas_x = 0;  // where the bitmap lies in the atlas
  std::uint16_t atlas_y = 0;
};

struct KerningPair {
  char32_t left = 0;
  char32_t right = 0;
  std::int32_t adjust = 0;  // added to the left glyph's advance, in 1/64 pixel
};

struct GlyphFontData {
  std::uint16_t pixel_size = 0;  // the em, pixels
  std::int16_t ascent = 0;       // pixels above the baseline a line takes
  std::int16_t descent = 0;      // pixels below it
  std::uint16_t line_height = 0;
  std::uint16_t atlas_width = 0;
  std::uint16_t atlas_height = 0;
  std::vector<GlyphMetrics> glyphs;  // by codepoint, ascending, no repeats
  std::vector<KerningPair> kerning;  // by (left, right), ascending, no repeats
  std::vector<std::uint8_t> atlas;   // atlas_width x atlas_height coverage, rows top first
};

namespace glyph_font_format {
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::size_t kGlyphSize = 20;
inline constexpr std::size_t kKerningSize = 12;
inline constexpr std::uint16_t kMaxPixelSize = 256;
inline constexpr std::uint16_t kMaxAtlasSide = 4096;
}  // namespace glyph_font_format

class GlyphFont {
 public:
  // Null when the bytes are not a well-formed font (see the checks in docs/skins.md).
  static std::optional<GlyphFont> Parse(std::span<const std::uint8_t> bytes);
  // Throws std::invalid_argument for data that Parse would refuse.
  static std::vector<std::uint8_t> Serialize(const GlyphFontData& data);

  const GlyphFontData& data() const { return data_; }
  int ascent() const { return data_.ascent; }
  int descent() const { return data_.descent; }
  int line_height() const { return data_.line_height; }
  // The glyph of a codepoint; null when the font lacks it.
  const GlyphMetrics* Find(char32_t codepoint) const;
  // The kerning between two glyphs in 1/64 pixel; 0 when the pair has none.
  std::int32_t Kerning(char32_t left, char32_t right) const;
  // Coverage at (x, y) of a glyph's bitmap, 0 to 255; the point lies inside it.
  std::uint8_t Coverage(const GlyphMetrics& glyph, int x, int y) const {
    return data_.atlas[static_cast<std::size_t>(glyph.atlas_y + y) * data_.atlas_width + glyph.atlas_x +
                       static_cast<std::size_t>(x)];
  }

 private:
  explicit GlyphFont(GlyphFontData data) : data_(std::move(data)) {}
  GlyphFontData data_;
};

// Why data is not a well-formed font; null when it is.
const char* GlyphFontFault(const GlyphFontData& data);

}  // namespace vexa::platform
