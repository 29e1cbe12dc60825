#include "ui/drawing/gray_dib.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/windows.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

// One channel of table entry i below the highlight.
std::uint32_t Channel(std::uint32_t base, std::uint32_t i, std::uint32_t offset, std::uint32_t ceiling) {
  if (base != 0) return base & 0xFF;
  // Tested before the addition, so a huge offset such as -1 read as unsigned cannot wrap round in
  // offset + i.
  if (offset > CGrayDIB::kMaxOffset) return i;
  return std::min(offset + i, ceiling);
}

}  // namespace

std::size_t CGrayDIB::stride() const { return DibStride({header_.width, header_.height, 8}); }

bool CGrayDIB::Create(std::uint32_t width, std::uint32_t height, const ChannelColor& base,
                      const ChannelColor& highlight, std::uint32_t offset) {
  Free();
  // Limits each side to 2^30 so that the cast to int cannot turn a large unsigned value negative.
  const DibInfo info{static_cast<int>(std::min<std::uint32_t>(width, 1u << 30)),
                     static_cast<int>(std::min<std::uint32_t>(height, 1u << 30)), 8};
  const std::size_t row = DibStride(info);
  if (row == 0 || static_cast<long long>(width) * height > kMaxDibPixels) return false;
  header_.width = info.width;
  header_.height = info.height;
  header_.size_image = static_cast<std::uint32_t>(row * height);
  color_table_.resize(256);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kHighlightFrom); ++i) {
    // The higher ceiling for blue tints the light end. With a base of 0 and offset 100, entry 50
    // is 150 in each channel, while entry 200 comes to 300 and is cut to 222, 222, 255.
    color_table_[i] = Rgb(static_cast<std::uint8_t>(Channel(base[0], i, offset, 222)),
                          static_cast<std::uint8_t>(Channel(base[1], i, offset, 222)),
                          static_cast<std::uint8_t>(Channel(base[2], i, offset, 255)));
  }
  for (std::size_t i = kHighlightFrom; i < 256; ++i) {
    color_table_[i] = Rgb(static_cast<std::uint8_t>(highlight[0]), static_cast<std::uint8_t>(highlight[1]),
                          static_cast<std::uint8_t>(highlight[2]));
  }
  std::vector<PaletteEntry> ramp(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    ramp[i] = {v, v, v, 0};
  }
  palette_.emplace(ramp);
  // Zeroes the row padding too, which SetBits never writes.
  pixels_.assign(header_.size_image, 0);
  return true;
}

bool CGrayDIB::SetBits(const std::uint8_t* image, std::size_t size) {
  if (!palette_ || image == nullptr) return false;
  const auto width = static_cast<std::size_t>(header_.width);
  const auto height = static_cast<std::size_t>(header_.height);
  // Dividing avoids an overflow in width x height. For 100 x 50, a size of 4999 gives 49 and is
  // refused, while 5000 gives 50 and passes.
  if (size / width < height) return false;
  const std::size_t row = stride();
  // Stored bottom row first: row r holds source row height - 1 - r.
  for (std::size_t r = 0; r < height; ++r) {
    std::memcpy(pixels_.data() + r * row, image + (height - 1 - r) * width, width);
  }
  return true;
}

void CGrayDIB::Draw(DeviceContext& dc, const Rect* rect) const {
  if (!palette_) return;
  Rect target;
  if (rect != nullptr) {
    target = *rect;
  } else {
    const Rect w = GetWindowRect(window_);
    target = {0, 0, w.width(), w.height()};
  }
  const Palette* old_palette = dc.SelectPalette(&*palette_, false);
  dc.RealizePalette();
  const StretchMode old_mode = dc.SetStretchMode(StretchMode::kHalftone);
  dc.StretchDib(target, {header_.width, header_.height, 8}, pixels_.data(), pixels_.size(), color_table_.data(),
                color_table_.size());
  // Puts back the stretch mode and palette that the caller's context had on entry.
  dc.SetStretchMode(old_mode);
  dc.SelectPalette(old_palette, false);
}

void CGrayDIB::Free() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  color_table_.clear();
  palette_.reset();
  header_ = {};
}

}  // namespace vexa::ui
