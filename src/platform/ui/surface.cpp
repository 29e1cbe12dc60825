#include "platform/ui/surface.h"

#include <algorithm>

#include "platform/ui/bitmap_font.h"

namespace vexa::platform::ui {

// The sides are members declared before pixels_, so they are already clamped when the pixel count
// is worked out. The fill is stored as given and must already be in pixel form, with no bits above
// 0xFFFFFF.
Surface::Surface(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Surface Surface::Monochrome(int width, int height) {
  // Zero is a valid pixel in both kinds of surface, so the flag can be set after filling with
  // nothing left to convert.
  Surface s(width, height, 0);
  s.monochrome_ = true;
  return s;
}

namespace {

constexpr Color kWhite = 0xFFFFFF;
// At 4 bytes a pixel this holds StretchBlt's temporary block to 256 MiB.
constexpr long long kMaxStretchSource = 1LL << 26;
// Longer sides than any surface has are cut to this before any arithmetic on them.
constexpr int kMaxBlockSide = 1 << 24;

// The nearer of black and white, by luminance, for a monochrome surface.
Color ToMonochrome(Color c) {
  const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // The weights add up to 1000, so the limit is grey level 128: grey 127 gives 127000 and turns
  // black, 128 gives 128000 and turns white. Pure red gives 255 * 299 = 76245, black; pure green
  // 149685, white.
  return (r * 299 + g * 587 + b * 114) >= 128000 ? kWhite : 0;
}

}  // namespace

Color Surface::Pixel(int x, int y) const {
  // Must come before the casts below, which would turn -1 into a huge index.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

std::span<Color> Surface::Row(int y) {
  if (y < 0 || y >= height_) return {};
  return std::span<Color>(pixels_).subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                                           static_cast<std::size_t>(width_));
}

void Surface::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Colours are compared as whole values elsewhere, in Convert and TransparentBlt, so stray high
  // bits would spoil a match.
  c &= kWhite;
  if (monochrome_) c = ToMonochrome(c);
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

std::size_t DibStride(const DibInfo& info) {
  if (info.width <= 0 || info.height == 0 || info.width > (1 << 16) || info.height > (1 << 16) ||
      info.height < -(1 << 16)) {
    return 0;
  }
  switch (info.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: break;
    default: return 0;
  }
  const std::size_t bits = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.bits_per_pixel);
  return (bits + 31) / 32 * 4;
}

// Cutting the clip to the surface here is what lets the block transfers write through raw row
// pointers without checking each pixel. Only the address of the target is kept, so the surface
// must outlive the context.
DeviceContext::DeviceContext(Surface& target, Point origin, Rect clip)
    : target_(&target), origin_(origin), clip_(clip.Intersect(target.bounds())) {}

bool DeviceContext::Visible(int x, int y) const { return clip_.Contains({x + origin_.x, y + origin_.y}); }

Color DeviceContext::Pixel(int x, int y) const { return target_->Pixel(x + origin_.x, y + origin_.y); }

void DeviceContext::SetPixel(int x, int y, Color c) {
  if (Visible(x, y)) target_->SetPixel(x + origin_.x, y + origin_.y, c);
}

void DeviceContext::FillRect(const Rect& r, Color c) {
  // Works in surface coordinates from here on, so the origin must not be added again; SetPixel
  // still turns the colour to black or white on a monochrome surface.
  const Rect area = r.Offset(origin_.x, origin_.y).Intersect(clip_);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) target_->SetPixel(x, y, c);
  }
}

void DeviceContext::FrameRect(const Rect& r, Color c) {
  // Without this an empty rectangle would still get edges, since each strip below is one pixel
  // thick whatever the size.
  if (r.empty()) return;
  FillRect({r.left, r.top, r.right, r.top + 1}, c);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, c);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, c);
}

// Masked like stored pixels, because Convert looks for pixels exactly equal to this colour.
Color DeviceContext::SetBkColor(Color c) { return std::exchange(bk_color_, c & kWhite); }

Color DeviceContext::SetTextColor(Color c) { return std::exchange(text_color_, c & kWhite); }

StretchMode DeviceContext::SetStretchMode(StretchMode mode) { return std::exchange(stretch_mode_, mode); }

const Palette* DeviceContext::SelectPalette(const Palette* palette, bool /*background*/) {
  return std::exchange(palette_, palette);
}

