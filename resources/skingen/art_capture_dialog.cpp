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
constexpr int kButtonWidth = 56, kButtonHeight = 22;

// The library's own layout numbers (string id, value).
constexpr std::pair<std::uint32_t, int> kLayout[] = {
    {270, 18},  {271, 24},                         // guide picture
    {272, 18},  {273, 58},                         // blink mark
    {274, 78},  {275, 71},  {276, 79}, {277, 88},  // live image
    {278, 79},  {279, 161}, {280, 78}, {281, 5},   // quality bar
    {282, 133}, {283, 189},                        // Cancel
    {284, 34},  {285, 189},                        // Adjust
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
  art.Fill({2, 2, kWidth - 2, 16}, kBorder);
  art.CenteredText({2, 2, kWidth - 2, 16}, "FINGERPRINT", Rgb(0xFF, 0xFF, 0xFF));
  // The well of the live image and the slot of the quality bar.
  art.Fill(Rect::FromSize(76, 69, 83, 92), kBorder);
  art.Fill(Rect::FromSize(78, 71, 79, 88), kWell);
  art.Frame(Rect::FromSize(78, 160, 80, 7), kBorder);
  pack.AddBitmap(1143, PackDib24(art.surface()));
}

void AddGuide(SkinPackBuilder& pack) {
  Canvas guide(164, 30, kPanelTop);
  guide.VerticalGradient(guide.bounds(), kPanelTop, Rgb(0xE4, 0xEA, 0xF2));
  guide.Text(2, 4, "PLACE YOUR FINGER", kInk);
  guide.Text(2, 16, "ON THE READER", kInk);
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
       {DialogControl{2, "button", 133, 189, kButtonWidth, kButtonHeight, "Cancel"},
        DialogControl{1019, "button", 34, 189, kButtonWidth, kButtonHeight, "Adjust"},
        DialogControl{6004, "progress", 79, 161, 78, 5, ""}, DialogControl{6001, "static", 78, 71, 79, 88, ""}}});
  for (const auto& [id, value] : kLayout) pack.AddString(id, std::to_string(value));
  AddBackground(pack);
  AddGuide(pack);
  AddBlink(pack, 1144, Rgb(0x20, 0x92, 0xFC));
  AddBlink(pack, 1145, Rgb(0xA8, 0xC4, 0xE4));
  pack.AddRegion(1142, RectRegion(RoundedRectangles(kWidth, kHeight, 8, 4)));
}

}  // namespace vexa::skingen
