/*
 * Loads bitmap resources by id or by name, with each loader ending in Decode, which parses,
 * optionally recolours and then decodes. The loaders that take no source ask CurrentResources() on
 * every call.
 */
#include "platform/resources.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"

namespace vexa::platform::ui {
namespace {

std::optional<Bitmap> Decode(std::span<const std::uint8_t> bytes, BitmapLoad how) {
  if (bytes.empty()) return std::nullopt;
  std::optional<PackedDib> dib = ParsePackedDib(bytes);
  if (!dib) return std::nullopt;
  if (how == BitmapLoad::kMap3dColors) {
    // Recolouring has to precede FromDib, which resolves pixels through this table. It changes the
    // parsed copy, not the resource bytes.
    for (Color& c : dib->color_table) {
      if (c == Rgb(0xC0, 0xC0, 0xC0) || c == Rgb(0xDF, 0xDF, 0xDF)) c = kControlFace;
    }
  }
  return Bitmap::FromDib(*dib);
}

}  // namespace

std::optional<Bitmap> LoadBitmapResource(const ResourceSource& resources, std::uint32_t id, BitmapLoad how) {
  return Decode(resources.FindBitmap(id), how);
}

std::optional<Bitmap> LoadBitmapResource(std::uint32_t id, BitmapLoad how) {
  return LoadBitmapResource(CurrentResources(), id, how);
}

std::optional<Bitmap> LoadNamedBitmapResource(std::string_view name, BitmapLoad how) {
  return Decode(CurrentResources().FindNamedBitmap(name), how);
}

}  // namespace vexa::platform::ui
