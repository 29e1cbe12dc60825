// A bitmap resource copied into memory with the palette of its own colour table, drawn at
// its own size; the wizard's guide pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/palette.h"
#include "platform/ui/surface.h"

namespace vexa::ui {

class CResourceDIB {
 public:
  CResourceDIB() = default;
  // Name empty, then LoadFromResource(id).
  explicit CResourceDIB(std::uint32_t id) { LoadFromResource(id); }
  CResourceDIB(const CResourceDIB&) = delete;
  CResourceDIB& operator=(const CResourceDIB&) = delete;

  // Copies bitmap resource id of the current resources: exactly its header, colour table
  // and pixels, whatever follows them. 1 on success; 0 when the bitmap is missing, its
  // bytes are refused, or memory runs out (then message() says so).
  int LoadFromResource(std::uint32_t id);
  // Draws the whole bitmap at its own size with its top-left corner at (x, y); nothing
  // without a bitmap.
  void Draw(int x, int y, platform::ui::DeviceContext& dc) const;
  void Free();

  bool loaded() const { return dib_.has_value(); }
  int width() const { return dib_ ? dib_->info.width : 0; }
  int height() const;
  // The colour count: the header's used-colour count when it gives one, else 2, 16 or 256
  // by depth, else 0.
  std::uint32_t NumColors() const { return dib_ ? dib_->color_count : 0; }
  // 1 for a 40-byte (or longer) info header, 0 for a core header.
  int info_header() const { return dib_ && !dib_->core_header ? 1 : 0; }
  // The copied block: header, colour table and pixels.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The palette of its colour table; none when the count is 0.
  const std::optional<platform::ui::Palette>& palette() const { return palette_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& message() const { return message_; }

 private:
  void CreatePalette();

  std::wstring name_;     // up to 260 characters; empty
  std::wstring message_;  // "<name> Out of memory" or "<name> palette Out of memory"
  std::vector<std::uint8_t> bytes_;
  std::optional<platform::ui::PackedDib> dib_;  // points into bytes_
  std::optional<platform::ui::Palette> palette_;
};

}  // namespace vexa::ui
