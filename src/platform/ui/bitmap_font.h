// The built-in 5 x 7 bitmap font: digits, capital letters and common punctuation.
// Small letters draw as capitals.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vexa::platform::ui {

// Seven rows, top first; bit 4 is the leftmost column. nullopt for a character the font
// lacks.
std::optional<std::array<std::uint8_t, 7>> Glyph(char c);

}  // namespace vexa::platform::ui
