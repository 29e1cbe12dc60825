// Packed DIBs as bitmap resources hold them: any bytes parse or are refused without a
// fault; an accepted DIB lies within the bytes and decodes and draws at any place.
#include <cstdlib>
#include <span>

#include "platform/ui/bitmap.h"
#include "platform/ui/surface.h"

using namespace vexa::platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<PackedDib> dib = ParsePackedDib(bytes);
  if (!dib) return 0;
  if (dib->total_size() > size || dib->pixels.data() < data || dib->pixels.data() + dib->pixels.size() > data + size)
    std::abort();
  if (dib->color_table.size() != dib->color_count) std::abort();
  // Large pictures are checked by the parse alone, so each run stays quick.
  const long long rows = dib->info.height < 0 ? -static_cast<long long>(dib->info.height) : dib->info.height;
  if (static_cast<long long>(dib->info.width) * rows > (1 << 16)) return 0;
  const std::optional<Bitmap> bitmap = Bitmap::FromDib(*dib);
  if (!bitmap || bitmap->width() != dib->info.width || bitmap->height() != rows) std::abort();
  MemoryDC mem(8, 8);
  SetDIBitsToDevice(mem.dc(), -3, 2, *dib);
  mem.dc().SetStretchMode(StretchMode::kHalftone);
  StretchDIBits(mem.dc(), {7, 7, -1, -1}, *dib);
  StretchDIBits(mem.dc(), {1, 1, 6, 5}, *dib);
  return 0;
}
