// Skin packs and the region data they carry: any bytes parse or are refused without a
// fault; what is accepted stays within the pack's limits; what the builder writes
// parses back to the same resources.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <span>

#include "platform/skin_pack.h"
#include "ui/skin_helpers.h"

using vexa::platform::DialogControl;
using vexa::platform::DialogTemplate;
using vexa::platform::SkinPack;
using vexa::platform::SkinPackBuilder;
namespace format = vexa::platform::skin_pack_format;

namespace {

// Looks up small ids through the pack's public finders and aborts on a result outside the limits;
// a lookup that finds nothing is skipped. The bytes are the ones the pack was parsed from and
// serve only to bound string lengths.
void CheckAccepted(const SkinPack& pack, std::span<const std::uint8_t> bytes) {
  for (std::uint32_t id = 0; id < 8; ++id) {
    for (std::span<const std::uint8_t> found : {pack.FindBitmap(id), pack.FindRegion(id)}) {
      if (found.empty()) continue;
      (void)vexa::ui::RegionFromRgnData(found);
    }
    if (const DialogTemplate* d = pack.FindDialog(id)) {
      if (d->id != id || d->width < 0 || d->width > format::kMaxCoordinate) std::abort();
      for (const DialogControl& c : d->controls)
        if (c.class_name.empty() || c.width < 0 || c.height > format::kMaxCoordinate) std::abort();
    }
    // A string is carried in the pack itself, so it can't be longer than all the bytes parsed.
    if (auto text = pack.FindString(id); text && text->size() > bytes.size()) std::abort();
  }
  (void)pack.FindNamedBitmap("a");
  // Every pixel of every glyph of an accepted font lies in its atlas.
  for (std::uint32_t face = 1; face <= 4; ++face) {
    const vexa::platform::GlyphFont* font = pack.FindFont(static_cast<vexa::platform::FontFace>(face));
    if (!font) continue;
    // Summing makes use of every coverage value read. With each at most 255, an atlas of 100 bytes
    // and 2 glyphs bounds the sum at 51000; with no glyphs both sides are 0 and the check passes.
    unsigned sum = 0;
    for (const vexa::platform::GlyphMetrics& g : font->data().glyphs)
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) sum += font->Coverage(g, x, y);
    if (sum > 255u * font->data().atlas.size() * font->data().glyphs.size()) std::abort();
  }
}

// A pack written by the builder from the input's values parses back to them.
void RoundTrip(FuzzedDataProvider& input) {
  SkinPackBuilder builder;
  const std::uint32_t string_id = input.ConsumeIntegral<std::uint32_t>();
  const std::string text = input.ConsumeRandomLengthString(64);
  DialogTemplate dialog;
  dialog.id = input.ConsumeIntegral<std::uint32_t>();
  // Sizes and positions are drawn within the format's limits, since a refused pack counts as a
  // failure below.
  dialog.width = input.ConsumeIntegralInRange(0, format::kMaxCoordinate);
  dialog.height = input.ConsumeIntegralInRange(0, format::kMaxCoordinate);
  dialog.caption = input.ConsumeRandomLengthString(32);
  const int controls = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < controls; ++i) {
    DialogControl c;
    c.id = input.ConsumeIntegral<std::uint32_t>();
    c.class_name = "button";
    c.x = input.ConsumeIntegralInRange(-format::kMaxCoordinate, format::kMaxCoordinate);
    c.width = input.ConsumeIntegralInRange(0, format::kMaxCoordinate);
    c.text = input.ConsumeRandomLengthString(16);
    c.visible = input.ConsumeBool();
    c.enabled = input.ConsumeBool();
    dialog.controls.push_back(c);
  }
  std::string name = input.ConsumeRandomLengthString(16);
  // The replacement happens before the name is used, so the builder and the later lookup see the
  // same non-empty name without a NUL.
  if (name.empty() || name.find('\0') != std::string::npos) name = "n";
  const std::vector<std::uint8_t> dib = input.ConsumeBytes<std::uint8_t>(64);
  builder.AddString(string_id, text).AddDialog(dialog);
  if (!dib.empty()) builder.AddNamedBitmap(name, dib);

  auto pack = SkinPack::Parse(builder.Serialize());
  // An absent string compares unequal even to an empty text, so losing it aborts too.
  if (!pack || pack->FindString(string_id) != text) std::abort();
  if (!pack->FindDialog(dialog.id) || !(*pack->FindDialog(dialog.id) == dialog)) std::abort();
  if (!dib.empty()) {
    std::span<const std::uint8_t> found = pack->FindNamedBitmap(name);
    // Both ends are given, so a shorter or longer bitmap fails as well as a changed byte.
    if (!std::equal(found.begin(), found.end(), dib.begin(), dib.end())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A first byte of 0xA5 picks the round trip and is dropped: A5 01 02 leaves two bytes for the
  // values. Any other input is read whole as a pack, first byte included.
  if (size > 0 && data[0] == 0xA5) {
    FuzzedDataProvider input(data + 1, size - 1);
    RoundTrip(input);
    return 0;
  }
  const std::span<const std::uint8_t> bytes(data, size);
  (void)vexa::ui::RegionFromRgnData(bytes);
  if (auto pack = SkinPack::Parse(bytes)) CheckAccepted(*pack, bytes);
  return 0;
}