void DeviceContext::Draw3dRect(const Rect& r, Color top_left, Color bottom_right) {
  if (r.empty()) return;
  // The first two strips stop one pixel short of the far corners. In a rectangle one pixel wide
  // the left and right edges share a column, and bottom_right wins because it is drawn last.
  FillRect({r.left, r.top, r.right - 1, r.top + 1}, top_left);
  FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
}

Color DeviceContext::Convert(const DeviceContext& source, Color c) const {
  const bool from_mono = source.target_->monochrome();
  const bool to_mono = target_->monochrome();
  if (from_mono && !to_mono) return c != 0 ? bk_color_ : text_color_;
  // The match is exact: with a background of 0xFF0000, a pixel of 0xFE0000 already gives 0.
  if (!from_mono && to_mono) return c == source.bk_color_ ? kWhite : 0;
  return c;
}

void DeviceContext::CombineAt(Color& d, Color s, RasterOp op) const {
  switch (op) {
    case RasterOp::kSrcCopy: d = s; break;
    case RasterOp::kSrcInvert: d ^= s; break;
    case RasterOp::kSrcAnd: d &= s; break;
    case RasterOp::kSrcPaint: d |= s; break;
  }
  // When both operands are 0 or 0xFFFFFF, each operation gives one of those two again and this
  // changes nothing. It keeps the rule for a source that is some other colour.
  if (target_->monochrome()) d = ToMonochrome(d);
}

void DeviceContext::Combine(int x, int y, Color s, RasterOp op) {
  if (!Visible(x, y)) return;
  std::span<Color> row = target_->Row(y + origin_.y);
  CombineAt(row[static_cast<std::size_t>(x + origin_.x)], s & kWhite, op);
}

void DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
                           RasterOp op) {
  // Only the part that lands inside the clip and comes from inside the source's surface
  // is moved; the rest of the target is left as it is.
  const Rect from_source = source.target_->bounds().Offset(-source.origin_.x - sx + x, -source.origin_.y - sy + y);
  const Rect block_rect =
      Rect::FromSize(x, y, std::clamp(width, 0, kMaxBlockSide), std::clamp(height, 0, kMaxBlockSide));
  const Rect area = block_rect.Intersect(ClipBox()).Intersect(from_source);
  if (area.empty()) return;
  // Through a copy, so a block moved within one surface reads no pixel it already wrote.
  const int dx = sx - x + source.origin_.x, dy = sy - y + source.origin_.y;
  const bool converts = source.target_->monochrome() != target_->monochrome();
  std::vector<Color> block;
  block.reserve(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
  for (int ty = area.top; ty < area.bottom; ++ty) {
    const std::span<const Color> row = source.target_->Row(ty + dy);
    for (int tx = area.left; tx < area.right; ++tx) {
      const Color c = row[static_cast<std::size_t>(tx + dx)];
      block.push_back(converts ? Convert(source, c) : c);
    }
  }
  const Color* next = block.data();
  for (int ty = area.top; ty < area.bottom; ++ty) {
    Color* out = target_->Row(ty + origin_.y).data() + (area.left + origin_.x);
    for (int tx = area.left; tx < area.right; ++tx) CombineAt(*out++, *next++, op);
  }
}

namespace {

// One axis of a stretch: where the target block starts, how long it is, where the source
// block starts and how long it is, and whether the two run in opposite directions.
struct StretchAxis {
  int dest_start = 0;
  int dest_length = 0;
  int source_start = 0;
  int source_length = 0;
  bool mirrored = false;

  // A negative extent is turned into the lower end and a positive length: dest 10 with extent -4
  // gives start 6, length 4, covering 6 to 9. Two negative extents cancel, leaving the axis
  // unmirrored.
  StretchAxis(int dest, int dest_extent, int src, int src_extent)
      : dest_start(dest_extent < 0 ? dest + dest_extent : dest),
        dest_length(dest_extent < 0 ? -dest_extent : dest_extent),
        source_start(src_extent < 0 ? src + src_extent : src),
        source_length(src_extent < 0 ? -src_extent : src_extent),
        mirrored((dest_extent < 0) != (src_extent < 0)) {}

  // The source cells [first, last) that target cell i covers, in source block order.
  void Cover(int i, int& first, int& last) const {
    // Neighbouring cells share a boundary, so a shrink skips no source cell: 10 cells onto 4 give
    // [0, 2), [2, 5), [5, 7) and [7, 10). The product is taken in 64 bits because it can pass the
    // range of int. dest_length must not be 0.
    first = static_cast<int>(static_cast<long long>(i) * source_length / dest_length);
    last = static_cast<int>(static_cast<long long>(i + 1) * source_length / dest_length);
    // When enlarging, the two bounds can be equal: 2 cells onto 5 give 0 and 0 for i = 0, widened
    // here to [0, 1). As first is below source_length, this never runs past the block.
    last = std::max(last, first + 1);
  }
  // A source block cell as a source coordinate, mirrored when the axes run apart.
  int Source(int cell) const { return source_start + (mirrored ? source_length - 1 - cell : cell); }
};

Color Average(const std::vector<Color>& block, int stride, int x0, int x1, int y0, int y1) {
  std::uint64_t r = 0, g = 0, b = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Color c =
          block[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
      r += (c >> 16) & 0xFF;
      g += (c >> 8) & 0xFF;
      b += c & 0xFF;
    }
  }
  const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
  return Rgb(static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
             static_cast<std::uint8_t>((b + n / 2) / n));
}

}  // namespace

