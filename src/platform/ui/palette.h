// Logical palettes: a list of colours a picture wants, as a palette-based display would
// realise them. Surfaces hold true colour, so a palette is kept for what it says (its
// entries, and whether it is the halftone palette) and selecting it changes no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ui/surface.h"

namespace vexa::platform::ui {

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

class Palette {
 public:
  static constexpr std::uint16_t kVersion = 0x300;
  static constexpr std::size_t kMaxEntries = 256;

  Palette() = default;
  // Entries past kMaxEntries are dropped.
  explicit Palette(std::span<const PaletteEntry> entries);
  // One entry per colour, flags 0.
  static Palette FromColors(std::span<const Color> colors);
  // The screen's halftone palette: the 20 fixed system colours around a 6 x 6 x 6 colour
  // cube and a ramp of 20 greys, 256 entries.
  static Palette Halftone();

  bool empty() const { return entries_.empty(); }
  std::uint16_t version() const { return kVersion; }
  std::size_t size() const { return entries_.size(); }
  const std::vector<PaletteEntry>& entries() const { return entries_; }
  bool halftone() const { return halftone_; }

 private:
  std::vector<PaletteEntry> entries_;
  bool halftone_ = false;
};

}  // namespace vexa::platform::ui
