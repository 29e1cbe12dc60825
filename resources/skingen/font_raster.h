// The default skin's type: DejaVu Sans rasterised with FreeType into glyph fonts (see
// platform/glyph_font.h). FreeType is needed here, at build time, only: the library
// draws from the glyph fonts the pack carries.
#pragma once

#include <span>
#include <string>

#include "platform/glyph_font.h"

namespace vexa::skingen {

// The codepoints every face of the default skin holds: printable ASCII, Latin-1, the
// typographic quotes, dashes, bullet and ellipsis, and U+FFFD, which stands in for any
// other.
std::span<const char32_t> SkinCodepoints();

// The face of a TrueType file at a pixel size: grey-scale glyphs with light hinting,
// their advances and the kerning of every pair of them the face kerns. Throws
// std::runtime_error when the file cannot be read or a glyph cannot be drawn.
platform::GlyphFontData RasterizeFont(const std::string& path, int pixel_size, std::span<const char32_t> codepoints);

// The default skin's glyph font of a face, rasterised once from the font files found
// at configure time.
const platform::GlyphFont& ArtFont(platform::FontFace face);

}  // namespace vexa::skingen
