/*
 * Paints the basic controls, turns mouse and keyboard input into command messages for their
 * parents, and adds a stoppable worker thread and a message box built from the same controls.
 * Buttons and sliders capture the mouse from press to release, so they see the release even
 * outside their area. Sliders and progress bars share one mapping from position to pixels, which
 * the slider also inverts while dragging.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/ui/font.h"

namespace vexa::platform::ui {
namespace {

void PaintFace(DeviceContext& dc, WindowId window, bool pressed) {
  const Rect r = GetWindowRect(window);
  // Painting uses coordinates relative to the control, so only the size of the window rectangle is
  // taken.
  const Rect local{0, 0, r.width(), r.height()};
  dc.FillRect(local, kControlFace);
  dc.FrameRect(local, pressed ? Rgb(0x40, 0x40, 0x40) : Rgb(0x80, 0x80, 0x80));
}

// The window's text centred in it.
void PaintCentredText(DeviceContext& dc, WindowId window) {
  const Rect r = GetWindowRect(window);
  UiFont(FontFace::kText)
      .DrawCentred(dc, {0, 0, r.width(), r.height()}, GetWindowText(window),
                   IsWindowEnabled(window) ? kControlText : kControlDisabledText);
}

}  // namespace

void Button::Click() {
  // Checked here as well as at input level, so a click made from code on a disabled button does
  // nothing either.
  if (!IsWindowEnabled(id())) return;
  SendMessage(GetParent(id()), msg::kCommand, PackCommand(GetControlId(id()), kNotifyClicked),
              static_cast<std::intptr_t>(id()));
}

DrawItemInfo Button::MakeDrawItem(DeviceContext& dc) const {
  const Rect r = GetWindowRect(id());
  std::uint32_t state = 0;
  if (pressed_) state |= kItemSelected;
  if (!IsWindowEnabled(id())) state |= kItemDisabled;
  if (GetFocus() == id()) state |= kItemFocus;
  return {&dc, {0, 0, r.width(), r.height()}, state};
}

void Button::OnLButtonDown(Point) {
  pressed_ = true;
  SetCapture(id());
}

void Button::OnLButtonUp(Point at) {
  // The pressed state and the capture are cleared before Click, because the parent's handler may
  // do anything in response, such as opening another dialog. A release outside the button cancels
  // the click.
  const bool was_pressed = pressed_;
  pressed_ = false;
  if (GetCapture() == id()) ReleaseCapture();
  const Rect r = GetWindowRect(id());
  if (was_pressed && Rect{0, 0, r.width(), r.height()}.Contains(at)) Click();
}

void Button::OnPaint(DeviceContext& dc) {
  PaintFace(dc, id(), pressed_);
  PaintCentredText(dc, id());
}

void Static::OnPaint(DeviceContext& dc) {
  const Rect r = GetWindowRect(id());
  dc.FillRect({0, 0, r.width(), r.height()}, kControlFace);
  UiFont(FontFace::kText).Draw(dc, 0, 0, GetWindowText(id()), kControlText);
}

void RangeControl::SetRange(int low, int high) {
  // Reversed bounds are swapped, since std::clamp needs low <= high.
  if (high < low) std::swap(low, high);
  low_ = low;
  high_ = high;
  // Pulls the old position into the new range: 80 becomes 50 when 0..100 shrinks to 0..50. No
  // notification is sent.
  SetPos(pos_);
}

void RangeControl::SetPos(int pos) { pos_ = std::clamp(pos, low_.load(), high_.load()); }

// Scales in 64 bits so that wide ranges do not overflow. Position 50 in 0..200 fills 20 of 80
// pixels; an empty range fills none.
int RangeControl::FilledWidth(int width) const {
  const long long span = static_cast<long long>(high_) - low_;
  if (span <= 0) return 0;
  return static_cast<int>((static_cast<long long>(pos_) - low_) * width / span);
}

void ProgressBar::OnPaint(DeviceContext& dc) {
  PaintFace(dc, id(), false);
  const Rect r = GetWindowRect(id());
  dc.FillRect({1, 1, 1 + FilledWidth(r.width() - 2), r.height() - 1}, kProgressFill);
}

int Slider::page_size() const {
  if (page_ > 0) return page_;
  // A range of 0..100 pages by 20; a range of 0..3 would give 0, so the step is raised to 1.
  return std::max(1, (high() - low()) / 5);
}

Rect Slider::ThumbRect() const {
  constexpr int kThumbWidth = 4;
  const Rect r = GetWindowRect(id());
  // The thumb's left edge travels over the width less the thumb itself, so at the highest position
  // the thumb still ends inside the control.
  const int x = FilledWidth(r.width() - kThumbWidth);
  return {x, 1, x + kThumbWidth, r.height() - 1};
}

// The inverse of ThumbRect, rounded to the nearest position by adding half the track. With a track
// of 100 and a range of 0..10, a left edge at 24 gives 2 and one at 26 gives 3. An empty track or
// range gives the low end, which also avoids dividing by zero.
int Slider::PositionAt(int thumb_left) const {
  const int track = GetWindowRect(id()).width() - ThumbRect().width();
  const long long span = static_cast<long long>(high()) - low();
  if (track <= 0 || span <= 0) return low();
  const long long offset = std::clamp(thumb_left, 0, track);
  return low() + static_cast<int>((offset * span + track / 2) / track);
}

void Slider::MoveTo(int pos) {
  const int before = this->pos();
  SetPos(pos);
  // Compared after clamping, so pushing against either end of the range sends the parent nothing.
  if (this->pos() != before) {
    SendMessage(GetParent(id()), msg::kCommand, PackCommand(GetControlId(id()), kNotifyScroll),
                static_cast<std::intptr_t>(id()));
  }
}

void Slider::OnKeyDown(std::uint32_t key) {
  switch (key) {
    case kKeyUp:
    case kKeyRight: MoveTo(pos() + 1); break;
    case kKeyDown:
    case kKeyLeft: MoveTo(pos() - 1); break;
    case kKeyPageUp: MoveTo(pos() + page_size()); break;
    case kKeyPageDown: MoveTo(pos() - page_size()); break;
    case kKeyHome: MoveTo(low()); break;
    case kKeyEnd: MoveTo(high()); break;
    default: break;
  }
}

void Slider::OnLButtonDown(Point at) {
  SetFocus(id());
  const Rect thumb = ThumbRect();
  if (at.x >= thumb.left && at.x < thumb.right) {
    // Remembers where the thumb was gripped so that it does not jump under the pointer: gripped at
    // 27 with its left edge at 25, then dragged to 57, it is placed at 55. An offset of 0 is a
    // valid grip, hence the optional.
    drag_offset_ = at.x - thumb.left;
    SetCapture(id());
    return;
  }
  MoveTo(at.x < thumb.left ? pos() - page_size() : pos() + page_size());
}

void Slider::OnLButtonUp(Point) {
  // Other messages end a drag through here too, so a call with no drag under way must do nothing.
  if (!drag_offset_) return;
  drag_offset_.reset();
  if (GetCapture() == id()) ReleaseCapture();
}

std::intptr_t Slider::OnOtherMessage(const Message& message) {
  if (message.id == msg::kMouseMove && drag_offset_) {
    if ((message.wparam & kMouseLeftButton) == 0) {
      // The release went elsewhere: the drag is over.
      OnLButtonUp({});
    } else {
      MoveTo(PositionAt(PointX(message.lparam) - *drag_offset_));
    }
  }
  // Losing the focus or being disabled ends the drag, so the slider does not keep the capture.
  if (message.id == msg::kKillFocus || (message.id == msg::kEnable && message.wparam == 0)) OnLButtonUp({});
  return 0;
}

void Slider::OnPaint(DeviceContext& dc) {
  PaintFace(dc, id(), false);
  const Rect r = GetWindowRect(id());
  dc.FillRect({1, r.height() / 2, r.width() - 1, r.height() / 2 + 1}, kControlText);
  dc.FillRect(ThumbRect(), kControlText);
}

bool WorkerThread::Start(std::function<void(std::stop_token)> body) {
  // A finished thread still counts as running until Stop has joined it, so Stop must come before
  // the next Start.
  if (thread_.joinable()) return false;
  // Each run gets its own flag, shared with the thread, so the flag outlives this object if the
  // worker is detached.
  finished_ = std::make_shared<std::atomic<bool>>(false);
  try {
    thread_ = std::jthread([finished = finished_, body = std::move(body)](std::stop_token stop) {
      body(stop);
      *finished = true;
      // Woken after the flag is set, so a thread waiting in Stop finds it true when it looks
      // again.
      WakeAllQueues();
    });
  } catch (const std::system_error&) {
    // The system has no thread to give: the caller's failed-start path takes over.
    return false;
  }
  return true;
}

void WorkerThread::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  if (thread_.get_id() != std::this_thread::get_id()) {
    // The worker may be waiting for this thread to answer a sent message, and a bare join would
    // then deadlock. Messages are served until the body has returned, which leaves join only the
    // thread's last steps to wait for.
    ServeSentMessagesUntil([finished = finished_] { return finished->load(); });
    thread_.join();
  } else {
    thread_.detach();  // a worker stopping itself cannot wait for itself
  }
}

namespace {

class MessageBoxDialog : public Dialog {
 public:
  // The text is broken into lines that fit the widest box.
  MessageBoxDialog(const std::string& text, MessageBoxButtons buttons)
      : Dialog(0), text_(WrapText(text, UiFont(FontFace::kText), kMaxTextWidth)), buttons_(buttons) {
    class_name_ = kMessageBoxClass;
  }
  // Even sides, so that the box centres exactly on an owner of even sides.
  Rect Size() const {
    const Rect extent = UiFont(FontFace::kText).Extent(text_);
    // Adds 1 to odd values only: 241 becomes 242 and 240 stays.
    const auto even = [](int v) { return v + (v & 1); };
    return {0, 0, even(std::max(extent.width() + 2 * kMargin, kMinWidth)), even(extent.height() + 2 * kMargin + 40)};
  }

 protected:
  void OnInitDialog() override {
    const Rect r = GetWindowRect(id());
    MakeControl<Static>(
        id(), -1, Rect::FromSize(kMargin, kMargin, r.width() - 2 * kMargin, r.height() - 2 * kMargin - 40), text_);
    std::vector<std::pair<int, const char*>> ids;
    switch (buttons_) {
      case MessageBoxButtons::kOk: ids = {{kIdOk, "OK"}}; break;
      case MessageBoxButtons::kOkCancel: ids = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}}; break;
      case MessageBoxButtons::kYesNo: ids = {{kIdYes, "Yes"}, {kIdNo, "No"}}; break;
    }
    // Lays the buttons out towards the right, 76 pixels apart with 70 for the button itself. In a
    // box 240 wide, two buttons start at 240 - 12 - 152 = 76 and at 152.
    int x = r.width() - 12 - static_cast<int>(ids.size()) * 76;
    for (const auto& [button_id, label] : ids) {
      MakeControl<Button>(id(), button_id, Rect::FromSize(x, r.height() - 36, 70, 24), label);
      x += 76;
    }
    first_ = ids.front().first;
  }
  bool OnCommand(int control_id, std::uint16_t notification) override {
    if (notification != kNotifyClicked) return false;
    // A Yes/No box has no OK button, so the OK command stands for its first button, Yes.
    if (control_id == kIdOk && buttons_ == MessageBoxButtons::kYesNo) control_id = first_;  // Enter
    // With OK as the only choice, cancelling counts as accepting.
    if (control_id == kIdCancel && buttons_ == MessageBoxButtons::kOk) control_id = kIdOk;
    // Reported as handled, though the box stays open.
    if (control_id == kIdCancel && buttons_ == MessageBoxButtons::kYesNo) return true;  // no way to cancel
    EndDialog(control_id);
    return true;
  }
  void OnPaint(DeviceContext& dc) override {
    const Rect r = GetWindowRect(id());
    dc.FillRect({0, 0, r.width(), r.height()}, kControlFace);
    dc.FrameRect({0, 0, r.width(), r.height()}, kControlText);
  }

 private:
  static constexpr int kMargin = 16;
  static constexpr int kMinWidth = 240;
  static constexpr int kMaxTextWidth = 320;
  std::string text_;
  MessageBoxButtons buttons_;
  int first_ = kIdOk;
};

}  // namespace

int MessageBox(WindowId owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons) {
  // Centred on the owner's window and kept wholly on the screen (DoModal places it).
  auto box = std::make_shared<MessageBoxDialog>(text, buttons);
  // The owner may be a control deep inside a window, so its top-level window is used.
  return static_cast<int>(box->DoModal(owner != 0 ? GetTopLevel(owner) : 0, box->Size(), caption));
}

}  // namespace vexa::platform::ui