void DeviceContext::StretchBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, int sw,
                               int sh, RasterOp op) {
  const StretchAxis ax(x, width, sx, sw);
  const StretchAxis ay(y, height, sy, sh);
  if (ax.dest_length == 0 || ay.dest_length == 0 || ax.source_length == 0 || ay.source_length == 0) return;
  // A source block far beyond any surface is refused rather than read.
  if (static_cast<long long>(ax.source_length) * ay.source_length > kMaxStretchSource) return;
  // Only the part of the target inside the clip is worked out.
  const Rect visible =
      Rect::FromSize(ax.dest_start, ay.dest_start, ax.dest_length, ay.dest_length).Intersect(ClipBox());
  if (visible.empty()) return;
  // The source block in target orientation, read once (the source may be this surface).
  std::vector<Color> block(static_cast<std::size_t>(ax.source_length) * static_cast<std::size_t>(ay.source_length));
  const bool converts = source.target_->monochrome() != target_->monochrome();
  const int source_width = source.target_->width();
  Color* cell = block.data();
  for (int j = 0; j < ay.source_length; ++j) {
    const std::span<const Color> row = source.target_->Row(ay.Source(j) + source.origin_.y);
    for (int i = 0; i < ax.source_length; ++i) {
      const int px = ax.Source(i) + source.origin_.x;
      const Color c = !row.empty() && px >= 0 && px < source_width ? row[static_cast<std::size_t>(px)] : 0;
      *cell++ = converts ? Convert(source, c) : c;
    }
  }
  const bool box = stretch_mode_ == StretchMode::kHalftone && !source.target_->monochrome() && !target_->monochrome();
  // The source columns each target column covers, worked out once.
  std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(visible.width()));
  for (int tx = visible.left; tx < visible.right; ++tx) {
    auto& [x0, x1] = columns[static_cast<std::size_t>(tx - visible.left)];
    ax.Cover(tx - ax.dest_start, x0, x1);
  }
  const auto stride = static_cast<std::size_t>(ax.source_length);
  // Only a shrink averages: elsewhere each target pixel covers one source pixel.
  const bool averages = box && (ax.source_length > ax.dest_length || ay.source_length > ay.dest_length);
  for (int ty = visible.top; ty < visible.bottom; ++ty) {
    int y0, y1;
    ay.Cover(ty - ay.dest_start, y0, y1);
    // visible lies inside the clip, which lies inside the surface.
    Color* out = target_->Row(ty + origin_.y).data() + (visible.left + origin_.x);
    const Color* line = block.data() + static_cast<std::size_t>(y0) * stride;
    if (!averages && op == RasterOp::kSrcCopy && !target_->monochrome()) {
      for (const auto& column : columns) *out++ = line[column.first];
      continue;
    }
    for (const auto& [x0, x1] : columns) {
      const bool single = !box || (x1 - x0 == 1 && y1 - y0 == 1);
      const Color c = single ? line[x0] : Average(block, ax.source_length, x0, x1, y0, y1);
      CombineAt(*out++, c, op);
    }
  }
}

