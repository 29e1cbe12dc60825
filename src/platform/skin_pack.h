// Skin packs: the file format that carries a skin's resources (layout strings,
// bitmaps, window regions, dialog templates, glyph fonts), and the library's own
// resources too.
//
// A pack is data, never code. Parse() checks every length, offset and count against
// the bytes it was given and refuses a pack with duplicate or overlapping entries; the
// layout is described in docs/skins.md. SkinPackBuilder writes packs, for the
// default-skin generator and for tests that need a skin of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace vexa::platform {

namespace skin_pack_format {
inline constexpr std::uint8_t kMagic[4] = {'V', 'X', 'S', 'K'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kEntrySize = 16;

enum class EntryType : std::uint16_t {
  kString = 1,
  kBitmap = 2,
  kNamedBitmap = 3,
  kRegion = 4,
  kDialog = 5,
  kFont = 6,
};

// Limits that keep every value a window can be given within the window system's range.
inline constexpr std::size_t kMaxNameLength = 255;  // named bitmaps, control classes
inline constexpr int kMaxCoordinate = 32767;        // dialog sizes and control places
}  // namespace skin_pack_format

class SkinPack final : public ResourceSource {
 public:
  // Parses a pack, copying its bytes. Null (and a reason in *error when given) when
  // the bytes are not a well-formed pack.
  static std::shared_ptr<const SkinPack> Parse(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  // The same for bytes that live as long as the process (the embedded default skin):
  // the pack reads them where they are instead of copying them.
  static std::shared_ptr<const SkinPack> ParseStatic(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

  std::optional<std::string> FindString(std::uint32_t id) const override;
  std::span<const std::uint8_t> FindBitmap(std::uint32_t id) const override;
  std::span<const std::uint8_t> FindNamedBitmap(std::string_view name) const override;
  std::span<const std::uint8_t> FindRegion(std::uint32_t id) const override;
  const DialogTemplate* FindDialog(std::uint32_t id) const override;
  const GlyphFont* FindFont(FontFace face) const override;

  std::size_t entry_count() const { return entry_count_; }

 private:
  struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  struct Slice {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  SkinPack() = default;
  std::span<const std::uint8_t> View(Slice slice) const;
  bool Load(std::string* error);

  std::vector<std::uint8_t> owned_;      // the pack's copy of its bytes, unless static
  std::span<const std::uint8_t> bytes_;  // the bytes every lookup reads
  std::size_t entry_count_ = 0;
  std::map<std::uint32_t, Slice> strings_;
  std::map<std::uint32_t, Slice> bitmaps_;
  std::map<std::string, Slice, NameLess> named_bitmaps_;
  std::map<std::uint32_t, Slice> regions_;
  std::map<std::uint32_t, DialogTemplate> dialogs_;
  std::map<std::uint32_t, GlyphFont> fonts_;
};

// Collects resources and writes them as a pack. Adding a second entry of the same
// kind under the same id (or bitmap name, without regard to case), or a value the
// format cannot hold, throws std::invalid_argument: two pieces of art that claim one
// id are a mistake to stop at, not to resolve silently.
class SkinPackBuilder {
 public:
  SkinPackBuilder& AddString(std::uint32_t id, std::string_view text);
  SkinPackBuilder& AddBitmap(std::uint32_t id, std::span<const std::uint8_t> dib);
  SkinPackBuilder& AddNamedBitmap(std::string_view name, std::span<const std::uint8_t> dib);
  SkinPackBuilder& AddRegion(std::uint32_t id, std::span<const std::uint8_t> rgndata);
  SkinPackBuilder& AddDialog(const DialogTemplate& dialog);
  SkinPackBuilder& AddFont(FontFace face, const GlyphFontData& font);

  std::vector<std::uint8_t> Serialize() const;

 private:
  struct Entry {
    skin_pack_format::EntryType type;
    std::uint32_t id;
    std::vector<std::uint8_t> payload;
  };
  void Add(skin_pack_format::EntryType type, std::uint32_t id, std::vector<std::uint8_t> payload);

  std::vector<Entry> entries_;
  std::vector<std::string> names_;  // of the named bitmaps, for the duplicate check
};

}  // namespace vexa::platform
