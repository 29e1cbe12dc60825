#include "platform/ui/surface.h"

#include <png.h>

#include <algorithm>
#include <filesystem>

#include "platform/ui/bitmap_font.h"

namespace vexa::platform::ui {

Surface::Surface(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Color Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Surface::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

std::size_t DibStride(const DibInfo& info) {
  if (info.width <= 0 || info.height == 0 || info.width > (1 << 16) || info.height > (1 << 16) ||
      info.height < -(1 << 16)) {
    return 0;
  }
  if (info.bits_per_pixel != 8 && info.bits_per_pixel != 24 && info.bits_per_pixel != 32) return 0;
  const std::size_t bits = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.bits_per_pixel);
  return (bits + 31) / 32 * 4;
}

DeviceContext::DeviceContext(Surface& target, Point origin, Rect clip)
    : target_(&target), origin_(origin), clip_(clip.Intersect(target.bounds())) {}

bool DeviceContext::Visible(int x, int y) const { return clip_.Contains({x + origin_.x, y + origin_.y}); }

Color DeviceContext::Pixel(int x, int y) const { return target_->Pixel(x + origin_.x, y + origin_.y); }

void DeviceContext::SetPixel(int x, int y, Color c) {
  if (Visible(x, y)) target_->SetPixel(x + origin_.x, y + origin_.y, c);
}

void DeviceContext::FillRect(const Rect& r, Color c) {
  const Rect area = r.Offset(origin_.x, origin_.y).Intersect(clip_);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) target_->SetPixel(x, y, c);
  }
}

void DeviceContext::FrameRect(const Rect& r, Color c) {
  if (r.empty()) return;
  FillRect({r.left, r.top, r.right, r.top + 1}, c);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, c);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, c);
}

void DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy) {
  // Through a copy, so a block moved within one surface reads no pixel it already wrote.
  std::vector<Color> block;
  block.reserve(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)));
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) block.push_back(source.Pixel(sx + i, sy + j));
  }
  std::size_t k = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // Pixels outside the source's surface are left as they are.
      const int px = sx + i + source.origin_.x;
      const int py = sy + j + source.origin_.y;
      const Color c = block[k++];
      if (source.target_->bounds().Contains({px, py})) SetPixel(x + i, y + j, c);
    }
  }
}

void DeviceContext::TransparentBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
                                   Color key) {
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const Color c = source.Pixel(sx + i, sy + j);
      if (c != key) SetPixel(x + i, y + j, c);
    }
  }
}

namespace {

// The colour of one DIB pixel; the caller has checked the layout and the size.
Color DibPixel(const DibInfo& info, std::size_t stride, const std::uint8_t* bits, int x, int y, const Color* palette,
               std::size_t palette_size) {
  const int stored_row = info.height > 0 ? info.height - 1 - y : y;
  const std::uint8_t* row = bits + static_cast<std::size_t>(stored_row) * stride;
  switch (info.bits_per_pixel) {
    case 8: {
      const std::uint8_t index = row[x];
      return index < palette_size ? palette[index] & 0xFFFFFF : 0;
    }
    case 24: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      return Rgb(p[2], p[1], p[0]);
    }
    default: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      return Rgb(p[2], p[1], p[0]);
    }
  }
}

}  // namespace

bool DeviceContext::StretchDib(const Rect& dest, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
                               const Color* palette, std::size_t palette_size) {
  const std::size_t stride = DibStride(info);
  if (stride == 0 || bits == nullptr) return false;
  const auto rows = static_cast<std::size_t>(info.height < 0 ? -info.height : info.height);
  if (size / stride < rows) return false;
  if (info.bits_per_pixel == 8 && (palette == nullptr || palette_size == 0)) return false;
  if (dest.empty()) return true;
  const int height = static_cast<int>(rows);
  for (int j = 0; j < dest.height(); ++j) {
    const int y = static_cast<int>(static_cast<long long>(j) * height / dest.height());
    for (int i = 0; i < dest.width(); ++i) {
      const int x = static_cast<int>(static_cast<long long>(i) * info.width / dest.width());
      SetPixel(dest.left + i, dest.top + j, DibPixel(info, stride, bits, x, y, palette, palette_size));
    }
  }
  return true;
}

bool DeviceContext::DrawDib(int x, int y, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
                            const Color* palette, std::size_t palette_size) {
  const int height = info.height < 0 ? -info.height : info.height;
  return StretchDib(Rect::FromSize(x, y, info.width, height), info, bits, size, palette, palette_size);
}

void DeviceContext::DrawText(int x, int y, std::string_view text, Color c, int scale) {
  scale = std::max(scale, 1);
  int pen_x = x;
  int pen_y = y;
  for (char ch : text) {
    if (ch == '\n') {
      pen_x = x;
      pen_y += 8 * scale;
      continue;
    }
    const auto glyph = Glyph(ch);
    if (glyph) {
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (((*glyph)[static_cast<std::size_t>(row)] >> (4 - col)) & 1) {
            FillRect(Rect::FromSize(pen_x + col * scale, pen_y + row * scale, scale, scale), c);
          }
        }
      }
    } else {
      FrameRect(Rect::FromSize(pen_x, pen_y, 5 * scale, 7 * scale), c);
    }
    pen_x += 6 * scale;
  }
}

Rect TextExtent(std::string_view text, int scale) {
  scale = std::max(scale, 1);
  int lines = 1, longest = 0, current = 0;
  for (char ch : text) {
    if (ch == '\n') {
      ++lines;
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  return {0, 0, longest * 6 * scale, lines * 8 * scale};
}

bool SavePng(const Surface& surface, const std::string& path) {
  if (surface.width() == 0 || surface.height() == 0) return false;
  std::vector<png_byte> bytes(surface.pixels().size() * 3);
  for (std::size_t i = 0; i < surface.pixels().size(); ++i) {
    const Color c = surface.pixels()[i];
    bytes[i * 3] = static_cast<png_byte>(c >> 16);
    bytes[i * 3 + 1] = static_cast<png_byte>(c >> 8);
    bytes[i * 3 + 2] = static_cast<png_byte>(c);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width());
  image.height = static_cast<png_uint_32>(surface.height());
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return ok;
}

Surface LoadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > (1u << 15) || image.height > (1u << 15)) {
    png_image_free(&image);
    return {};
  }
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  Surface surface(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
      surface.SetPixel(x, y, Rgb(bytes[i], bytes[i + 1], bytes[i + 2]));
    }
  }
  return surface;
}

}  // namespace vexa::platform::ui
