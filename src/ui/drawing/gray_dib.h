// A grey fingerprint frame as an 8-bit DIB with a tinted colour table, drawn stretched
// into a window; the capture preview makes one for every good frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/palette.h"
#include "platform/ui/surface.h"

namespace vexa::ui {

// The fields of the DIB's 40-byte info header.
struct GrayDibHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 8;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;  // rows padded to 4 bytes
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t clr_used = 256;
  std::uint32_t clr_important = 256;
};

// A colour as three channel values (red, green, blue).
using ChannelColor = std::array<std::uint32_t, 3>;

class CGrayDIB {
 public:
  // Table entries from this index on take the highlight colour (paper and background).
  static constexpr int kHighlightFrom = 222;
  // An offset above this gives the plain ramp of the base colour.
  static constexpr std::uint32_t kMaxOffset = 256;

  explicit CGrayDIB(platform::ui::WindowId window = 0) : window_(window) {}

  // Frees what it had, then builds the header, colour table and palette of a width x
  // height frame. Entries 0 to 221: with an offset above 256 (as unsigned, so -1 counts)
  // each channel is the base colour's, or the index when that channel is 0; with an offset
  // of 0 to 256, v = offset + index and each channel is the base colour's, or min(v, 222)
  // (red and green) and min(v, 255) (blue) when that channel is 0. Entries 222 to 255 take
  // the highlight colour (only the low byte of each channel). The palette is always the
  // grey ramp. False, holding nothing, for sizes of 0 or too large a frame.
  bool Create(std::uint32_t width, std::uint32_t height, const ChannelColor& base, const ChannelColor& highlight,
              std::uint32_t offset);
  // Copies a top-down image of width x height bytes into bottom-up rows padded to 4 bytes.
  // False, copying nothing, before Create or when size is below width x height.
  bool SetBits(const std::uint8_t* image, std::size_t size);
  // Draws the frame stretched into rect, or into the window's client area when rect is
  // null, with the halftone stretch mode; nothing before Create.
  void Draw(platform::ui::DeviceContext& dc, const platform::ui::Rect* rect = nullptr) const;
  void Free();

  const GrayDibHeader& header() const { return header_; }
  const std::vector<platform::ui::Color>& color_table() const { return color_table_; }
  const std::optional<platform::ui::Palette>& palette() const { return palette_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::size_t stride() const;

 private:
  platform::ui::WindowId window_;
  GrayDibHeader header_;
  std::vector<std::uint8_t> pixels_;
  std::vector<platform::ui::Color> color_table_;
  std::optional<platform::ui::Palette> palette_;
};

}  // namespace vexa::ui
