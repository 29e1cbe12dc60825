#include "platform/skin_pack.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/ascii.h"

namespace vexa::platform {
namespace {

using namespace skin_pack_format;

// Reads little-endian values from a span; every read past the end fails the reader,
// which then stays failed.
class Reader {
 public:
  // The span is only viewed, so the bytes must outlive the reader and whatever spans it returns.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  bool at_end() const { return position_ == bytes_.size(); }
  std::size_t position() const { return position_; }
  // Cannot wrap below zero, since Bytes moves position_ only after checking that the count fits.
  std::size_t remaining() const { return bytes_.size() - position_; }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string Text(std::size_t length) {
    std::span<const std::uint8_t> raw = Bytes(length);
    return std::string(raw.begin(), raw.end());
  }
  // A failed read consumes nothing and yields an empty span, from which the number readers make 0
  // and Text an empty string. Callers can therefore read several fields in a row and test ok()
  // once, before they rely on the values.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return {};
    }
    std::span<const std::uint8_t> out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  // Builds the value from the lowest byte up, independent of the machine's byte order: the bytes
  // 34 12 give 0x1234.
  std::uint64_t Take(std::size_t width) {
    std::span<const std::uint8_t> raw = Bytes(width);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) value |= std::uint64_t{raw[i]} << (8 * i);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// Appends little-endian values to a vector owned by the caller, which must outlive the writer.
// Lengths are not checked here; callers check them before narrowing them to a field's width.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Text(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

