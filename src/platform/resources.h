// The resources the skinned windows look up: dialog templates, bitmaps, window
// regions, the layout string table and the fonts of text.
//
// They come from a skin pack (skin_pack.h): the library's own, embedded at build time,
// or one the caller loaded. A flow that shows windows selects its source with a
// ModuleStateScope (module_state.h); every lookup on that thread then goes to
// CurrentResources(). A selected skin does not fall back to the library's own for what
// it lacks: a missing entry is missing, and the caller uses its default.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyph_font.h"

namespace vexa::platform {

// One control of a dialog template.
struct DialogControl {
  std::uint32_t id = 0;
  std::string class_name;                   // "button", "static", "progress", "slider", "frame"
  int x = 0, y = 0, width = 0, height = 0;  // dialog client coordinates, pixels
  std::string text;
  bool visible = true;
  bool enabled = true;
  friend bool operator==(const DialogControl&, const DialogControl&) = default;
};

struct DialogTemplate {
  std::uint32_t id = 0;
  int width = 0, height = 0;
  std::string caption;
  std::vector<DialogControl> controls;
  friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

// Where resources come from. The spans and pointers handed out stay valid as long as
// the source lives (a ModuleStateScope keeps the selected one alive).
class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  // A string of the layout string table, UTF-8; nullopt when absent.
  virtual std::optional<std::string> FindString(std::uint32_t id) const = 0;
  // A packed DIB as a bitmap resource holds it: BITMAPINFOHEADER (40) or
  // BITMAPCOREHEADER (12), colour table, pixel rows bottom-up padded to 4 bytes.
  // Empty when absent. The bytes are not checked beyond their length: a reader of
  // them checks the header against the span's size.
  virtual std::span<const std::uint8_t> FindBitmap(std::uint32_t id) const = 0;
  // The same for a bitmap named by text; names compare without regard to ASCII case.
  virtual std::span<const std::uint8_t> FindNamedBitmap(std::string_view name) const = 0;
  // A "SkinRegion": RGNDATA bytes (32-byte header, then i32 rectangles), unchecked;
  // LoadSkinRegion checks them. Empty when absent.
  virtual std::span<const std::uint8_t> FindRegion(std::uint32_t id) const = 0;
  // Null when absent.
  virtual const DialogTemplate* FindDialog(std::uint32_t id) const = 0;
  // The glyph font of a face; null when absent (a source without fonts leaves text to
  // the built-in bitmap font).
  virtual const GlyphFont* FindFont(FontFace face) const {
    static_cast<void>(face);
    return nullptr;
  }
};

// The resources lookups use on this thread: the source selected by the innermost
// ModuleStateScope, else the library's own (the embedded default skin). Never null.
const ResourceSource& CurrentResources();

// The library's own resources, whatever is selected.
const ResourceSource& OwnResources();

}  // namespace vexa::platform
