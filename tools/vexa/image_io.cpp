/*
 * Reads PGM, PNG, BMP and TIFF files as grey images and writes PGM and PNG. ReadImage loads the
 * whole file, picks a decoder by the first bytes and gets back a GreyImage with row 0 at the top.
 * The PGM and BMP decoders parse the bytes themselves, while PNG and TIFF go through libpng and
 * libtiff. The decoders check the size from the header before they allocate the pixels, and
 * failures they detect end in an ImageError. Colour from BMP and TIFF shares one grey formula;
 * libpng does its own conversion.
 */
#include "image_io.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vexa::tool {
namespace {

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool IsPgm(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2') && std::isspace(bytes[2]) != 0;
}
bool IsBmp(const std::vector<std::uint8_t>& bytes) { return StartsWith(bytes, {'B', 'M'}) && bytes.size() >= 6; }
bool IsTiff(const std::vector<std::uint8_t>& bytes) {
  return StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42});
}
bool IsPng(const std::vector<std::uint8_t>& bytes) { return StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n'}); }
bool IsJpeg(const std::vector<std::uint8_t>& bytes) { return StartsWith(bytes, {0xFF, 0xD8, 0xFF}); }

// Takes 64-bit values so that a header field is tested before it is narrowed to 32 bits. Once
// passed, an image has at most 8192 x 8192 = 67108864 pixels, which bounds the allocation that
// follows.
void CheckSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
    throw ImageError("image size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
}

std::uint8_t GreyOf(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // The weights add up to 1000, so white stays 255 and the result fits a byte; the 500 rounds to
  // nearest. Pure red gives (299 * 255 + 500) / 1000 = 76.
  return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// --- PGM ---------------------------------------------------------------------------

class PgmCursor {
 public:
  PgmCursor(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next header number; whitespace and '#' comments before it are skipped.
  std::int64_t Number() {
    SkipSpaceAndComments();
    if (at_ >= size_ || data_[at_] < '0' || data_[at_] > '9') throw ImageError("PGM: number expected");
    std::int64_t value = 0;
    while (at_ < size_ && data_[at_] >= '0' && data_[at_] <= '9') {
      value = value * 10 + (data_[at_++] - '0');
      // Tested after each digit, so a long run of digits stops here before value can overflow;
      // 1000000 itself still passes.
      if (value > 1'000'000) throw ImageError("PGM: number too large");
    }
    return value;
  }
  // Binary rasters start after exactly one whitespace byte.
  void SkipOneSpace() {
    // Only one byte is skipped because the next one may be a pixel that looks like whitespace,
    // such as a grey value of 10.
    if (at_ >= size_ || !IsSpace(data_[at_])) throw ImageError("PGM: whitespace expected after header");
    ++at_;
  }
  size_t position() const { return at_; }

 private:
  static bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  void SkipSpaceAndComments() {
    while (at_ < size_) {
      if (IsSpace(data_[at_])) {
        ++at_;
      } else if (data_[at_] == '#') {
        while (at_ < size_ && data_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }
  const std::uint8_t* data_;
  size_t size_;
  size_t at_ = 2;
};

// --- BMP ---------------------------------------------------------------------------

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// --- TIFF --------------------------------------------------------------------------

thread_local std::string tiff_message;

// libtiff reports errors through this callback and not by exception; the last text is kept until
// ReadTiff puts it into an ImageError. The variable is thread-local, so files read in parallel do
// not mix their messages.
void TiffErrorHandler(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  tiff_message = (module != nullptr ? std::string(module) + ": " : std::string()) + text;
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

GreyImage ReadTiff(const std::filesystem::path& path) {
  TIFFSetErrorHandler(TiffErrorHandler);
  TIFFSetWarningHandler(nullptr);
  // Without this a later failure that sets no text would report the error of an earlier file.
  tiff_message.clear();
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
  if (!tiff) throw ImageError("TIFF: " + (tiff_message.empty() ? std::string("cannot read") : tiff_message));
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  CheckSize(width, height);
  char reason[1024] = {0};
  if (TIFFRGBAImageOK(tiff.get(), reason) == 0) throw ImageError(std::string("TIFF: ") + reason);
  std::vector<std::uint32_t> rgba(static_cast<size_t>(width) * height);
  // The top-left orientation makes libtiff deliver row 0 as the top row, the order GreyImage uses.
  if (TIFFReadRGBAImageOriented(tiff.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 0) == 0)
    throw ImageError("TIFF: " + (tiff_message.empty() ? std::string("cannot decode the raster") : tiff_message));
  GreyImage image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  for (size_t i = 0; i < rgba.size(); ++i)
    image.pixels[i] = GreyOf(TIFFGetR(rgba[i]), TIFFGetG(rgba[i]), TIFFGetB(rgba[i]));
  return image;
}

GreyImage DecodePngBytes(const std::uint8_t* data, size_t size) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data, size) == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    throw ImageError("PNG: " + message);
  }
  // libpng holds memory for the open image that no destructor frees, so the exception is caught,
  // the memory released and the exception passed on.
  try {
    CheckSize(png.width, png.height);
  } catch (const ImageError&) {
    png_image_free(&png);
    throw;
  }
  // libpng turns colour, palettes and 16-bit samples into 8-bit grey; a transparent
  // image is laid on white, the colour of the background around a print.
  png.format = PNG_FORMAT_GRAY;
  GreyImage image(static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height));
  png_color white{255, 255, 255};
  // A row stride of 0 means rows without padding, which is how GreyImage stores them.
  if (png_image_finish_read(&png, &white, image.pixels.data(), 0, nullptr) == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    throw ImageError("PNG: " + message);
  }
  return image;
}

void WritePngRaw(const std::filesystem::path& path, std::int32_t width, std::int32_t height, std::uint32_t format,
                 const std::uint8_t* data) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  if (png_image_write_to_file(&png, path.c_str(), 0, data, 0, nullptr) == 0) {
    std::string message = png.message;
    png_image_free(&png);
    throw ImageError("cannot write " + path.string() + ": " + message);
  }
}

}  // namespace

ColourImage::ColourImage(const GreyImage& grey) : width(grey.width), height(grey.height) {
  rgb.reserve(grey.pixels.size() * 3);
  for (std::uint8_t v : grey.pixels) rgb.insert(rgb.end(), {v, v, v});
}

void ColourImage::Set(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Points outside the image are dropped, so a drawing may run over the edge. In an image 100
  // pixels wide, x = 5 and y = 2 start at byte (2 * 100 + 5) * 3 = 615.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

GreyImage DecodePgm(const std::uint8_t* data, size_t size) {
  if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '2')) throw ImageError("not a grey PGM (P5 or P2)");
  const bool binary = data[1] == '5';
  PgmCursor cursor(data, size);
  const std::int64_t width = cursor.Number();
  const std::int64_t height = cursor.Number();
  const std::int64_t max_value = cursor.Number();
  CheckSize(width, height);
  if (max_value < 1 || max_value > 255) throw ImageError("PGM: maximum value must be 1..255 (8-bit)");
  GreyImage image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  auto scale = [max_value](std::int64_t v) -> std::uint8_t {
    if (v > max_value) throw ImageError("PGM: sample above the maximum value");
    // Adding half of max_value rounds to nearest: with a maximum of 100, the sample 50 gives
    // (12750 + 50) / 100 = 128. The test above keeps the result from passing 255 and wrapping.
    return static_cast<std::uint8_t>((v * 255 + max_value / 2) / max_value);
  };
  if (binary) {
    cursor.SkipOneSpace();
    const size_t start = cursor.position();
    // The cursor never moves past size, so the subtraction cannot wrap. Bytes after the raster are
    // ignored.
    if (size - start < image.pixels.size()) throw ImageError("PGM: raster is truncated");
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = scale(data[start + i]);
  } else {
    for (auto& pixel : image.pixels) pixel = scale(cursor.Number());
  }
  return image;
}

