/*
 * Paints a progress bar as colour bands running from the start colour towards the end colour, with
 * an optional percentage on top. SetRange and SetPos keep copies of the values for painting and
 * pass them to the base control, SetPos by a posted message that HandleMessage turns into the base
 * call. OnPaint derives the filled width from the copies and DrawGradient lays the bands.
 */
#include "ui/drawing/gradient_progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/font.h"
#include "ui/drawing/mem_dc.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

int ChannelOf(Color c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

}  // namespace

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  position_ = lower;
  RangeControl::SetRange(lower, upper);
  RangeControl::SetPos(lower);
}

void CGradientProgressCtrl::SetPos(int position) {
  // Stored at once for the next paint; the base control learns it only when the posted message is
  // handled.
  position_ = position;
  PostMessage(id(), kSetPosMessage, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(position)));
}

std::intptr_t CGradientProgressCtrl::HandleMessage(const Message& m) {
  if (m.id == kSetPosMessage) {
    RangeControl::SetPos(static_cast<int>(static_cast<std::intptr_t>(m.wparam)));
    return 0;
  }
  if (m.id == msg::kEraseBackground) return 1;
  return ProgressBar::HandleMessage(m);
}

void CGradientProgressCtrl::OnPaint(DeviceContext& dc) {
  const Rect w = GetWindowRect(id());
  const Rect client{0, 0, w.width(), w.height()};
  // Read once, so the range check, the filled width and the percentage use the same position even
  // if it changes during the paint.
  const int position = position_, lower = lower_, upper = upper_;
  if (position < lower || position > upper) {
    dc.FillRect(client, kControlFace);
    return;
  }
  // An upper bound of 0 leaves nothing to fill rather than dividing by it.
  const double fraction = upper != 0 ? static_cast<double>(position) / upper : 0.0;
  const int filled = static_cast<int>(fraction * client.width());
  {
    CMyMemDC memory(&dc);
    DrawGradient(memory.dc(), client, filled);
  }
  if (percent_) {
    char text[32];
    // position x 100 / upper, in that order: position / upper x 100 rounds some halves
    // the other way (23 of 40 would show 57% instead of 58%).
    const double percent = upper != 0 ? static_cast<double>(position) * 100.0 / upper : 0.0;
    std::snprintf(text, sizeof text, "%.0f%%", percent);
    platform::ui::UiFont(platform::FontFace::kText).DrawCentred(dc, client, text, text_);
  }
}

void CGradientProgressCtrl::DrawGradient(DeviceContext& dc, const Rect& client, int filled) const {
  const Color start = start_, end = end_;
  const int diff[3] = {ChannelOf(end, 16) - ChannelOf(start, 16), ChannelOf(end, 8) - ChannelOf(start, 8),
                       ChannelOf(end, 0) - ChannelOf(start, 0)};
  // One band per level of the channel that changes most: (0, 0, 0) to (100, 50, 0) gives 100
  // bands.
  const int steps = std::max({std::abs(diff[0]), std::abs(diff[1]), std::abs(diff[2])});
  // Equal colours would make the band width a division by zero.
  if (steps == 0) {
    dc.FillRect({client.left, client.top, client.left + filled, client.bottom + 1}, start);
    dc.FillRect({client.left + filled, client.top, client.right, client.bottom + 1}, background_);
    return;
  }
  const double band = static_cast<double>(client.width()) / steps;
  for (int i = 0;; ++i) {
    const int left = static_cast<int>(i * band);
    const int right = static_cast<int>((i + 1) * band);
    const auto channel = [&](int shift, int d) {
      return static_cast<std::uint8_t>(static_cast<int>(ChannelOf(start, shift) + static_cast<double>(i) * d / steps));
    };
    dc.FillRect({left, 0, right, client.bottom + 1},
                Rgb(channel(16, diff[0]), channel(8, diff[1]), channel(0, diff[2])));
    // The band crossing the filled edge is painted whole: at width 200 with 100 bands and filled
    // 51, band 25 covers 50 to 52 and the background starts at 52.
    if (right > filled) {
      dc.FillRect({right, 0, client.right, client.bottom + 1}, background_);
      return;
    }
    if (i + 1 >= steps) return;
  }
}

}  // namespace vexa::ui
