#include "grey_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace vexa::sim {
namespace {

// 64 MiB, compared with the file size before the buffer is allocated.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Returning nullopt lets a caller report the reason and fail in a single return statement. The
// error pointer may be null.
std::nullopt_t Error(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

// ---- PGM ----

class PgmReader {
 public:
  explicit PgmReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next whitespace-separated decimal number, skipping '#' comments.
  std::optional<std::uint32_t> Number() {
    SkipBlanks();
    // The limit is tested after every digit, so the value before a step is at most 0xFFFFFFFF and
    // ten times that fits easily in 64 bits. A long row of digits is refused and cannot wrap round
    // to a small number.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
      value = value * 10 + (bytes_[pos_] - '0');
      if (value > 0xFFFFFFFFu) return std::nullopt;
      ++pos_;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }

  // After the header's maxval exactly one whitespace byte precedes the raster.
  bool SkipOneBlank() {
    // Only one byte may go: the first pixel of a binary raster can itself have the value of a
    // blank, such as 10, and would be lost if all blanks were skipped.
    if (pos_ >= bytes_.size() || !IsBlank(bytes_[pos_])) return false;
    ++pos_;
    return true;
  }

  std::size_t pos() const { return pos_; }
  void Skip(std::size_t n) { pos_ += n; }

 private:
  static bool IsBlank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  void SkipBlanks() {
    // A comment ends before its newline, which the next turn skips as a blank. Several comments in
    // a row are handled the same way.
    while (pos_ < bytes_.size()) {
      if (IsBlank(bytes_[pos_])) {
        ++pos_;
      } else if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Scales 0..maxval to 0..255, rounding to nearest by adding half of maxval. With maxval 100, the
// value 50 gives (12750 + 50) / 100 = 128. Values at or above maxval return early, so the product
// cannot overflow.
std::uint8_t ScaleToByte(std::uint32_t value, std::uint32_t maxval) {
  if (value >= maxval) return 255;
  return static_cast<std::uint8_t>((value * 255 + maxval / 2) / maxval);
}

std::optional<GreyImage> DecodePgm(std::span<const std::uint8_t> bytes, std::string* error) {
  // DecodeGreyImage has already checked that two bytes exist and that the second is '2' or '5'.
  const bool plain = bytes[1] == '2';
  PgmReader reader(bytes);
  reader.Skip(2);
  const auto width = reader.Number();
  const auto height = reader.Number();
  const auto maxval = reader.Number();
  if (!width || !height || !maxval) return Error(error, "PGM header is incomplete");
  // Tested before the resize, so a header can ask for at most 4096 x 4096 = 16777216 bytes.
  if (*width == 0 || *height == 0 || *width > kMaxImageSide || *height > kMaxImageSide)
    return Error(error, "PGM size is out of range");
  if (*maxval == 0 || *maxval > 255) return Error(error, "only 8-bit PGM is served");

  GreyImage image;
  image.width = *width;
  image.height = *height;
  const std::size_t count = static_cast<std::size_t>(*width) * *height;
  image.pixels.resize(count);
  if (plain) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = reader.Number();
      if (!value) return Error(error, "PGM raster is short");
      image.pixels[i] = ScaleToByte(*value, *maxval);
    }
  } else {
    if (!reader.SkipOneBlank()) return Error(error, "PGM header is malformed");
    // The position never passes the end of the data, so this subtraction cannot wrap.
    if (bytes.size() - reader.pos() < count) return Error(error, "PGM raster is short");
    for (std::size_t i = 0; i < count; ++i) image.pixels[i] = ScaleToByte(bytes[reader.pos() + i], *maxval);
  }
  return image;
}

// ---- TIFF ----

class TiffReader {
 public:
  TiffReader(std::span<const std::uint8_t> bytes, bool little) : bytes_(bytes), little_(little) {}

  bool U16(std::uint64_t at, std::uint32_t* out) const {
    // The offset is 64 bits wide, so adding to a 32-bit offset from the file cannot wrap past this
    // check. On failure the output keeps its old value.
    if (at + 2 > bytes_.size()) return false;
    const std::uint8_t* p = bytes_.data() + at;
    *out = little_ ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
    return true;
  }
  bool U32(std::uint64_t at, std::uint32_t* out) const {
    if (at + 4 > bytes_.size()) return false;
    const std::uint8_t* p = bytes_.data() + at;
    *out = little_ ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                      (std::uint32_t{p[3]} << 24))
                   : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
                      std::uint32_t{p[3]});
    return true;
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
};

// Field type codes of the TIFF format: SHORT has 2 bytes, LONG has 4.
constexpr std::uint32_t kTiffShort = 3;
constexpr std::uint32_t kTiffLong = 4;
constexpr std::uint32_t kMaxStrips = 1u << 16;

struct TiffTag {
  std::uint32_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t value_at = 0;  // where the value (or values) live
};

// The index-th value of a SHORT or LONG tag.
bool TagValue(const TiffReader& r, const TiffTag& tag, std::uint32_t index, std::uint32_t* out) {
  // A tag missing from the directory has count 0, so it fails here for every index.
  if (index >= tag.count) return false;
  if (tag.type == kTiffShort) return r.U16(tag.value_at + 2ull * index, out);
  if (tag.type == kTiffLong) return r.U32(tag.value_at + 4ull * index, out);
  return false;
}

std::optional<GreyImage> DecodeTiff(std::span<const std::uint8_t> bytes, std::string* error) {
  const bool little = bytes[0] == 'I';
  TiffReader r(bytes, little);
  std::uint32_t magic = 0, ifd = 0, entries = 0;
  if (!r.U16(2, &magic) || magic != 42 || !r.U32(4, &ifd) || !r.U16(ifd, &entries))
    return Error(error, "TIFF header is malformed");

  TiffTag width, height, bits, compression, photometric, samples, offsets, counts, rows_per_strip;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t at = std::uint64_t{ifd} + 2 + 12ull * i;
    std::uint32_t id = 0;
    TiffTag tag;
    if (!r.U16(at, &id) || !r.U16(at + 2, &tag.type) || !r.U32(at + 4, &tag.count))
      return Error(error, "TIFF directory is short");
    const std::uint64_t unit = tag.type == kTiffShort ? 2 : tag.type == kTiffLong ? 4 : 0;
    if (unit * tag.count <= 4) {
      tag.value_at = at + 8;
    } else {
      std::uint32_t offset = 0;
      if (!r.U32(at + 8, &offset)) return Error(error, "TIFF directory is short");
      tag.value_at = offset;
    }
    switch (id) {
      case 256: width = tag; break;
      case 257: height = tag; break;
      case 258: bits = tag; break;
      case 259: compression = tag; break;
      case 262: photometric = tag; break;
      case 273: offsets = tag; break;
      case 277: samples = tag; break;
      case 278: rows_per_strip = tag; break;
      case 279: counts = tag; break;
      default: break;
    }
  }

  std::uint32_t w = 0, h = 0, bps = 8, comp = 1, photo = 1, spp = 1, rps = 0;
  if (!TagValue(r, width, 0, &w) || !TagValue(r, height, 0, &h)) return Error(error, "TIFF has no image size");
  if (bits.count) TagValue(r, bits, 0, &bps);
  if (compression.count) TagValue(r, compression, 0, &comp);
  if (photometric.count) TagValue(r, photometric, 0, &photo);
  if (samples.count) TagValue(r, samples, 0, &spp);
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return Error(error, "TIFF size is out of range");
  if (bps != 8 || spp != 1 || comp != 1 || photo > 1)
    return Error(error, "only uncompressed 8-bit grey TIFF is served");
  if (offsets.count == 0 || offsets.count > kMaxStrips || counts.count != offsets.count)
    return Error(error, "TIFF strips are malformed");
  if (!rows_per_strip.count || !TagValue(r, rows_per_strip, 0, &rps) || rps == 0 || rps > h) rps = h;

  GreyImage image;
  image.width = w;
  image.height = h;
  const std::size_t total = static_cast<std::size_t>(w) * h;
  image.pixels.resize(total);
  std::size_t filled = 0;
  for (std::uint32_t s = 0; s < offsets.count && filled < total; ++s) {
    std::uint32_t offset = 0, length = 0;
    if (!TagValue(r, offsets, s, &offset) || !TagValue(r, counts, s, &length))
      return Error(error, "TIFF strips are malformed");
    const std::size_t want = std::min<std::size_t>({length, total - filled, static_cast<std::size_t>(rps) * w});
    if (std::uint64_t{offset} + want > r.size()) return Error(error, "TIFF strip lies outside the file");
    std::memcpy(image.pixels.data() + filled, bytes.data() + offset, want);
    filled += want;
  }
  if (filled < total) return Error(error, "TIFF raster is short");
  if (photo == 0)  // white is zero: turn into black-is-zero
    for (auto& p : image.pixels) p = static_cast<std::uint8_t>(255 - p);
  return image;
}

}  // namespace