GreyImage DecodeBmp(const std::uint8_t* data, size_t size) {
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed offsets read
  // below stay inside the data.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') throw ImageError("not a BMP file");
  const std::uint32_t pixel_offset = Le32(data + 10);
  const std::uint32_t info_size = Le32(data + 14);
  if (info_size < 40 || 14 + static_cast<std::uint64_t>(info_size) > size) throw ImageError("BMP: bad info header");
  const std::int64_t width = static_cast<std::int32_t>(Le32(data + 18));
  const std::int64_t raw_height = static_cast<std::int32_t>(Le32(data + 22));
  const std::uint16_t bits = Le16(data + 28);
  const std::uint32_t compression = Le32(data + 30);
  std::uint32_t colours = Le32(data + 46);
  const bool top_down = raw_height < 0;
  // A negative height marks rows stored from the top. In 64 bits even the lowest 32-bit value can
  // be negated.
  const std::int64_t height = top_down ? -raw_height : raw_height;
  CheckSize(width, height);
  if (bits != 8 && bits != 24 && bits != 32) throw ImageError("BMP: only 8, 24 and 32 bits per pixel are read");
  if (compression != 0 && !(compression == 3 && bits == 32)) throw ImageError("BMP: compressed files are not read");
  // Entries past the stored colours stay 0, so a pixel index beyond a short palette reads black
  // and not memory outside the table.
  std::vector<std::uint8_t> palette(256, 0);
  if (bits == 8) {
    if (colours == 0 || colours > 256) colours = 256;
    const std::uint64_t table = 14 + static_cast<std::uint64_t>(info_size);
    if (table + 4ull * colours > size) throw ImageError("BMP: palette is truncated");
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::uint8_t* c = data + table + 4 * i;
      palette[i] = GreyOf(c[2], c[1], c[0]);
    }
  }
  // Rows are padded to multiples of 4 bytes: 10 pixels at 24 bits are 30 bytes, and (240 + 31) /
  // 32 * 4 gives 32.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is compared first, or size - pixel_offset could wrap to a huge value.
  if (pixel_offset > size || stride * height > size - pixel_offset) throw ImageError("BMP: raster is truncated");
  GreyImage image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* row = data + pixel_offset + stride * static_cast<std::uint64_t>(top_down ? y : height - 1 - y);
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint8_t grey;
      if (bits == 8) {
        grey = palette[row[x]];
      } else {
        const std::uint8_t* p = row + x * (bits / 8);
        grey = GreyOf(p[2], p[1], p[0]);
      }
      image.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) = grey;
    }
  }
  return image;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  // A folder can be opened as a stream on some systems and fail only on reading, so it is refused
  // here. The error_code form keeps a missing path from throwing, and the open below reports it.
  if (std::filesystem::is_directory(path, ec)) throw ImageError(path.string() + " is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImageError("cannot open " + path.string());
  std::vector<std::uint8_t> bytes;
  // The iterators read the stream buffer directly and do not set the stream's state, so a read
  // error that arrives as an exception is turned into badbit for the check below.
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    bytes.clear();
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) throw ImageError("cannot read " + path.string());
  return bytes;
}