 private:
  void Put(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
};

// Returns false so that Load can record a reason and leave in one statement. The reason is dropped
// when the caller passed no string.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// Places may be negative, sizes may not: -5 is a valid x but not a valid width, and both stop at
// 32767.
bool IsCoordinate(std::int32_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
bool IsExtent(std::int32_t v) { return v >= 0 && v <= kMaxCoordinate; }

constexpr std::uint8_t kControlVisible = 0x1;
constexpr std::uint8_t kControlEnabled = 0x2;

// Dialog payload: i32 width, i32 height, u16 caption length, caption, u16 control
// count, then per control: u32 id, u8 class length, class, i32 x, y, width, height,
// u16 text length, text, u8 flags (visible 0x1, enabled 0x2).
std::optional<DialogTemplate> ParseDialog(std::uint32_t id, std::span<const std::uint8_t> payload) {
  // A text's length is read as the argument of the call that reads the text, so the two reads keep
  // the file's order. The statements must follow the payload layout exactly, as no field carries a
  // tag.
  Reader in(payload);
  DialogTemplate dialog;
  dialog.id = id;
  dialog.width = in.I32();
  dialog.height = in.I32();
  dialog.caption = in.Text(in.U16());
  const std::uint16_t count = in.U16();
  // The size and count are used only after this test, because a failed reader delivers zeros that
  // would pass for real values.
  if (!in.ok() || !IsExtent(dialog.width) || !IsExtent(dialog.height)) return std::nullopt;
  // Each control takes at least 24 bytes, so a count that lies is refused before
  // anything is reserved for it.
  if (count > in.remaining() / 24) return std::nullopt;
  // The 24 bytes are the fixed fields: 4 for the id, 1 for the class length, 16 for the rectangle,
  // 2 for the text length and 1 for the flags. With 50 bytes left, a count of 3 is refused, since
  // 50 / 24 is 2.
  dialog.controls.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    DialogControl c;
    c.id = in.U32();
    c.class_name = in.Text(in.U8());
    c.x = in.I32();
    c.y = in.I32();
    c.width = in.I32();
    c.height = in.I32();
    c.text = in.Text(in.U16());
    // Flag bits without a meaning are refused: 3 is visible and enabled, 1 is visible but
    // disabled, and 4 rejects the whole dialog.
    const std::uint8_t flags = in.U8();
    if (!in.ok() || c.class_name.empty() || !IsCoordinate(c.x) || !IsCoordinate(c.y) || !IsExtent(c.width) ||
        !IsExtent(c.height) || (flags & ~(kControlVisible | kControlEnabled)) != 0)
      return std::nullopt;
    c.visible = (flags & kControlVisible) != 0;
    c.enabled = (flags & kControlEnabled) != 0;
    dialog.controls.push_back(std::move(c));
  }
  // Bytes left after the last control make the payload malformed, so a count that is too small is
  // noticed as well.
  if (!in.at_end()) return std::nullopt;
  return dialog;
}

// Writes the layout ParseDialog reads and throws on whatever that would refuse, such as an empty
// class name. The length checks must precede the casts: a caption of 65536 bytes would otherwise
// be written with length 0.
std::vector<std::uint8_t> SerializeDialog(const DialogTemplate& d) {
  auto invalid = [](const char* what) { throw std::invalid_argument(std::string("dialog template: ") + what); };
  if (!IsExtent(d.width) || !IsExtent(d.height)) invalid("size out of range");
  if (d.caption.size() > 0xFFFF) invalid("caption too long");
  if (d.controls.size() > 0xFFFF) invalid("too many controls");
  std::vector<std::uint8_t> out;
  Writer w(out);
  w.I32(d.width);
  w.I32(d.height);
  w.U16(static_cast<std::uint16_t>(d.caption.size()));
  w.Text(d.caption);
  w.U16(static_cast<std::uint16_t>(d.controls.size()));
  for (const DialogControl& c : d.controls) {
    if (c.class_name.empty() || c.class_name.size() > kMaxNameLength) invalid("bad control class");
    if (!IsCoordinate(c.x) || !IsCoordinate(c.y) || !IsExtent(c.width) || !IsExtent(c.height))
      invalid("control rectangle out of range");
    if (c.text.size() > 0xFFFF) invalid("control text too long");
    w.U32(c.id);
    w.U8(static_cast<std::uint8_t>(c.class_name.size()));
    w.Text(c.class_name);
    w.I32(c.x);
    w.I32(c.y);
    w.I32(c.width);
    w.I32(c.height);
    w.U16(static_cast<std::uint16_t>(c.text.size()));
    w.Text(c.text);
    w.U8(static_cast<std::uint8_t>((c.visible ? kControlVisible : 0) | (c.enabled ? kControlEnabled : 0)));
  }
  return out;
}

const char* TypeName(EntryType type) {
  switch (type) {
    case EntryType::kString: return "string";
    case EntryType::kBitmap: return "bitmap";
    case EntryType::kNamedBitmap: return "named bitmap";
    case EntryType::kRegion: return "region";
    case EntryType::kDialog: return "dialog";
    case EntryType::kFont: return "font";
  }
  return "entry";
}

}  // namespace

// Folds case on both sides, so "Logo" and "LOGO" are one key and the second fails to insert in
// Load. The comparator is transparent, which lets a lookup pass a string_view without building a
// string.
bool SkinPack::NameLess::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// The copy comes first and bytes_ then views it, so the caller may release its buffer after the
// call. When Load fails, the partly filled pack is dropped whole, and Load needs no cleanup of its
// own.
std::shared_ptr<const SkinPack> SkinPack::Parse(std::span<const std::uint8_t> bytes, std::string* error) {
  std::shared_ptr<SkinPack> pack(new SkinPack());
  pack->owned_.assign(bytes.begin(), bytes.end());
  pack->bytes_ = pack->owned_;
  if (!pack->Load(error)) return nullptr;
  return pack;
}

// Leaves owned_ empty and views the caller's bytes directly, so they must outlive the pack and
// every span obtained from it.
std::shared_ptr<const SkinPack> SkinPack::ParseStatic(std::span<const std::uint8_t> bytes, std::string* error) {
  std::shared_ptr<SkinPack> pack(new SkinPack());
  pack->bytes_ = bytes;
  if (!pack->Load(error)) return nullptr;
  return pack;
}

// Layout: a 16-byte header (magic "VXSK", u16 version, u16 reserved 0, u32 entry
// count, u32 pack size), the entry table (per entry: u16 type, u16 reserved 0, u32 id,
// u32 offset, u32 length), then the payloads, each inside the pack, after the table,
// and sharing no byte with another.
bool SkinPack::Load(std::string* error) {
  const std::span<const std::uint8_t> all = bytes_;
  Reader header(all);
  std::span<const std::uint8_t> magic = header.Bytes(4);
  const std::uint16_t version = header.U16();
  const std::uint16_t reserved = header.U16();
  const std::uint32_t count = header.U32();
  const std::uint32_t declared_size = header.U32();
  if (!header.ok()) return Fail(error, "shorter than the pack header");
  if (!std::equal(magic.begin(), magic.end(), kMagic)) return Fail(error, "not a skin pack (bad magic)");
  if (version != kVersion) return Fail(error, "unsupported pack version " + std::to_string(version));
  if (reserved != 0) return Fail(error, "reserved header field is not 0");
  if (declared_size != all.size()) return Fail(error, "pack size field does not match the bytes given");
  if (count > (all.size() - kHeaderSize) / kEntrySize) return Fail(error, "entry table runs past the end");
  const std::size_t data_start = kHeaderSize + std::size_t{count} * kEntrySize;

  struct Placed {
    std::size_t offset, length, index;
  };
  std::vector<Placed> placed;
  placed.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string where = "entry " + std::to_string(i) + ": ";
    const auto type = static_cast<EntryType>(header.U16());
    const std::uint16_t entry_reserved = header.U16();
    const std::uint32_t id = header.U32();
    const std::size_t offset = header.U32();
    const std::size_t length = header.U32();
    if (entry_reserved != 0) return Fail(error, where + "reserved field is not 0");
    if (offset < data_start || offset > all.size() || length > all.size() - offset)
      return Fail(error, where + "payload lies outside the pack's data");
    const Slice slice{offset, length};
    const std::span<const std::uint8_t> payload = View(slice);
    bool fresh = true;
    switch (type) {
      case EntryType::kString: fresh = strings_.emplace(id, slice).second; break;
      case EntryType::kBitmap:
        if (length == 0) return Fail(error, where + "empty bitmap");
        fresh = bitmaps_.emplace(id, slice).second;
        break;
      case EntryType::kRegion:
        if (length == 0) return Fail(error, where + "empty region");
        fresh = regions_.emplace(id, slice).second;
        break;
      case EntryType::kNamedBitmap: {
        // u8 name length (1..255), the name, then the DIB.
        Reader in(payload);
        const std::uint8_t name_length = in.U8();
        std::string name = in.Text(name_length);
        if (id != 0 || !in.ok() || name_length == 0 || name.find('\0') != std::string::npos || in.at_end())
          return Fail(error, where + "malformed named bitmap");
        fresh = named_bitmaps_.emplace(std::move(name), Slice{offset + in.position(), in.remaining()}).second;
        break;
      }
      case EntryType::kDialog: {
        std::optional<DialogTemplate> dialog = ParseDialog(id, payload);
        if (!dialog) return Fail(error, where + "malformed dialog template");
        fresh = dialogs_.emplace(id, std::move(*dialog)).second;
        break;
      }
      case EntryType::kFont: {
        std::optional<GlyphFont> font = GlyphFont::Parse(payload);
        if (!font) return Fail(error, where + "malformed glyph font");
        fresh = fonts_.emplace(id, std::move(*font)).second;
        break;
      }
      default: return Fail(error, where + "unknown entry type " + std::to_string(static_cast<unsigned>(type)));
    }
    if (!fresh) return Fail(error, where + "a second " + TypeName(type) + " with the same id or name");
    placed.push_back({offset, length, i});
  }

  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.offset, a.length) < std::tie(b.offset, b.length);
  });
  std::size_t end_of_previous = data_start;
  for (const Placed& p : placed) {
    if (p.length == 0) continue;
    if (p.offset < end_of_previous)
      return Fail(error, "entry " + std::to_string(p.index) + ": payload overlaps another entry");
    end_of_previous = p.offset + p.length;
  }
  entry_count_ = count;
  return true;
}

