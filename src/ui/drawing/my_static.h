// A static control that shows a grey image (tinted by its colours, with an optional
// overlay picture) or, without one, its background and an optional progress line.
//
// The image is copied when set, so the caller's buffer may change or go at once; the
// setters may be called from any thread while the control paints.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "ui/drawing/cis_bitmap.h"
#include "ui/drawing/gray_dib.h"

namespace vexa::ui {

class CMyStatic : public platform::ui::Static {
 public:
  // Stores the image (width x height bytes, top row first; empty for none) and the texts
  // and numbers the wizard keeps with it; only the image affects painting. An image
  // shorter than width x height is taken as none.
  void SetImage(std::span<const std::uint8_t> image, std::string caption = {}, std::uint32_t number1 = 0,
                std::uint32_t number2 = 0, std::string text = {}, std::uint32_t number3 = 0);
  void ClearImage() { SetImage({}); }
  void SetImageSize(int width, int height);
  void SetColors(const ChannelColor& base, const ChannelColor& highlight);
  void SetGreyOffset(std::uint32_t offset);
  void SetBackgroundColor(platform::ui::Color c);
  // The progress line (shown without an image): percent 0 to 100 of the way.
  void SetProgressLine(bool on, std::uint32_t percent);
  // An overlay drawn with white transparent at position; null for none.
  void SetOverlay(std::shared_ptr<CCISBitmap> overlay, platform::ui::Point position = {20, 25});

  // What SetImage stored besides the image.
  std::string caption() const;
  std::string text() const;
  std::array<std::uint32_t, 3> numbers() const;

 protected:
  void OnPaint(platform::ui::DeviceContext& dc) override;

 private:
  mutable std::mutex mutex_;
  bool progress_line_ = false;
  std::uint32_t percent_ = 0;
  std::vector<std::uint8_t> image_;
  int image_width_ = 248;
  int image_height_ = 292;
  platform::ui::Color background_ = platform::ui::kControlFace;
  std::string caption_, text_;
  std::array<std::uint32_t, 3> numbers_ = {0, 0, 0};
  std::uint32_t grey_offset_ = 0xFFFFFFFF;  // -1: the plain ramp
  ChannelColor base_ = {0, 0, 0};
  // No default is given for the highlight's green; 222 makes the paper a light grey.
  ChannelColor highlight_ = {222, 222, 225};
  platform::ui::Point overlay_position_ = {20, 25};
  std::shared_ptr<CCISBitmap> overlay_;
};

}  // namespace vexa::ui
