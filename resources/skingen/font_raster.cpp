/*
 * Draws a font file's glyphs into one coverage atlas with metrics and kerning. RasterizeFont opens
 * the face, renders the wanted codepoints with Render, lets Pack place them, adds kerning and has
 * GlyphFontFault check the result. Pack writes the atlas positions into the rendered metrics, so
 * these are copied to font.glyphs only after it has run, and the kerning loop in turn walks
 * font.glyphs. ArtFont does this once for its table of styles and keeps the parsed fonts until the
 * program ends.
 */
#include "font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vexa::skingen {
namespace {

using platform::FontFace;
using platform::GlyphFont;
using platform::GlyphFontData;
using platform::GlyphMetrics;

// Glyphs are packed in rows of an atlas this wide, a pixel apart.
constexpr int kAtlasWidth = 256;
constexpr int kGap = 1;

// Owns the FreeType handle. When the constructor throws, the destructor does not run, so
// FT_Done_FreeType only gets a handle that was initialised.
struct Library {
  FT_Library handle = nullptr;
  Library() {
    if (FT_Init_FreeType(&handle) != 0) throw std::runtime_error("FreeType cannot start");
  }
  ~Library() { FT_Done_FreeType(handle); }
};

// Owns one open face, the first in its file (index 0). It must be destroyed before its Library,
// because FT_Done_FreeType also discards the faces opened under it; RasterizeFont therefore
// declares the Library first.
struct Face {
  FT_Face handle = nullptr;
  Face(FT_Library library, const std::string& path) {
    if (FT_New_Face(library, path.c_str(), 0, &handle) != 0) throw std::runtime_error("cannot read the font " + path);
  }
  ~Face() { FT_Done_Face(handle); }
};

// FreeType lengths here are in 1/64 pixel. The shift rounds toward minus infinity, so a descender
// of -227 (-3.55 pixels) gives -4, where a division would give -3.
int FloorPixels(FT_Pos v) { return static_cast<int>(v >> 6); }
// Adding 63 first rounds any fraction up: 705 (11.02 pixels) becomes 768 >> 6 = 12, while exactly
// 704 stays 11.
int CeilPixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

struct Rendered {
  GlyphMetrics metrics;
  std::vector<std::uint8_t> coverage;  // width x height
};

Rendered Render(FT_Face face, char32_t codepoint) {
  const FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    throw std::runtime_error("cannot draw glyph " + std::to_string(static_cast<unsigned>(codepoint)));
  // The slot belongs to the face and the next FT_Load_Glyph overwrites it, so metrics and pixels
  // are copied out before returning.
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  Rendered out;
  out.metrics.codepoint = codepoint;
  // Kept in 1/64 pixel, the unit the kerning deltas also use; left, top, width and height are
  // whole pixels.
  out.metrics.advance = static_cast<std::int32_t>(slot->advance.x);
  out.metrics.left = static_cast<std::int16_t>(slot->bitmap_left);
  out.metrics.top = static_cast<std::int16_t>(slot->bitmap_top);
  out.metrics.width = static_cast<std::uint16_t>(bitmap.width);
  out.metrics.height = static_cast<std::uint16_t>(bitmap.rows);
  out.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows of the bitmap lie pitch bytes apart, which can be more than its width. The copy drops
    // that padding, and Pack relies on coverage rows being exactly width bytes long.
    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::copy(source, source + bitmap.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
  }
  return out;
}

// Places the glyphs in rows, tallest first, and copies their coverage into the atlas.
void Pack(std::vector<Rendered>& glyphs, GlyphFontData& font) {
  // Only pointers are sorted, so the glyphs themselves stay in codepoint order. The vector must
  // not grow while these pointers are in use.
  std::vector<Rendered*> order;
  for (Rendered& g : glyphs) order.push_back(&g);
  // The stable sort keeps glyphs of equal height in codepoint order, so the same input gives the
  // same layout.
  std::stable_sort(order.begin(), order.end(),
                   [](const Rendered* a, const Rendered* b) { return a->metrics.height > b->metrics.height; });
  int x = 0, y = 0, row_height = 0;
  for (Rendered* g : order) {
    // A glyph without pixels, such as the space, takes no room in the atlas but keeps its metrics
    // and advance.
    if (g->metrics.width == 0 || g->metrics.height == 0) continue;
    // A glyph may end exactly at the right edge: at x = 250 a width of 6 still fits, while a width
    // of 7 starts a new row below the tallest glyph of this one.
    if (x + g->metrics.width > kAtlasWidth) {
      x = 0;
      y += row_height + kGap;
      row_height = 0;
    }
    g->metrics.atlas_x = static_cast<std::uint16_t>(x);
    g->metrics.atlas_y = static_cast<std::uint16_t>(y);
    x += g->metrics.width + kGap;
    row_height = std::max<int>(row_height, g->metrics.height);
  }
  font.atlas_width = kAtlasWidth;
  // The last row needs no gap below it, so y = 15 with a row height of 10 gives 25.
  font.atlas_height = static_cast<std::uint16_t>(y + row_height);
  // Zero is no coverage, which keeps the gaps between glyphs and the unused row ends blank.
  font.atlas.assign(std::size_t{font.atlas_width} * font.atlas_height, 0);
  for (const Rendered& g : glyphs) {
    for (int row = 0; row < g.metrics.height; ++row) {
      std::copy_n(g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.metrics.width, g.metrics.width,
                  font.atlas.begin() + static_cast<std::ptrdiff_t>(g.metrics.atlas_y + row) * font.atlas_width +
                      g.metrics.atlas_x);
    }
  }
}

}  // namespace

