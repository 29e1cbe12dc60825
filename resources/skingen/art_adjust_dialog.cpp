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
// OK takes the size of the wizard's Cancel picture, which the Cancel button here shows.
constexpr int kButtonWidth = 70, kButtonHeight = 24;
constexpr int kButtonY = 339;
constexpr int kCancelX = kWidth - 16 - kButtonWidth;  // the right margin of the slider's labels, about
constexpr int kOkX = kCancelX - 8 - kButtonWidth;
constexpr int kSliderX = 45, kSliderY = 245, kSliderWidth = 290, kSliderHeight = 20;

// The library's own layout numbers (string id, value).
constexpr std::pair<std::uint32_t, int> kLayout[] = {
    {242, kCancelX}, {243, kButtonY},                                             // Cancel
    {244, kOkX},     {245, kButtonY},                                             // OK
    {246, 161},      {247, 121},                                                  // blink mark
    {250, 51},       {251, 94},       {252, 82},           {253, 102},            // live image
    {254, 51},       {255, 197},      {256, 82},           {257, 6},              // quality bar
    {258, kSliderX}, {259, kSliderY}, {260, kSliderWidth}, {261, kSliderHeight},  // slider
};

const Color kPanelTop = Rgb(0xF2, 0xF4, 0xF8);
const Color kPanelBottom = Rgb(0xD0, 0xD8, 0xE4);
const Color kBorder = Rgb(0x50, 0x60, 0x78);
const Color kInk = Rgb(0x10, 0x18, 0x28);
// The same grey as strings 140 to 142, which the enrolment layout art adds for every skinned
// dialog; change them together or the painted well no longer matches that colour.
const Color kWell = Rgb(223, 223, 223);

void AddBackground(SkinPackBuilder& pack) {
  Canvas art(kWidth, kHeight, kPanelBottom);
  art.VerticalGradient(art.bounds(), kPanelTop, kPanelBottom);
  art.Frame(art.bounds(), kBorder, 2);
  art.Fill({2, 2, kWidth - 2, 22}, kBorder);
  art.CenteredText({2, 2, kWidth - 2, 22}, "Reader brightness", Rgb(0xFF, 0xFF, 0xFF), FontFace::kBold);
  art.Text(20, 38, "Move the slider until the print shows clear\nridges, then press OK.", kInk);
  art.Fill(Rect::FromSize(49, 92, 86, 106), kBorder);
  art.Fill(Rect::FromSize(51, 94, 82, 102), kWell);
  // The slider's ends are named below it: above it stand the hot-key hints 1 and 2.
  const platform::ui::Font font = ArtTextFont(FontFace::kText);
  const int label_y = kSliderY + kSliderHeight + 4;
  art.Text(kSliderX, label_y, "Darker", kInk);
  art.Text(kSliderX + kSliderWidth - font.Extent("Brighter").width(), label_y, "Brighter", kInk);
  pack.AddBitmap(1147, PackDib24(art.surface()));
}

void AddSlider(SkinPackBuilder& pack) {
  Canvas channel(kSliderWidth, kSliderHeight, kPanelBottom);
  channel.VerticalGradient(channel.bounds(), kPanelBottom, kPanelTop);
  channel.Fill({4, 8, kSliderWidth - 4, 12}, kBorder);
  for (int tic = 0; tic <= 20; ++tic) {
    // The 9 is the two 4-pixel margins plus the tic's own pixel, so the first tic is at x 4 and
    // the last at 4 + 281 = 285, flush with the groove's end. Multiplying before dividing keeps
    // the rounding from adding up.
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
  mark.Text(4, 4, "Place a finger and\nwatch the image", text);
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
       {DialogControl{1, "button", kOkX, kButtonY, kButtonWidth, kButtonHeight, "OK"},
        DialogControl{2, "button", kCancelX, kButtonY, kButtonWidth, kButtonHeight, "Cancel"},
        DialogControl{6004, "progress", 51, 197, 82, 6, ""}, DialogControl{6001, "static", 51, 94, 82, 102, ""},
        DialogControl{1018, "slider", kSliderX, kSliderY, kSliderWidth, kSliderHeight, ""}}});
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
