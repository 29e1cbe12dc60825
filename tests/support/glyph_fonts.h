// A tiny glyph font written by hand, for tests that need to know every pixel of it.
#pragma once

#include "platform/glyph_font.h"

namespace vexa::test {

// An 8-pixel face: ascent 6, descent 2, lines 9 apart. 'A' is a 2 x 3 block, solid on
// its left column and half covered on its right, 3 pixels above the baseline, advancing
// 3 pixels; 'V' is a solid 1 x 2 bar on the baseline advancing 2; 0xE9 (e acute) a
// solid single pixel advancing 2; ' ' is blank and advances 2; U+FFFD a solid 2 x 2
// block advancing 3. The pair "AV" is kerned one pixel closer.
inline platform::GlyphFontData SampleGlyphFont() {
  platform::GlyphFontData f;
  f.pixel_size = 8;
  f.ascent = 6;
  f.descent = 2;
  f.line_height = 9;
  f.atlas_width = 6;
  f.atlas_height = 3;
  // Atlas columns: 0-1 'A', 2 'V', 3 e acute, 4-5 U+FFFD.
  f.atlas = {255, 128, 255, 255, 255, 255,  //
             255, 128, 255, 0,   255, 255,  //
             255, 128, 0,   0,   0,   0};
  f.glyphs = {{U' ', 2 * 64, 0, 0, 0, 0, 0, 0},
              {U'A', 3 * 64, 0, 3, 2, 3, 0, 0},
              {U'V', 2 * 64, 0, 2, 1, 2, 2, 0},
              {U'\u00E9', 2 * 64, 0, 1, 1, 1, 3, 0},
              {U'\uFFFD', 3 * 64, 0, 2, 2, 2, 4, 0}};
  f.kerning = {{U'A', U'V', -64}};
  return f;
}

}  // namespace vexa::test
