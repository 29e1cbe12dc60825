// The live image of the windowless capture, painted into the caller's preview window.
#pragma once

#include <array>
#include <cstdint>

#include "vexa/capture.h"

namespace vexa::ui {

// Paints one grey frame (width x height bytes, rows top-down) into a window of the window
// system (a stand-in for the application's window, see platform/ui/application_window.h):
// tinted from the base colour to the highlight colour as the capture dialog tints it
// (CGrayDIB, no offset) and stretched over the window's whole client area. It stays
// there until the next frame. Nothing for a handle that names no window.
void DrawPreviewImage(VexaWindowHandle window, std::uint32_t width, std::uint32_t height, const std::uint8_t* image,
                      const std::array<std::uint32_t, 3>& base_colour,
                      const std::array<std::uint32_t, 3>& highlight_colour);

}  // namespace vexa::ui
