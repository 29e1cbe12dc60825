/*
 * Loads a bitmap resource into memory the object owns and paints it through a device context.
 * Loading parses the bytes twice: first in the resource, to check them and learn their exact size,
 * then in the copy, whose parse all later reads and draws rely on. A bitmap counts as loaded only
 * while that second parse exists.
 */
#include "ui/drawing/resource_dib.h"

#include <new>

#include "platform/resources.h"

namespace vexa::ui {

using namespace platform::ui;

// A negative header height marks a top-down bitmap, so -100 and 100 both give 100.
int CResourceDIB::height() const {
  if (!dib_) return 0;
  return dib_->info.height < 0 ? -dib_->info.height : dib_->info.height;
}

int CResourceDIB::LoadFromResource(std::uint32_t id) {
  // Freed first, so a load that fails leaves no bitmap instead of the previous one.
  Free();
  const std::span<const std::uint8_t> resource = platform::CurrentResources().FindBitmap(id);
  const std::optional<PackedDib> found = ParsePackedDib(resource);
  if (!found) return 0;
  try {
    bytes_.assign(resource.begin(), resource.begin() + static_cast<std::ptrdiff_t>(found->total_size()));
  } catch (const std::bad_alloc&) {
    message_ = name_ + L" Out of memory";
    return 0;
  }
  // Parsed again over the copy, so the views point into memory this object owns.
  dib_ = ParsePackedDib(bytes_);
  if (!dib_) {
    Free();
    return 0;
  }
  CreatePalette();
  return 1;
}

// Running out of memory here only sets the message: the load still succeeds and Draw goes on
// without a palette.
void CResourceDIB::CreatePalette() {
  if (dib_->color_count == 0) return;
  try {
    palette_ = Palette::FromColors(dib_->color_table);
  } catch (const std::bad_alloc&) {
    message_ = name_ + L" palette Out of memory";
  }
}

void CResourceDIB::Draw(int x, int y, DeviceContext& dc) const {
  if (!dib_) return;
  // Surfaces hold true colour, so a bitmap without a palette needs no system palette.
  const Palette* old_palette = palette_ ? dc.SelectPalette(&*palette_, true) : nullptr;
  if (palette_) dc.RealizePalette();
  const StretchMode old_mode = dc.SetStretchMode(StretchMode::kColorOnColor);
  SetDIBitsToDevice(dc, x, y, *dib_);
  dc.SetStretchMode(old_mode);
  if (palette_) dc.SelectPalette(old_palette, true);
}

// The parsed views go before the bytes they point into.
void CResourceDIB::Free() {
  dib_.reset();
  palette_.reset();
  bytes_.clear();
  bytes_.shrink_to_fit();
}

}  // namespace vexa::ui
