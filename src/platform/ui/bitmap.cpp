/*
 * Checks packed DIB bytes and turns them into bitmaps or draws them directly. Parsing settles the
 * header, the colour table and the extent of the pixel rows, so that decoding and drawing can take
 * the resulting description as it is. The parsed form only points at the pixels, so the source
 * bytes must outlive it, while a decoded bitmap holds its own surface.
 */
#include "platform/ui/bitmap.h"

namespace vexa::platform::ui {
namespace {

// Assembles the value from little-endian bytes, whatever the alignment. The caller must have
// checked that four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::optional<PackedDib> Refuse(std::string* error, const char* reason) {
  if (error != nullptr) *error = reason;
  return std::nullopt;
}

constexpr int kMaxSide = 1 << 16;
constexpr std::uint32_t kCompressionNone = 0;

}  // namespace

// An 8-bit DIB with a 40-byte header, a full table and 100 pixel bytes takes 40 + 256 * 4 + 100 =
// 1164 bytes.
std::size_t PackedDib::total_size() const {
  return header_size + static_cast<std::size_t>(color_count) * (core_header ? 3 : 4) + pixels.size();
}

std::optional<PackedDib> ParsePackedDib(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.size() < 4) return Refuse(error, "shorter than a header");
  PackedDib dib;
  dib.header_size = ReadU32(bytes, 0);
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  if (dib.header_size == kCoreHeaderSize) {
    if (bytes.size() < kCoreHeaderSize) return Refuse(error, "core header cut short");
    dib.core_header = true;
    // Core header sides are unsigned 16-bit values, so the height is never negative and the rows
    // always run bottom up.
    dib.info.width = ReadU16(bytes, 4);
    dib.info.height = ReadU16(bytes, 6);
    planes = ReadU16(bytes, 8);
    bit_count = ReadU16(bytes, 10);
  } else {
    // The info header and its longer forms (with colour masks, V4, V5) begin alike.
    if (dib.header_size != 40 && dib.header_size != 52 && dib.header_size != 56 && dib.header_size != 108 &&
        dib.header_size != 124) {
      return Refuse(error, "unknown header size");
    }
    // The smallest header accepted in this branch is 40 bytes, so this one check covers all the
    // fixed offsets read below, up to the colour count at 32.
    if (bytes.size() < dib.header_size) return Refuse(error, "info header cut short");
    const auto width = static_cast<std::int32_t>(ReadU32(bytes, 4));
    const auto height = static_cast<std::int32_t>(ReadU32(bytes, 8));
    planes = ReadU16(bytes, 12);
    bit_count = ReadU16(bytes, 14);
    if (ReadU32(bytes, 16) != kCompressionNone) return Refuse(error, "compressed pixels are not read");
    dib.colors_used = ReadU32(bytes, 32);
    // Bounding the height on both sides also makes it possible to negate it later without
    // overflow.
    if (width <= 0 || width > kMaxSide || height == 0 || height > kMaxSide || height < -kMaxSide) {
      return Refuse(error, "width or height out of range");
    }
    dib.info.width = width;
    dib.info.height = height;
  }
  if (planes != 1) return Refuse(error, "planes other than 1");
  dib.info.bits_per_pixel = bit_count;
  const std::size_t stride = DibStride(dib.info);
  // A stride of 0 must stop here, because the row check below divides by it.
  if (stride == 0) return Refuse(error, "unknown depth or size");
  // The depth is tested first so that the shift is made only for depths up to 8; deeper DIBs are
  // held to 256 table entries by the next check.
  if (bit_count <= 8 && dib.colors_used > (1u << bit_count)) return Refuse(error, "more colours than the depth allows");
  if (dib.colors_used > 256) return Refuse(error, "more than 256 table colours");
  // A 4-bit DIB that states no count gets 16 entries, one that states 5 gets 5, and a 24-bit DIB
  // that states none has no table.
  dib.color_count = dib.colors_used != 0 ? dib.colors_used : (bit_count <= 8 ? 1u << bit_count : 0);

  const std::size_t entry = dib.core_header ? 3 : 4;
  const std::size_t table_end = dib.header_size + static_cast<std::size_t>(dib.color_count) * entry;
  if (bytes.size() < table_end) return Refuse(error, "colour table cut short");
  dib.color_table.reserve(dib.color_count);
  for (std::size_t i = 0; i < dib.color_count; ++i) {
    const std::size_t at = dib.header_size + i * entry;
    dib.color_table.push_back(Rgb(bytes[at + 2], bytes[at + 1], bytes[at]));  // blue, green, red
  }
  const auto rows = static_cast<std::size_t>(dib.info.height < 0 ? -dib.info.height : dib.info.height);
  // Dividing the bytes left avoids a product that might overflow, and the table check above keeps
  // the subtraction from wrapping. Three pixels at 24 bits make a 12-byte stride, so two rows need
  // 24 bytes; with 23 left, 23 / 12 gives 1 and the DIB is refused.
  if ((bytes.size() - table_end) / stride < rows) return Refuse(error, "pixel rows cut short");
  dib.pixels = bytes.subspan(table_end, stride * rows);
  return dib;
}

Bitmap Bitmap::Monochrome(int width, int height) {
  Bitmap b(Surface::Monochrome(width, height));
  // The surface constructor leaves the depth at 32, so the mask's real depth is set afterwards.
  b.bits_per_pixel_ = 1;
  return b;
}

std::optional<Bitmap> Bitmap::FromDib(const PackedDib& dib) {
  Surface pixels =
      DecodeDibPixels(dib.info, dib.pixels.data(), dib.pixels.size(), dib.color_table.data(), dib.color_table.size());
  // A surface of zero width is how a failed decode shows itself.
  if (pixels.width() == 0) return std::nullopt;
  Bitmap b(std::move(pixels));
  b.bits_per_pixel_ = dib.info.bits_per_pixel;
  b.colors_used_ = dib.colors_used;
  b.color_table_ = dib.color_table;
  return b;
}

std::optional<Bitmap> Bitmap::FromPackedDib(std::span<const std::uint8_t> bytes, std::string* error) {
  const std::optional<PackedDib> dib = ParsePackedDib(bytes, error);
  if (!dib) return std::nullopt;
  std::optional<Bitmap> b = FromDib(*dib);
  // The parser has accepted the bytes by now and left no reason, so the decoding failure supplies
  // its own.
  if (!b && error != nullptr) *error = "too many pixels";
  return b;
}

bool SetDIBitsToDevice(DeviceContext& dc, int x, int y, const PackedDib& dib) {
  return dc.DrawDib(x, y, dib.info, dib.pixels.data(), dib.pixels.size(), dib.color_table.data(),
                    dib.color_table.size());
}

bool StretchDIBits(DeviceContext& dc, const Rect& dest, const PackedDib& dib) {
  return dc.StretchDib(dest, dib.info, dib.pixels.data(), dib.pixels.size(), dib.color_table.data(),
                       dib.color_table.size());
}

}  // namespace vexa::platform::ui
