// The default skin's art of the capture dialog: its template, background, guide picture,
// blink marks, window region and layout numbers. Its Cancel and Adjust buttons and the
// colours every skinned dialog reads are the enrolment wizard's (art_enroll_layout.cpp).
#include <string>

#include "art.h"
#include "draw.h"

namespace vexa::skingen {

namespace {

constexpr std::uint32_t kTemplate = 1066;
constexpr int kWidth = 200, kHeight = 226;
// The size of the wizard's Cancel and Adjust pictures, which these buttons take; the two
// stand side by side under the quality bar, centred in the dialog.
constexpr int kButtonWidth = 70, kButtonHeight = 24;
constexpr int kButtonGap = 16;
constexpr int kButtonY = 189;
constexpr int kAdjustX = (kWidth - 2 * kButtonWidth - kButtonGap) / 2;
constexpr int kCancelX = kAdjustX + kButtonWidth + kButtonGap;
static_assert(kCancelX + kButtonWidth <= kWidth - 8 && kButtonY + kButtonHeight <= kHeight - 8,
              "the buttons lie inside the dialog, clear of its rounded corners");

// The library's own layout numbers (string id, value).
constexpr std::pair<std::uint32_t, int> kLayout[] = {
    {270, 18},       {271, 24},                              // guide picture
    {272, 18},       {273, 58},                              // blink mark
    {274, 78},       {275, 71},       {276, 79}, {277, 88},  // live image
    {278, 79},       {279, 161},      {280, 78}, {281, 5},   // quality bar
    {282, kCancelX}, {283, kButtonY},                        // Cancel
    {284, kAdjustX}, {285, kButtonY},                        // Adjust
};

const Color kPanelTop = Rgb(0xF2, 0xF4, 0xF8);
const Color kPanelBottom = Rgb(0xD0, 0xD8, 0xE4);
const Color kBorder = Rgb(0x50, 0x60, 0x78);
const Color kInk = Rgb(0x10, 0x18, 0x28);
const Color kWell = Rgb(223, 223, 223);  // the background colour of the live image

void AddBackground(SkinPackBuilder& pack) {
  Canvas art(kWidth, kHeight, kPanelBottom);
  art.VerticalGradient(art.bounds(), kPanelTop, kPanelBottom);
  art.Frame(art.bounds(), kBorder, 2);
  art.Fill({2, 2, kWidth - 2, 20}, kBorder);
  art.CenteredText({2, 2, kWidth - 2, 20}, "Fingerprint", Rgb(0xFF, 0xFF, 0xFF), FontFace::kBold);
  // The well of the live image and the slot of the quality bar.
  art.Fill(Rect::FromSize(76, 69, 83, 92), kBorder);
  art.Fill(Rect::FromSize(78, 71, 79, 88), kWell);
  art.Frame(Rect::FromSize(78, 160, 80, 7), kBorder);
  pack.AddBitmap(1143, PackDib24(art.surface()));
}

void AddGuide(SkinPackBuilder& pack) {
  Canvas guide(164, 30, kPanelTop);
  guide.VerticalGradient(guide.bounds(), kPanelTop, Rgb(0xE4, 0xEA, 0xF2));
  guide.CenteredText(guide.bounds(), "Place your finger\non the reader", kInk);
  pack.AddBitmap(1146, PackDib24(guide.surface()));
}

// The blinking mark beside the empty image: an arrow towards it, bright and dim.
void AddBlink(SkinPackBuilder& pack, std::uint32_t id, Color arrow) {
  Canvas mark(52, 40, kPanelBottom);
  mark.VerticalGradient(mark.bounds(), Rgb(0xE0, 0xE6, 0xEE), kPanelBottom);
  for (int row = 0; row < 16; ++row) {
    const int reach = row < 8 ? row : 15 - row;
    mark.Fill({30, 12 + row, 31 + reach * 2, 13 + row}, arrow);
  }
  mark.Fill({6, 17, 30, 23}, arrow);
  pack.AddBitmap(id, PackDib8(mark.surface()));
}

}  // namespace

void AddCaptureDialogArt(SkinPackBuilder& pack) {
  using platform::DialogControl;
  pack.AddDialog(
      {kTemplate,
       kWidth,
       kHeight,
       "Capture",
       {DialogControl{2, "button", kCancelX, kButtonY, kButtonWidth, kButtonHeight, "Cancel"},
        DialogControl{1019, "button", kAdjustX, kButtonY, kButtonWidth, kButtonHeight, "Adjust"},
        DialogControl{6004, "progress", 79, 161, 78, 5, ""}, DialogControl{6001, "static", 78, 71, 79, 88, ""}}});
  for (const auto& [id, value] : kLayout) pack.AddString(id, std::to_string(value));
  AddBackground(pack);
  AddGuide(pack);
  AddBlink(pack, 1144, Rgb(0x20, 0x92, 0xFC));
  AddBlink(pack, 1145, Rgb(0xA8, 0xC4, 0xE4));
  pack.AddRegion(1142, RectRegion(RoundedRectangles(kWidth, kHeight, 8, 4)));
}

}  // namespace vexa::skingen
