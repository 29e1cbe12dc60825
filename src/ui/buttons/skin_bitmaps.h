// Bitmaps of the skinned dialogs: a page bitmap with the palette it wants, and a bitmap
// drawn with one colour left out.
#pragma once

#include <cstdint>

#include "platform/ui/bitmap.h"
#include "platform/ui/palette.h"
#include "platform/ui/surface.h"

namespace vexa::ui {

// Loads bitmap resource `id` of the current resources into *bitmap and makes its palette
// in *palette: one entry per colour of its colour table when it has at most 256 colours
// (the header's used-colour count, or 2 to the power of its depth when that is 0), else
// the halftone palette. 1, or 0 (both left as they were) when the bitmap is missing or
// its bytes are refused.
int LoadBitmapAndPalette(std::uint32_t id, platform::ui::Bitmap& bitmap, platform::ui::Palette& palette);

// Draws the bitmap at (x, y) leaving the pixels of the transparent colour unpainted, the
// way a palette-less display does it: a monochrome mask of the transparent colour, then the
// bitmap XORed, the mask ANDed and the bitmap XORed again onto the target. The target's
// background and text colours are white and black during the blits and restored after.
void DrawBitmapTransparent(platform::ui::Bitmap& bitmap, platform::ui::DeviceContext& dc, int x, int y,
                           platform::ui::Color transparent);

}  // namespace vexa::ui
