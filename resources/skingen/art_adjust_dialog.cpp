// The default skin's art of the adjustment dialog: its template, background, OK button,
// slider channel and thumb, blink marks, window region and layout numbers. Its Cancel
// button and the shared colours are the enrolment wizard's (art_enroll_layout.cpp).
#include <string>

#include "art.h"
#include "draw.h"

namespace vexa::skingen {

namespace {

constexpr std::uint32_t kTemplate = 1065;
constexpr int kWidth = 350, kHeight = 372;
constexpr int kButtonWidth = 56, kButtonHeight = 22;
constexpr int kSliderWidth = 290, kSliderHeight = 20;

// The library's own layout numbers (string id, value).
constexpr std::pair<std::uint32_t, int> kLayout[] = {
    {242, 272}, {243, 339},                                             // Cancel
    {244, 198}, {245, 339},                                             // OK
    {246, 161}, {247, 121},                                             // blink mark
    {250, 51},  {251, 94},  {252, 82},           {253, 102},            // live image
    {254, 51},  {255, 197}, {256, 82},           {257, 6},              // quality bar
    {258, 45},  {259, 245}, {260, kSliderWidth}, {261, kSliderHeight},  // slider
};

const Color kPanelTop = Rgb(0xF2, 0xF4, 0xF8);
const Color kPanelBottom = Rgb(0xD0, 0xD8, 0xE4);
const Color kBorder = Rgb(0x50, 0x60, 0x78);
const Color kInk = Rgb(0x10, 0x18, 0x28);
const Color kWell = Rgb(223, 223, 223);

void AddBackground(SkinPackBuilder& pack) {
  Canvas art(kWidth, kHeight, kPanelBottom);
  art.VerticalGradient(art.bounds(), kPanelTop, kPanelBottom);
  art.Frame(art.bounds(), kBorder, 2);
  art.Fill({2, 2, kWidth - 2, 18}, kBorder);
  art.CenteredText({2, 2, kWidth - 2, 18}, "READER BRIGHTNESS", Rgb(0xFF, 0xFF, 0xFF));
  art.Text(20, 40, "MOVE THE SLIDER UNTIL THE PRINT", kInk);
  art.Text(20, 52, "SHOWS CLEAR RIDGES, THEN PRESS OK.", kInk);
  art.Fill(Rect::FromSize(49, 92, 86, 106), kBorder);
  art.Fill(Rect::FromSize(51, 94, 82, 102), kWell);
  art.Text(45, 228, "DARKER", kInk);
  art.Text(kWidth - 45 - 6 * 8, 228, "BRIGHTER", kInk);
  pack.AddBitmap(1147, PackDib24(art.surface()));
}

void AddSlider(SkinPackBuilder& pack) {
  Canvas channel(kSliderWidth, kSliderHeight, kPanelBottom);
  channel.VerticalGradient(channel.bounds(), kPanelBottom, kPanelTop);
  channel.Fill({4, 8, kSliderWidth - 4, 12}, kBorder);
  for (int tic = 0; tic <= 20; ++tic) {
    const int x = 4 + tic * (kSliderWidth - 9) / 20;
    channel.Fill({x, 14, x + 1, 18}, kBorder);
  }
  pack.AddBitmap(1138, PackDib8(channel.surface()));
  Canvas thumb(10, kSliderHeight, Rgb(0x20, 0x92, 0xFC));
  thumb.VerticalGradient(thumb.bounds(), Rgb(0x60, 0xB0, 0xFF), Rgb(0x01, 0x3D, 0x7B));
  thumb.Frame(thumb.bounds(), kBorder);
  pack.AddBitmap(1141, PackDib24(thumb.surface()));
}

// The blinking hint beside the image, bright and dim.
void AddBlink(SkinPackBuilder& pack, std::uint32_t id, Color text) {
  Canvas mark(160, 40, kPanelTop);
  mark.Text(4, 6, "PLACE A FINGER AND", text);
  mark.Text(4, 18, "WATCH THE IMAGE", text);
  pack.AddBitmap(id, PackDib8(mark.surface()));
}

}  // namespace

void AddAdjustDialogArt(SkinPackBuilder& pack) {
  using platform::DialogControl;
  pack.AddDialog(
      {kTemplate,
       kWidth,
       kHeight,
       "Adjust",
       {DialogControl{1, "button", 198, 339, kButtonWidth, kButtonHeight, "OK"},
        DialogControl{2, "button", 272, 339, kButtonWidth, kButtonHeight, "Cancel"},
        DialogControl{6004, "progress", 51, 197, 82, 6, ""}, DialogControl{6001, "static", 51, 94, 82, 102, ""},
        DialogControl{1018, "slider", 45, 245, kSliderWidth, kSliderHeight, ""}}});
  for (const auto& [id, value] : kLayout) pack.AddString(id, std::to_string(value));
  AddBackground(pack);
  AddSlider(pack);
  AddBlink(pack, 1139, Rgb(0x01, 0x3D, 0x7B));
  AddBlink(pack, 1140, Rgb(0xA8, 0xC4, 0xE4));
  const auto ok = ButtonFaces(kButtonWidth, kButtonHeight, "OK");
  pack.AddBitmap(1135, PackDib24(ok[0]));
  pack.AddBitmap(1136, PackDib24(ok[1]));
  pack.AddBitmap(1137, PackDib24(ok[2]));
  pack.AddRegion(1133, RectRegion(RoundedRectangles(kWidth, kHeight, 8, 4)));
}

}  // namespace vexa::skingen