std::span<const std::uint8_t> SkinPack::View(Slice slice) const { return bytes_.subspan(slice.offset, slice.length); }

// Returns a copy, unlike the bitmap and region lookups, whose spans point into the pack's bytes.
std::optional<std::string> SkinPack::FindString(std::uint32_t id) const {
  auto it = strings_.find(id);
  if (it == strings_.end()) return std::nullopt;
  std::span<const std::uint8_t> text = View(it->second);
  return std::string(text.begin(), text.end());
}

std::span<const std::uint8_t> SkinPack::FindBitmap(std::uint32_t id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? std::span<const std::uint8_t>() : View(it->second);
}

std::span<const std::uint8_t> SkinPack::FindNamedBitmap(std::string_view name) const {
  auto it = named_bitmaps_.find(name);
  return it == named_bitmaps_.end() ? std::span<const std::uint8_t>() : View(it->second);
}

std::span<const std::uint8_t> SkinPack::FindRegion(std::uint32_t id) const {
  auto it = regions_.find(id);
  return it == regions_.end() ? std::span<const std::uint8_t>() : View(it->second);
}

// The pointer refers to an entry inside the map, which no longer changes once the pack has been
// handed out as const.
const DialogTemplate* SkinPack::FindDialog(std::uint32_t id) const {
  auto it = dialogs_.find(id);
  return it == dialogs_.end() ? nullptr : &it->second;
}