bool IsImageData(const std::vector<std::uint8_t>& bytes) {
  // JPEG counts too, so that ReadImage can answer it with the advice to convert the file.
  return IsPgm(bytes) || IsBmp(bytes) || IsTiff(bytes) || IsPng(bytes) || IsJpeg(bytes);
}

GreyImage DecodePng(const std::uint8_t* data, size_t size) { return DecodePngBytes(data, size); }

GreyImage ReadImage(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  // The signatures differ in their first byte, so at most one matches and the order of the tests
  // does not matter.
  if (IsPgm(bytes)) return DecodePgm(bytes.data(), bytes.size());
  if (IsBmp(bytes)) return DecodeBmp(bytes.data(), bytes.size());
  // libtiff opens the file itself, so the path is passed and the file is read a second time.
  if (IsTiff(bytes)) return ReadTiff(path);
  if (IsPng(bytes)) return DecodePngBytes(bytes.data(), bytes.size());
  if (IsJpeg(bytes)) throw ImageError("JPEG images are not read: convert it to PNG, PGM, BMP or TIFF");
  throw ImageError("not an image this tool reads (8-bit PGM, PNG, BMP or TIFF)");
}

void WritePgm(const std::filesystem::path& path, const GreyImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  if (!out) throw ImageError("cannot write " + path.string());
}

void WritePng(const std::filesystem::path& path, const GreyImage& image) {
  WritePngRaw(path, image.width, image.height, PNG_FORMAT_GRAY, image.pixels.data());
}

void WritePng(const std::filesystem::path& path, const ColourImage& image) {
  WritePngRaw(path, image.width, image.height, PNG_FORMAT_RGB, image.rgb.data());
}

}  // namespace vexa::tool