// The span points into a static vector, so it stays valid after the call. It holds 95 + 96 + 9 =
// 200 codepoints; the control codes 0x7F to 0x9F are left out.
std::span<const char32_t> SkinCodepoints() {
  static const std::vector<char32_t> codepoints = [] {
    std::vector<char32_t> all;
    for (char32_t c = 0x20; c < 0x7F; ++c) all.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) all.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0xFFFD}) all.push_back(c);
    return all;
  }();
  return codepoints;
}

GlyphFontData RasterizeFont(const std::string& path, int pixel_size, std::span<const char32_t> codepoints) {
  Library library;
  Face face(library.handle, path);
  // A width of 0 tells FreeType to use the same value as for the height.
  if (FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(pixel_size)) != 0)
    throw std::runtime_error("the font " + path + " has no size " + std::to_string(pixel_size));
  GlyphFontData font;
  const FT_Size_Metrics& size = face.handle->size->metrics;
  font.pixel_size = static_cast<std::uint16_t>(pixel_size);
  font.ascent = static_cast<std::int16_t>(CeilPixels(size.ascender));
  // FreeType gives the descender as negative below the baseline; it is stored as a positive depth.
  font.descent = static_cast<std::int16_t>(-FloorPixels(size.descender));
  font.line_height = static_cast<std::uint16_t>(CeilPixels(size.height));

  // The caller may pass codepoints in any order and with repeats. Sorting and removing duplicates
  // yields one glyph per codepoint, ascending, and the kerning pairs below inherit that order.
  std::vector<char32_t> sorted(codepoints.begin(), codepoints.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<Rendered> glyphs;
  for (char32_t c : sorted) {
    if (FT_Get_Char_Index(face.handle, c) == 0) continue;  // not in the face: drawn as U+FFFD
    glyphs.push_back(Render(face.handle, c));
  }
  Pack(glyphs, font);
  for (const Rendered& g : glyphs) font.glyphs.push_back(g.metrics);

  // Tries every ordered pair, up to 40,000 for 200 glyphs, and stores only those with a horizontal
  // shift. Unfitted deltas stay in 1/64 pixel and are not rounded to whole pixels.
  if (FT_HAS_KERNING(face.handle)) {
    for (const GlyphMetrics& left : font.glyphs) {
      const FT_UInt l = FT_Get_Char_Index(face.handle, left.codepoint);
      for (const GlyphMetrics& right : font.glyphs) {
        FT_Vector delta{};
        if (FT_Get_Kerning(face.handle, l, FT_Get_Char_Index(face.handle, right.codepoint), FT_KERNING_UNFITTED,
                           &delta) == 0 &&
            delta.x != 0)
          font.kerning.push_back({left.codepoint, right.codepoint, static_cast<std::int32_t>(delta.x)});
      }
    }
  }
  if (const char* fault = platform::GlyphFontFault(font))
    throw std::runtime_error(std::string("the font made from ") + path + " is refused: " + fault);
  return font;
}

// The returned reference stays valid for the rest of the program. A face without an entry in
// kStyles makes at() throw std::out_of_range.
const GlyphFont& ArtFont(FontFace face) {
  struct Style {
    FontFace face;
    const char* file;
    int pixel_size;
  };
  // Body text at 12 pixels (9 points on a 96-dpi screen); titles and hint letters larger.
  static constexpr Style kStyles[] = {{FontFace::kText, VEXA_FONT_REGULAR, 12},
                                      {FontFace::kBold, VEXA_FONT_BOLD, 12},
                                      {FontFace::kCaption, VEXA_FONT_BOLD, 14},
                                      {FontFace::kLarge, VEXA_FONT_BOLD, 16}};
  // Built on the first call, under the language's lock for static locals. If a font fails, the
  // exception reaches the caller and the next call tries again.
  static const std::map<FontFace, GlyphFont> fonts = [] {
    std::map<FontFace, GlyphFont> made;
    for (const Style& s : kStyles) {
      // Passing through the serialised form means the art is drawn with a font that has been read
      // back just as a stored one would be.
      std::optional<GlyphFont> font =
          GlyphFont::Parse(GlyphFont::Serialize(RasterizeFont(s.file, s.pixel_size, SkinCodepoints())));
      if (!font) throw std::runtime_error("a glyph font does not read back");
      made.emplace(s.face, std::move(*font));
    }
    return made;
  }();
  return fonts.at(face);
}

}  // namespace vexa::skingen
