// The default skin's art that no single dialog owns.
#include <string>

#include "art.h"
#include "draw.h"

namespace vexa::skingen {

namespace {

// Colours every skinned dialog reads (red, green, blue from the first id on): the
// dialogs' background (also the grey image's highlight), the quality bar's gradient,
// the hot-key hint letters and the grey image's base colour.
constexpr std::pair<std::uint32_t, int> kSharedLayout[] = {
    {140, 223}, {141, 223}, {142, 223},  // background
    {155, 1},   {156, 61},  {157, 123},  // quality gradient start
    {158, 32},  {159, 146}, {160, 252},  // quality gradient end
    {197, 255}, {198, 255}, {199, 100},  // hint letter background
    {200, 0},   {201, 0},   {202, 0},    // hint letter text
    {286, 0},   {287, 0},   {288, 255},  // grey image base colour
};

}  // namespace

void AddCommonArt(SkinPackBuilder& pack) {
  for (const auto& [id, value] : kSharedLayout) pack.AddString(id, std::to_string(value));
  // The Cancel button of the capture and adjustment dialogs: normal, hover, pressed.
  const auto cancel = ButtonFaces(56, 22, "CANCEL");
  pack.AddBitmap(1085, PackDib24(cancel[0]));
  pack.AddBitmap(1084, PackDib24(cancel[1]));
  pack.AddBitmap(1083, PackDib24(cancel[2]));
}

}  // namespace vexa::skingen