void DeviceContext::TransparentBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
                                   Color key) {
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const Color c = source.Pixel(sx + i, sy + j);
      // The key must match exactly, and SetPixel clips each pixel that is drawn.
      if (c != key) SetPixel(x + i, y + j, c);
    }
  }
}

namespace {

// The colour of one DIB pixel; the caller has checked the layout and the size.
Color DibPixel(const DibInfo& info, std::size_t stride, const std::uint8_t* bits, int x, int y, const Color* palette,
               std::size_t palette_size) {
  // In a bottom-up DIB of height 4, picture row 0 is stored row 3.
  const int stored_row = info.height > 0 ? info.height - 1 - y : y;
  const std::uint8_t* row = bits + static_cast<std::size_t>(stored_row) * stride;
  const auto indexed = [&](unsigned index) { return index < palette_size ? palette[index] & kWhite : 0; };
  const auto ux = static_cast<std::size_t>(x);
  switch (info.bits_per_pixel) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return indexed((row[ux / 8] >> (7 - ux % 8)) & 1);
    case 4: return indexed((row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xF);
    case 8: return indexed(row[ux]);
    case 24: {
      // The bytes are stored blue, green, red.
      const std::uint8_t* p = row + ux * 3;
      return Rgb(p[2], p[1], p[0]);
    }
    // Only 32 bits gets here, as DibStride refuses other depths; the fourth byte is ignored.
    default: {
      const std::uint8_t* p = row + ux * 4;
      return Rgb(p[2], p[1], p[0]);
    }
  }
}

}  // namespace

Surface DecodeDibPixels(const DibInfo& info, const std::uint8_t* bits, std::size_t size, const Color* palette,
                        std::size_t palette_size) {
  const std::size_t stride = DibStride(info);
  if (stride == 0 || bits == nullptr) return {};
  const auto rows = static_cast<std::size_t>(info.height < 0 ? -static_cast<long long>(info.height) : info.height);
  if (size / stride < rows) return {};
  if (info.bits_per_pixel <= 8 && (palette == nullptr || palette_size == 0)) return {};
  if (static_cast<long long>(info.width) * static_cast<long long>(rows) > kMaxDibPixels) return {};
  const int height = static_cast<int>(rows);
  Surface surface(info.width, height);
  for (int y = 0; y < height; ++y) {
    std::span<Color> row = surface.Row(y);
    for (int x = 0; x < info.width; ++x)
      row[static_cast<std::size_t>(x)] = DibPixel(info, stride, bits, x, y, palette, palette_size);
  }
  return surface;
}

bool DeviceContext::StretchDib(const Rect& dest, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
                               const Color* palette, std::size_t palette_size) {
  Surface pixels = DecodeDibPixels(info, bits, size, palette, palette_size);
  // A decoded surface is at least one pixel wide, so width 0 means failure. Decoding before
  // looking at dest reports bad data even when there is nothing to draw.
  if (pixels.width() == 0) return false;
  if (dest.empty()) return true;
  // This new context has a white background, so on a monochrome target only pure white DIB pixels
  // become 1.
  const DeviceContext source(pixels);
  StretchBlt(dest.left, dest.top, dest.width(), dest.height(), source, 0, 0, pixels.width(), pixels.height());
  return true;
}

bool DeviceContext::DrawDib(int x, int y, const DibInfo& info, const std::uint8_t* bits, std::size_t size,
                            const Color* palette, std::size_t palette_size) {
  const int height = info.height < 0 ? -info.height : info.height;
  // With equal lengths Cover maps cell i to [i, i + 1), so the stretch is a plain copy.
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
          // Bit 4 of a glyph row is the leftmost column.
          if (((*glyph)[static_cast<std::size_t>(row)] >> (4 - col)) & 1) {
            FillRect(Rect::FromSize(pen_x + col * scale, pen_y + row * scale, scale, scale), c);
          }
        }
      }
    } else {
      FrameRect(Rect::FromSize(pen_x, pen_y, 5 * scale, 7 * scale), c);
    }
    // Five columns and a blank one: at scale 2 the pen moves 12 pixels.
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
  // "AB\nC" at scale 1 gives 12 x 16. Empty text is 0 wide but one line high, and a trailing
  // newline adds a line.
  return {0, 0, longest * 6 * scale, lines * 8 * scale};
}

}  // namespace vexa::platform::ui
