/*
 * Builds palettes from raw entries, from packed colours or as the fixed halftone set, and all
 * three paths end in the span constructor, which enforces the 256-entry cap.
 */
#include "platform/ui/palette.h"

#include <algorithm>

namespace vexa::platform::ui {

Palette::Palette(std::span<const PaletteEntry> entries)
    : entries_(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), kMaxEntries))) {}

Palette Palette::FromColors(std::span<const Color> colors) {
  std::vector<PaletteEntry> entries;
  entries.reserve(std::min(colors.size(), kMaxEntries));
  // Color is packed as 0x00RRGGBB and each cast keeps the low eight bits, so 0x00FF8040 becomes
  // {255, 128, 64, 0}.
  for (Color c : colors.first(std::min(colors.size(), kMaxEntries))) {
    entries.push_back(
        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0});
  }
  return Palette(entries);
}

Palette Palette::Halftone() {
  // The fixed colours a palette display keeps: ten at each end of its 256 entries.
  static constexpr PaletteEntry kLow[10] = {{0, 0, 0, 0},       {128, 0, 0, 0},    {0, 128, 0, 0},   {128, 128, 0, 0},
                                            {0, 0, 128, 0},     {128, 0, 128, 0},  {0, 128, 128, 0}, {192, 192, 192, 0},
                                            {192, 220, 192, 0}, {166, 202, 240, 0}};
  static constexpr PaletteEntry kHigh[10] = {
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0}};
  std::vector<PaletteEntry> entries(kLow, kLow + 10);
  // Blue varies fastest, so a cube colour sits at index 10 + 36r + 6g + b; pure red (5, 0, 0) is
  // entry 190.
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        entries.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                           static_cast<std::uint8_t>(b * 51), 0});
      }
    }
  }
  // Greys between the cube's own (which are multiples of 51).
  for (int i = 1; i <= 20; ++i) {
    // Integer division gives 12 for i = 1 and 242 for i = 20, and no step lands on a multiple of
    // 51.
    const auto v = static_cast<std::uint8_t>(i * 255 / 21);
    entries.push_back({v, v, v, 0});
  }
  entries.insert(entries.end(), kHigh, kHigh + 10);
  // 10 + 216 + 20 + 10 fills the cap exactly; one more entry would push the final white out.
  Palette palette(entries);
  palette.halftone_ = true;
  return palette;
}

}  // namespace vexa::platform::ui
