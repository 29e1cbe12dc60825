// The live image of the windowless capture, painted into the caller's preview window.
#pragma once

#include <array>
#include <cstdint>

#include "vexa/capture.h"

namespace vexa::ui {

// Draws one grey frame (width x height bytes, rows top-down) stretched over the
// window's client area, tinted from the base colour (black) to the highlight colour
// (white). This build has no window system yet, so nothing is drawn.
void DrawPreviewImage(VexaWindowHandle window, std::uint32_t width, std::uint32_t height, const std::uint8_t* image,
                      const std::array<std::uint32_t, 3>& base_colour,
                      const std::array<std::uint32_t, 3>& highlight_colour);

}  // namespace vexa::ui
