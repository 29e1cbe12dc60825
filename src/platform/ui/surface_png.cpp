// PNG files of surfaces, for snapshots in tests and tools. A library of its own
// (vexa_platform_ui_png) so that only what writes or reads PNG files links libpng: the
// library shown to applications does not.
#include <png.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ui/framework.h"
#include "platform/ui/surface.h"
#include "platform/ui/test_driver.h"

namespace vexa::platform::ui {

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

bool SnapshotToPng(WindowId window, const std::string& path) { return SavePng(Snapshot(window), path); }

}  // namespace vexa::platform::ui
