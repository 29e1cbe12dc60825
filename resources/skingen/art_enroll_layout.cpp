// The default skin's art of the enrolment wizard's layout and painting: the window frame
// and region, the four page pictures, the finger-page banner, the guide, success and
// failure pictures of the capture page, the template animation, the finish mark, the
// welcome box, finger and push button images, and the layout strings. The Cancel and
// Adjust buttons and the colours every skinned dialog reads (140-142, 155-160, 197-202,
// 286-288) are shared with the capture and adjustment dialogs and added here only.
//
// Pictures are placed to match the layout strings below: the page pictures are drawn
// at the page origin (22, 31), so page-local coordinates are client ones less that.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "art.h"
#include "draw.h"

namespace vexa::skingen {
namespace {

// ---- Sizes and places (client coordinates of the wizard) ----
constexpr int kWindowWidth = 381;
constexpr int kWindowHeight = 380;
constexpr int kCornerRadius = 10;
constexpr int kCornerBands = 8;
constexpr int kTitleHeight = 24;
constexpr int kPageX = 22, kPageY = 31;
// The page ends well above the buttons (y 339), so that the hint letters drawn 15 pixels
// above them stand clear of the page and its frame line.
constexpr int kPageWidth = 337, kPageHeight = 288;
constexpr int kButtonWidth = 70, kButtonHeight = 24;
constexpr int kFingerButtonSize = 16;
constexpr int kGuideWidth = 226;  // the guide-text area's width (string 165)
constexpr int kGuideTextHeight = 40;
constexpr int kHandHeight = 120;
constexpr int kInfoHeight = 50;
constexpr int kResultHeight = 110;
constexpr int kTryAgainHeight = 24;
constexpr int kBannerHeight = 26;
constexpr int kScanWidth = 79, kScanHeight = 88;  // the image controls (strings 134, 135)
constexpr int kMarkSize = 5;

// ---- Colours ----
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kFrameTop = Rgb(0xE6, 0xEC, 0xF4);
constexpr Color kFrameBottom = Rgb(0xBC, 0xC8, 0xDA);
constexpr Color kTitleLeft = Rgb(0x1C, 0x3C, 0x78);
constexpr Color kTitleRight = Rgb(0x3E, 0x6E, 0xB8);
constexpr Color kBorder = Rgb(0x50, 0x60, 0x78);
constexpr Color kPaper = Rgb(0xFC, 0xFC, 0xFE);
constexpr Color kHeading = Rgb(0x1C, 0x3C, 0x78);
constexpr Color kBody = Rgb(0x20, 0x24, 0x30);
constexpr Color kPanel = Rgb(223, 223, 223);  // the panel colour (strings 140-142)
constexpr Color kSkin = Rgb(0xF2, 0xD2, 0xB4);
constexpr Color kSkinEdge = Rgb(0xB0, 0x80, 0x60);
constexpr Color kSensor = Rgb(0x40, 0x44, 0x4C);
constexpr Color kSensorGlass = Rgb(0x70, 0x90, 0xB0);
constexpr Color kGood = Rgb(0x20, 0x9A, 0x40);
constexpr Color kBad = Rgb(0xD0, 0x20, 0x20);
constexpr Color kMuted = Rgb(0x90, 0x98, 0xA4);
constexpr Color kBannerFill = Rgb(0xFF, 0xF4, 0xC0);

// ---- Shapes over the canvas's fills ----

void Disc(Canvas& c, int cx, int cy, int radius, Color color) {
  for (int dy = -radius; dy <= radius; ++dy) {
    const int half = static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
    c.Fill({cx - half, cy + dy, cx + half + 1, cy + dy + 1}, color);
  }
}

// A line `width` pixels thick with round ends, as discs along it.
void ThickLine(Canvas& c, int x0, int y0, int x1, int y1, int width, Color color) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
    const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
    Disc(c, x, y, width / 2, color);
  }
}

// A finger: an outlined thick line from the palm to its tip.
void Finger(Canvas& c, int x0, int y0, int x1, int y1, int width) {
  ThickLine(c, x0, y0, x1, y1, width + 2, kSkinEdge);
  ThickLine(c, x0, y0, x1, y1, width, kSkin);
}