std::optional<GreyImage> DecodeGreyImage(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2')) return DecodePgm(bytes, error);
  // The eight bytes cover the byte-order mark, the magic number and the directory offset.
  if (bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
    return DecodeTiff(bytes, error);
  return Error(error, "not a PGM or TIFF image");
}

std::optional<GreyImage> LoadGreyImage(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    return Error(error, ec ? "cannot read the image file" : "image file is too large");
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A read that gets fewer bytes than the measured size fails, for example when the file has
  // shrunk since. An empty file passes here and is refused by DecodeGreyImage.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return Error(error, "cannot read the image file");
  }
  return DecodeGreyImage(bytes, error);
}

bool IsGreyImageName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pgm" || ext == ".tif" || ext == ".tiff";
}

// The caller's buffer must hold width * height bytes. Each axis is handled on its own, so an image
// can be cropped across and padded down. For 388 x 374 into 248 x 292 the copy starts at column 70
// and row 41 of the source and at 0, 0 of the frame.
void FitInto(const GreyImage& src, std::uint32_t width, std::uint32_t height, std::uint8_t* out) {
  std::memset(out, 255, static_cast<std::size_t>(width) * height);
  const std::uint32_t copy_w = std::min(width, src.width);
  const std::uint32_t copy_h = std::min(height, src.height);
  const std::uint32_t src_x = (src.width - copy_w) / 2, src_y = (src.height - copy_h) / 2;
  const std::uint32_t dst_x = (width - copy_w) / 2, dst_y = (height - copy_h) / 2;
  for (std::uint32_t y = 0; y < copy_h; ++y)
    std::memcpy(out + static_cast<std::size_t>(dst_y + y) * width + dst_x,
                src.pixels.data() + static_cast<std::size_t>(src_y + y) * src.width + src_x, copy_w);
}

}  // namespace vexa::sim
