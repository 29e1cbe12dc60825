/*
 * Shows a grey image when it has one, and otherwise a plain background with an optional progress
 * line and overlay. The setters store their values under mutex_, and OnPaint holds the same lock
 * for the whole paint, so it never sees a half-made change. SetImageSize must come before
 * SetImage, because it fixes how many bytes an image needs and drops the stored one. The setters
 * here only store; none of them asks for a repaint.
 */
#include "ui/drawing/my_static.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kLineRed = 0xFF0000;
constexpr Color kLineBlue = 0x0000FF;
constexpr int kLineMargin = 7;
constexpr int kLineThickness = 3;
}  // namespace

void CMyStatic::SetImage(std::span<const std::uint8_t> image, std::string caption, std::uint32_t number1,
                         std::uint32_t number2, std::string text, std::uint32_t number3) {
  std::lock_guard lock(mutex_);
  const auto needed = static_cast<std::size_t>(image_width_) * static_cast<std::size_t>(image_height_);
  // A short image clears the stored one instead of leaving the old picture under a new caption. At
  // 100 x 80, 7999 bytes are refused and anything past 8000 is ignored.
  if (image.size() < needed) {
    image_.clear();
  } else {
    image_.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(needed));
  }
  // The caption, text and numbers are taken even when the image was refused.
  caption_ = std::move(caption);
  text_ = std::move(text);
  numbers_[0] = number1;
  numbers_[1] = number2;
  numbers_[2] = number3;
}

void CMyStatic::SetImageSize(int width, int height) {
  std::lock_guard lock(mutex_);
  image_width_ = std::max(width, 0);
  image_height_ = std::max(height, 0);
  // The stored bytes were laid out for the old width and would be read with the wrong row length.
  image_.clear();
}

void CMyStatic::SetColors(const ChannelColor& base, const ChannelColor& highlight) {
  std::lock_guard lock(mutex_);
  base_ = base;
  highlight_ = highlight;
}

void CMyStatic::SetGreyOffset(std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  grey_offset_ = offset;
}

void CMyStatic::SetBackgroundColor(Color c) {
  std::lock_guard lock(mutex_);
  background_ = c;
}

void CMyStatic::SetProgressLine(bool on, std::uint32_t percent) {
  std::lock_guard lock(mutex_);
  progress_line_ = on;
  percent_ = percent;
}

void CMyStatic::SetOverlay(std::shared_ptr<CCISBitmap> overlay, Point position) {
  std::lock_guard lock(mutex_);
  overlay_ = std::move(overlay);
  overlay_position_ = position;
}

std::string CMyStatic::caption() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so a later SetImage cannot change what the caller holds.
  return caption_;
}

std::string CMyStatic::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::array<std::uint32_t, 3> CMyStatic::numbers() const {
  std::lock_guard lock(mutex_);
  return numbers_;
}

void CMyStatic::OnPaint(DeviceContext& dc) {
  std::lock_guard lock(mutex_);
  const Rect w = GetWindowRect(id());
  const Rect client{0, 0, w.width(), w.height()};
  if (!image_.empty()) {
    CGrayDIB gray(id());
    if (!gray.Create(static_cast<std::uint32_t>(image_width_), static_cast<std::uint32_t>(image_height_), base_,
                     highlight_, grey_offset_) ||
        !gray.SetBits(image_.data(), image_.size())) {
      return;
    }
    // With an overlay and an offset of 1 to 255, the image is composed at its own size and copied
    // unstretched, so the overlay position counts in image pixels. In other cases the image is
    // stretched over the client area and the overlay is not drawn.
    if (grey_offset_ >= 1 && grey_offset_ <= 255 && overlay_) {
      MemoryDC composed(image_width_, image_height_);
      const Rect image_rect{0, 0, image_width_, image_height_};
      gray.Draw(composed.dc(), &image_rect);
      overlay_->DrawTransparent(composed.dc(), overlay_position_.x, overlay_position_.y, kWhite);
      dc.BitBlt(0, 0, image_width_, image_height_, composed.dc(), 0, 0);
    } else {
      gray.Draw(dc, &client);
    }
    return;
  }
  dc.FillRect(client, background_);
  // Needs more than 14 pixels of width, since the span below is unsigned and a negative difference
  // would become huge.
  if (progress_line_ && client.width() > 2 * kLineMargin) {
    const std::uint32_t span = static_cast<std::uint32_t>(client.width() - 2 * kLineMargin);
    // The 64-bit product cannot wrap, and the minimum caps percentages over 100. A client 214 wide
    // has a span of 200: 45 percent fills 90 pixels, and 150 percent gives 300, cut to 200.
    const auto filled = static_cast<int>(std::min<std::uint64_t>(std::uint64_t{percent_} * span / 100, span));
    const int bottom = client.height() - kLineMargin;
    dc.FillRect({kLineMargin, bottom - kLineThickness, kLineMargin + filled, bottom}, kLineRed);
    dc.FillRect({kLineMargin + filled, bottom - kLineThickness, client.width() - kLineMargin, bottom}, kLineBlue);
  }
  // Drawn last so that it lies over the progress line; on this path the grey offset plays no part.
  if (overlay_) overlay_->DrawTransparent(dc, overlay_position_.x, overlay_position_.y, kWhite);
}

}  // namespace vexa::ui