const GlyphFont* SkinPack::FindFont(FontFace face) const {
  auto it = fonts_.find(static_cast<std::uint32_t>(face));
  return it == fonts_.end() ? nullptr : &it->second;
}

// Scans the entries added so far for the same type and id. Named bitmaps are exempt because they
// all carry id 0; AddNamedBitmap compares their names before it gets here.
void SkinPackBuilder::Add(EntryType type, std::uint32_t id, std::vector<std::uint8_t> payload) {
  for (const Entry& e : entries_)
    if (e.type == type && e.id == id && type != EntryType::kNamedBitmap)
      throw std::invalid_argument(std::string("skin pack: a second ") + TypeName(type) + " with id " +
                                  std::to_string(id));
  entries_.push_back({type, id, std::move(payload)});
}

SkinPackBuilder& SkinPackBuilder::AddString(std::uint32_t id, std::string_view text) {
  Add(EntryType::kString, id, std::vector<std::uint8_t>(text.begin(), text.end()));
  return *this;
}

SkinPackBuilder& SkinPackBuilder::AddBitmap(std::uint32_t id, std::span<const std::uint8_t> dib) {
  if (dib.empty()) throw std::invalid_argument("skin pack: empty bitmap " + std::to_string(id));
  Add(EntryType::kBitmap, id, std::vector<std::uint8_t>(dib.begin(), dib.end()));
  return *this;
}

SkinPackBuilder& SkinPackBuilder::AddNamedBitmap(std::string_view name, std::span<const std::uint8_t> dib) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string_view::npos || dib.empty())
    throw std::invalid_argument("skin pack: bad named bitmap \"" + std::string(name) + "\"");
  const auto same_name = [&](const std::string& known) {
    return known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(),
                                                     [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
  };
  if (std::any_of(names_.begin(), names_.end(), same_name))
    throw std::invalid_argument("skin pack: a second bitmap named \"" + std::string(name) + "\"");
  names_.emplace_back(name);
  std::vector<std::uint8_t> payload;
  Writer w(payload);
  w.U8(static_cast<std::uint8_t>(name.size()));
  w.Text(name);
  w.Bytes(dib);
  Add(EntryType::kNamedBitmap, 0, std::move(payload));
  return *this;
}

SkinPackBuilder& SkinPackBuilder::AddRegion(std::uint32_t id, std::span<const std::uint8_t> rgndata) {
  if (rgndata.empty()) throw std::invalid_argument("skin pack: empty region " + std::to_string(id));
  Add(EntryType::kRegion, id, std::vector<std::uint8_t>(rgndata.begin(), rgndata.end()));
  return *this;
}

SkinPackBuilder& SkinPackBuilder::AddDialog(const DialogTemplate& dialog) {
  Add(EntryType::kDialog, dialog.id, SerializeDialog(dialog));
  return *this;
}

SkinPackBuilder& SkinPackBuilder::AddFont(FontFace face, const GlyphFontData& font) {
  Add(EntryType::kFont, static_cast<std::uint32_t>(face), GlyphFont::Serialize(font));
  return *this;
}

std::vector<std::uint8_t> SkinPackBuilder::Serialize() const {
  // Adds up the exact final size first. Once it is known to fit 32 bits, the narrowing casts of
  // count, offsets and lengths below lose nothing.
  std::size_t size = kHeaderSize + entries_.size() * kEntrySize;
  for (const Entry& e : entries_) size += e.payload.size();
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("skin pack: larger than 4 GB");

  std::vector<std::uint8_t> out;
  out.reserve(size);
  Writer w(out);
  w.Bytes(kMagic);
  w.U16(kVersion);
  w.U16(0);
  w.U32(static_cast<std::uint32_t>(entries_.size()));
  w.U32(static_cast<std::uint32_t>(size));
  // Offsets are assigned in the order in which the last loop writes the payloads, with no padding;
  // both loops must keep that order. Two payloads of 5 and 3 bytes start at 16 + 2 * 16 = 48 and
  // at 53, and the pack is 56 bytes long.
  std::size_t offset = kHeaderSize + entries_.size() * kEntrySize;
  for (const Entry& e : entries_) {
    w.U16(static_cast<std::uint16_t>(e.type));
    w.U16(0);
    w.U32(e.id);
    w.U32(static_cast<std::uint32_t>(offset));
    w.U32(static_cast<std::uint32_t>(e.payload.size()));
    offset += e.payload.size();
  }
  for (const Entry& e : entries_) w.Bytes(e.payload);
  return out;
}

}  // namespace vexa::platform