void Palm(Canvas& c, const Rect& r) {
  c.Fill(r, kSkinEdge);
  c.Fill({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kSkin);
}

void Check(Canvas& c, int x, int y, int size, int width, Color color) {
  ThickLine(c, x, y + size / 2, x + size / 3, y + size - size / 6, width, color);
  ThickLine(c, x + size / 3, y + size - size / 6, x + size, y, width, color);
}

void Cross(Canvas& c, const Rect& r, int width, Color color) {
  ThickLine(c, r.left, r.top, r.right - 1, r.bottom - 1, width, color);
  ThickLine(c, r.right - 1, r.top, r.left, r.bottom - 1, width, color);
}

// Lines of text, each a little more than the face's line height below the last.
void Lines(Canvas& c, int x, int y, const std::vector<std::string>& lines, Color color,
           FontFace face = FontFace::kText) {
  const int step = ArtTextFont(face).line_height() + 2;
  for (const std::string& line : lines) {
    c.Text(x, y, line, color, face);
    y += step;
  }
}

void AddPicture(SkinPackBuilder& pack, std::uint32_t id, const Canvas& c) {
  pack.AddBitmap(id, PackDib24(c.surface()));
}

// ---- The window ----

void AddFrame(SkinPackBuilder& pack) {
  Canvas c(kWindowWidth, kWindowHeight, kFrameTop);
  c.VerticalGradient(c.bounds(), kFrameTop, kFrameBottom);
  c.HorizontalGradient({0, 0, kWindowWidth, kTitleHeight}, kTitleLeft, kTitleRight);
  c.CenteredText({0, 0, kWindowWidth, kTitleHeight}, "Fingerprint Registration", kWhite, FontFace::kCaption);
  c.Frame(c.bounds(), kBorder, 2);
  c.Frame({kPageX - 2, kPageY - 2, kPageX + kPageWidth + 2, kPageY + kPageHeight + 2}, kBorder);
  AddPicture(pack, 1082, c);
  pack.AddRegion(1078, RectRegion(RoundedRectangles(kWindowWidth, kWindowHeight, kCornerRadius, kCornerBands)));
}

// ---- Pages (page-local coordinates) ----

Canvas PageCanvas(std::string_view heading) {
  Canvas c(kPageWidth, kPageHeight, kPaper);
  c.HorizontalGradient({0, 0, kPageWidth, 26}, Rgb(0xDC, 0xE6, 0xF4), kPaper);
  c.Text(10, 4, heading, kHeading, FontFace::kLarge);
  return c;
}

// Two hands whose finger tips end at the given client positions (the centre of a
// picture of `tip_size` placed there), left little to right little.
void Hands(Canvas& c, const std::vector<std::pair<int, int>>& tips, int tip_size, const Rect& left_palm,
           const Rect& right_palm, int finger_width) {
  auto local = [&](int i) {
    return std::pair<int, int>{tips[static_cast<std::size_t>(i)].first - kPageX + tip_size / 2,
                               tips[static_cast<std::size_t>(i)].second - kPageY + tip_size / 2};
  };
  for (int i = 0; i < 10; ++i) {
    const Rect& palm = i < 5 ? left_palm : right_palm;
    const auto [tx, ty] = local(i);
    // Thumbs leave the palm's inner side, the other fingers its top.
    const bool thumb = i == 4 || i == 5;
    const int bx = thumb ? (i == 4 ? palm.right - 6 : palm.left + 6) : std::clamp(tx, palm.left + 6, palm.right - 6);
    const int by = thumb ? palm.top + palm.height() / 2 : palm.top + 4;
    Finger(c, bx, by, tx, ty, finger_width);
  }
  Palm(c, left_palm);
  Palm(c, right_palm);
}

void AddPages(SkinPackBuilder& pack) {
  {
    Canvas c = PageCanvas("Welcome");
    Lines(c, 16, 40,
          {"This wizard registers your fingerprints.", "", "1.  Choose a finger on the next page.",
           "2.  Place it on the sensor and lift it.", "3.  Place it again: the two scans must match.", "",
           "You may register more than one finger.", "Press Next to begin."},
          kBody);
    AddPicture(pack, 1081, c);
  }
  {
    Canvas c = PageCanvas("Choose a finger");
    const std::vector<std::pair<int, int>> buttons = {{50, 133},  {75, 109},  {101, 101}, {133, 111}, {175, 172},
                                                      {201, 171}, {236, 109}, {268, 98},  {294, 104}, {319, 127}};
    Hands(c, buttons, kFingerButtonSize, {40, 150, 140, 215}, {197, 150, 297, 215}, 16);
    c.CenteredText({0, 252, kPageWidth, 270}, "Click the finger you want to register", kBody);
    AddPicture(pack, 1101, c);
  }
  {
    Canvas c = PageCanvas("Scan your finger");
    // The two scans with their quality bars: frames around the image controls and bars.
    const int first_y = 86 - kPageY, second_y = 204 - kPageY, scan_x = 51 - kPageX;
    for (const auto& [label, y] : {std::pair<const char*, int>{"Scan 1", first_y}, {"Scan 2", second_y}}) {
      c.Text(scan_x - 2, y - 17, label, kHeading, FontFace::kBold);
      // One pixel of border right of the scan: the guide pictures start two pixels on.
      c.Fill({scan_x - 3, y - 2, scan_x + kScanWidth + 2, y + kScanHeight + 14}, kBorder);
      c.Fill({scan_x - 2, y - 1, scan_x + kScanWidth + 1, y + kScanHeight + 13}, kPanel);
    }
    AddPicture(pack, 1106, c);
  }
  {
    Canvas c = PageCanvas("Registration complete");
    const std::vector<std::pair<int, int>> marks = {{105, 186}, {120, 172}, {135, 167}, {155, 173}, {180, 210},
                                                    {197, 210}, {220, 172}, {239, 164}, {256, 169}, {271, 182}};
    Hands(c, marks, kMarkSize, {82, 165, 150, 205}, {184, 165, 252, 205}, 9);
    Lines(c, 16, 222, {"The marked fingers are registered.", "Press Done to keep them, or Back to change them."},
          kBody);
    AddPicture(pack, 1127, c);
  }
  {
    Canvas c(kPageWidth, kBannerHeight, kBannerFill);
    c.Frame(c.bounds(), Rgb(0xD8, 0xB8, 0x40));
    c.CenteredText(c.bounds(), "Select another finger, or press Next to finish", kBody);
    AddPicture(pack, 1150, c);
  }
}

// ---- The capture page's pictures ----

void AddText(SkinPackBuilder& pack, std::uint32_t id, int height, const std::vector<std::string>& lines, Color color,
             FontFace face) {
  Canvas c(kGuideWidth, height, kPaper);
  Lines(c, 4, 2, lines, color, face);
  AddPicture(pack, id, c);
}

// A finger over the sensor: `gap` pixels above it (0 touching), pressed with a glow, or
// lifted with an arrow.
void AddHand(SkinPackBuilder& pack, std::uint32_t id, int gap, bool glow, bool arrow) {
  Canvas c(kGuideWidth, kHandHeight, kPaper);
  const Rect sensor{73, 92, 153, 112};
  if (glow) c.Fill({sensor.left - 6, sensor.top - 6, sensor.right + 6, sensor.bottom + 2}, Rgb(0xC8, 0xF0, 0xD0));
  c.Fill(sensor, kSensor);
  c.Fill({sensor.left + 6, sensor.top + 3, sensor.right - 6, sensor.top + 8}, kSensorGlass);
  const int tip = sensor.top - gap;
  Finger(c, 113, 0, 113, tip - 14, 34);
  if (arrow) {
    ThickLine(c, 180, tip + 10, 180, tip - 30, 4, kHeading);
    ThickLine(c, 180, tip - 30, 170, tip - 18, 4, kHeading);
    ThickLine(c, 180, tip - 30, 190, tip - 18, 4, kHeading);
  }
  AddPicture(pack, id, c);
}

// A raised hand (palm and five fingers), in the stop colour or crossed out.
void AddRaisedHand(SkinPackBuilder& pack, std::uint32_t id, bool crossed) {
  Canvas c(kGuideWidth, kResultHeight, kPaper);
  const Color fill = crossed ? kMuted : kBad;
  const Rect palm{88, 46, 138, 100};
  for (int i = 0; i < 4; ++i)
    ThickLine(c, palm.left + 6 + i * 13, palm.top + 4, palm.left + 6 + i * 13, 10 + (i == 1 || i == 2 ? 0 : 8), 11,
              fill);
  ThickLine(c, palm.left + 4, palm.top + 30, palm.left - 16, palm.top + 10, 11, fill);
  c.Fill(palm, fill);
  if (crossed) Cross(c, {68, 6, 158, 106}, 7, kBad);
  AddPicture(pack, id, c);
}

void AddCapturePictures(SkinPackBuilder& pack) {
  constexpr FontFace kGuide = FontFace::kCaption;
  AddText(pack, 1110, kGuideTextHeight, {"Place your finger"}, kHeading, kGuide);
  AddText(pack, 1112, kGuideTextHeight, {"Hold your finger still"}, kHeading, kGuide);
  AddText(pack, 1109, kGuideTextHeight, {"Remove your finger"}, kHeading, kGuide);
  AddText(pack, 1111, kGuideTextHeight, {"Place the same", "finger again"}, kHeading, kGuide);
  AddHand(pack, 1108, 6, false, false);
  AddHand(pack, 1107, 0, true, false);
  AddHand(pack, 1149, 20, false, true);
  AddHand(pack, 1148, 40, false, true);
  AddText(pack, 1113, kInfoHeight, {"The second scan confirms", "the first one."}, kBody, FontFace::kText);
  AddText(pack, 1114, kInfoHeight, {"If the print looks too bright", "or too dark, press Adjust."}, kBody,
          FontFace::kText);
  AddText(pack, 1121, kGuideTextHeight, {"The scans match"}, kGood, kGuide);
  {
    Canvas c(kGuideWidth, kResultHeight, kPaper);
    Check(c, 78, 20, 70, 12, kGood);
    AddPicture(pack, 1122, c);
  }
  AddText(pack, 1125, kGuideTextHeight, {"The scans do not match"}, kBad, kGuide);
  AddRaisedHand(pack, 1123, false);
  AddRaisedHand(pack, 1124, true);
  AddText(pack, 1126, kTryAgainHeight, {"Press Back to start again."}, kBad, FontFace::kText);

  // The template animation over each scan: brackets that close in to a full frame with a
  // check. White is left out when it is drawn.
  for (int step = 0; step < 6; ++step) {
    Canvas c(kScanWidth, kScanHeight, kWhite);
    const int arm = 8 + step * 7;
    for (const Rect& r :
         {Rect{0, 0, arm, 3}, Rect{0, 0, 3, arm}, Rect{kScanWidth - arm, 0, kScanWidth, 3},
          Rect{kScanWidth - 3, 0, kScanWidth, arm}, Rect{0, kScanHeight - 3, arm, kScanHeight},
          Rect{0, kScanHeight - arm, 3, kScanHeight}, Rect{kScanWidth - arm, kScanHeight - 3, kScanWidth, kScanHeight},
          Rect{kScanWidth - 3, kScanHeight - arm, kScanWidth, kScanHeight}}) {
      c.Fill(r, kGood);
    }
    if (step == 5) Check(c, 22, 30, 34, 6, kGood);
    AddPicture(pack, 1115 + static_cast<std::uint32_t>(step), c);
  }

  Canvas mark(kMarkSize, kMarkSize, Rgb(0x10, 0x60, 0x28));
  mark.Fill({1, 1, kMarkSize - 1, kMarkSize - 1}, Rgb(0x40, 0xD0, 0x60));
  AddPicture(pack, 1131, mark);
}

// ---- Buttons ----

// The welcome box: a box and its label, normal, focused and ticked.
void AddWelcomeBox(SkinPackBuilder& pack) {
  const std::string label = "Do not show this page again";
  const int width = 18 + ArtTextFont(FontFace::kText).Extent(label).width() + 2;
  for (const auto& [id, box, ticked] : {std::tuple<std::uint32_t, Color, bool>{1100, kBorder, false},
                                        {1099, Rgb(0x20, 0x60, 0xD0), false},
                                        {1098, kBorder, true}}) {
    Canvas c(width, 16, kWhite);
    c.Fill({0, 1, 12, 13}, box);
    c.Fill({1, 2, 11, 12}, Rgb(0xF4, 0xF6, 0xFA));
    if (ticked) Check(c, 2, 3, 8, 2, kGood);
    c.Text(18, 0, label, box == kBorder ? kBody : box);
    AddPicture(pack, id, c);
  }
}

// Finger buttons: a ring on white (left out when drawn), plain, focused, disabled, ticked.
void AddFingerButtons(SkinPackBuilder& pack) {
  struct Face {
    std::uint32_t id;
    Color ring, fill;
    bool tick;
  };
  const Face faces[] = {{1104, Rgb(0x50, 0x60, 0x78), Rgb(0xD8, 0xE4, 0xF4), false},
                        {1103, Rgb(0xD0, 0x70, 0x10), Rgb(0xFF, 0xE0, 0x80), false},
                        {1105, Rgb(0xB8, 0xBC, 0xC4), Rgb(0xEC, 0xEC, 0xEE), false},
                        {1102, Rgb(0x10, 0x60, 0x28), Rgb(0x40, 0xC0, 0x60), true}};
  for (const Face& f : faces) {
    Canvas c(kFingerButtonSize, kFingerButtonSize, kWhite);
    Disc(c, 7, 7, 7, f.ring);
    Disc(c, 7, 7, 5, f.fill);
    if (f.tick) Check(c, 3, 4, 8, 2, Rgb(0xF8, 0xFF, 0xF8));
    AddPicture(pack, f.id, c);
  }
}

void AddPushButtons(SkinPackBuilder& pack) {
  struct Images {
    const char* label;
    std::uint32_t normal, hover, pressed;
  };
  const Images buttons[] = {{"Cancel", 1085, 1084, 1083},
                            {"Next", 1089, 1096, 1095},
                            {"Back", 1086, 1087, 1088},
                            {"Adjust", 1091, 1090, 1097},
                            {"Done", 1094, 1093, 1092}};
  for (const Images& b : buttons) {
    const std::array<Surface, 4> faces = ButtonFaces(kButtonWidth, kButtonHeight, b.label);
    pack.AddBitmap(b.normal, PackDib24(faces[0]));
    pack.AddBitmap(b.hover, PackDib24(faces[1]));
    pack.AddBitmap(b.pressed, PackDib24(faces[2]));
  }
}

// ---- Layout strings: the library's own values ----

void AddLayoutStrings(SkinPackBuilder& pack) {
  struct Value {
    std::uint32_t id;
    int value;
  };
  static constexpr Value kValues[] = {
      {100, 22},  {101, 31},  {102, 272}, {103, 339}, {104, 198}, {105, 339}, {106, 124}, {107, 339}, {108, 41},
      {109, 297}, {110, 50},  {111, 133}, {112, 75},  {113, 109}, {114, 101}, {115, 101}, {116, 133}, {117, 111},
      {118, 175}, {119, 172}, {120, 201}, {121, 171}, {122, 236}, {123, 109}, {124, 268}, {125, 98},  {126, 294},
      {127, 104}, {128, 319}, {129, 127}, {130, 198}, {131, 339}, {132, 51},  {133, 86},  {134, 79},  {135, 88},
      {136, 51},  {137, 204}, {138, 79},  {139, 88},  {140, 223}, {141, 223}, {142, 223}, {143, 132}, {144, 86},
      {145, 132}, {146, 130}, {147, 50},  {148, 175}, {149, 80},  {150, 6},   {151, 50},  {152, 293}, {153, 80},
      {154, 6},   {155, 1},   {156, 61},  {157, 123}, {158, 32},  {159, 146}, {160, 252}, {161, 132}, {162, 267},
      {163, 38},  {164, 339}, {165, 226}, {166, 250}, {167, 132}, {168, 256}, {169, 132}, {170, 143}, {171, 198},
      {172, 339}, {173, 198}, {174, 339}, {175, 125}, {176, 339}, {177, 105}, {178, 186}, {179, 120}, {180, 172},
      {181, 135}, {182, 167}, {183, 155}, {184, 173}, {185, 180}, {186, 210}, {187, 197}, {188, 210}, {189, 220},
      {190, 172}, {191, 239}, {192, 164}, {193, 256}, {194, 169}, {195, 271}, {196, 182}, {197, 255}, {198, 255},
      {199, 100}, {200, 0},   {201, 0},   {202, 0},   {203, 125}, {204, 339}, {205, 198}, {206, 339}, {207, 22},
      {208, 280}, {286, 0},   {287, 0},   {288, 255},
  };
  for (const Value& v : kValues) pack.AddString(v.id, std::to_string(v.value));
}

}  // namespace

void AddEnrollLayoutArt(SkinPackBuilder& pack) {
  AddFrame(pack);
  AddPages(pack);
  AddCapturePictures(pack);
  AddWelcomeBox(pack);
  AddFingerButtons(pack);
  AddPushButtons(pack);
  AddLayoutStrings(pack);
}

}  // namespace vexa::skingen
