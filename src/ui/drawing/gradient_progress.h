// A progress bar painted as a colour gradient from its start colour to its end colour up
// to the position, the rest in the background colour, with an optional percent text.
// SetPos may be called from any thread: it stores the position and posts the update.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ui/controls.h"

namespace vexa::ui {

class CGradientProgressCtrl : public platform::ui::ProgressBar {
 public:
  // Posted to itself by SetPos (wparam: the position).
  static constexpr std::uint32_t kSetPosMessage = platform::ui::msg::kUser + 2;

  // Position := lower.
  void SetRange(int lower, int upper);
  // Stores the position and posts it to the window; never waits for the window's thread.
  void SetPos(int position);
  int GetPos() const { return position_; }
  void SetStep(int step) { step_ = step; }

  void SetStartColor(platform::ui::Color c) { start_ = c; }
  void SetEndColor(platform::ui::Color c) { end_ = c; }
  void SetBkColor(platform::ui::Color c) { background_ = c; }
  void SetTextColor(platform::ui::Color c) { text_ = c; }
  void ShowPercent(bool show) { percent_ = show; }

  // Paints the gradient over a client area of this size up to filled pixels. With equal
  // start and end colours there is no step between them: the filled part takes the start
  // colour and the rest the background.
  void DrawGradient(platform::ui::DeviceContext& dc, const platform::ui::Rect& client, int filled) const;

  std::intptr_t HandleMessage(const platform::ui::Message& message) override;

 protected:
  void OnPaint(platform::ui::DeviceContext& dc) override;

 private:
  std::atomic<int> lower_{0};
  std::atomic<int> upper_{100};
  std::atomic<int> step_{10};
  std::atomic<int> position_{0};
  std::atomic<platform::ui::Color> start_{0xFF0000};  // red
  std::atomic<platform::ui::Color> end_{0x0000FF};    // blue
  std::atomic<platform::ui::Color> background_{platform::ui::kControlFace};
  std::atomic<platform::ui::Color> text_{0xFFFFFF};
  std::atomic<bool> percent_{false};
};

}  // namespace vexa::ui
