#include "platform/resources.h"
#include "platform/ui/bitmap.h"

namespace vexa::platform::ui {

std::optional<Bitmap> LoadBitmapResource(const ResourceSource& resources, std::uint32_t id) {
  const std::span<const std::uint8_t> bytes = resources.FindBitmap(id);
  if (bytes.empty()) return std::nullopt;
  return Bitmap::FromPackedDib(bytes);
}

std::optional<Bitmap> LoadBitmapResource(std::uint32_t id) { return LoadBitmapResource(CurrentResources(), id); }

}  // namespace vexa::platform::ui
