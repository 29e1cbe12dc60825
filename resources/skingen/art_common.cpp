// The default skin's art that no single dialog owns.
#include "art.h"
#include "draw.h"
#include "font_raster.h"

namespace vexa::skingen {

// The glyph fonts every window's text is drawn with, at run time as in the art.
void AddCommonArt(SkinPackBuilder& pack) {
  for (FontFace face : {FontFace::kText, FontFace::kBold, FontFace::kCaption, FontFace::kLarge})
    pack.AddFont(face, ArtFont(face).data());
}

}  // namespace vexa::skingen
