// Standard controls: button, static text, progress bar and slider. Their state is atomic
// or kept in the window table, so a test thread may read it while the window's thread runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/framework.h"

namespace vexa::platform::ui {

inline constexpr Color kControlFace = Rgb(0xD4, 0xD0, 0xC8);
inline constexpr Color kControlText = Rgb(0, 0, 0);
inline constexpr Color kControlDisabledText = Rgb(0x80, 0x80, 0x80);
inline constexpr Color kProgressFill = Rgb(0x00, 0x60, 0xC0);

// Makes a control of type T as a visible child of parent; null when it cannot.
template <typename T>
std::shared_ptr<T> MakeControl(WindowId parent, int control_id, const Rect& rect, const std::string& text = {}) {
  auto control = std::make_shared<T>();
  if (!control->Create({.class_name = T::kClass,
                        .text = text,
                        .rect = rect,
                        .parent = parent,
                        .control_id = control_id,
                        .visible = true})) {
    return nullptr;
  }
  return control;
}

// What an owner-drawn control paints: its context, its rectangle (own coordinates) and
// its state bits.
inline constexpr std::uint32_t kItemSelected = 0x1;  // held down
inline constexpr std::uint32_t kItemDisabled = 0x4;
inline constexpr std::uint32_t kItemFocus = 0x10;
struct DrawItemInfo {
  DeviceContext* dc = nullptr;
  Rect item;
  std::uint32_t state = 0;
};

// A press released over the button, or Click(), sends its parent kCommand kNotifyClicked.
class Button : public Window {
 public:
  static constexpr const char* kClass = "button";
  void Click();

 protected:
  // Pressed inside and not yet released.
  bool pressed() const { return pressed_; }
  // The draw-item record of a paint: the button's rectangle and its selected, disabled
  // and focus states; owner-drawn buttons paint from it.
  DrawItemInfo MakeDrawItem(DeviceContext& dc) const;
  void OnLButtonDown(Point) override;
  void OnLButtonUp(Point at) override;
  void OnPaint(DeviceContext& dc) override;

 private:
  bool pressed_ = false;
};

class Static : public Window {
 public:
  static constexpr const char* kClass = "static";

 protected:
  void OnPaint(DeviceContext& dc) override;
};

// A range and a position within it; positions outside the range are clamped.
class RangeControl : public Window {
 public:
  void SetRange(int low, int high);
  void SetPos(int pos);
  int pos() const { return pos_; }
  int low() const { return low_; }
  int high() const { return high_; }

 protected:
  // The filled fraction of a width.
  int FilledWidth(int width) const;

 private:
  std::atomic<int> low_{0};
  std::atomic<int> high_{100};
  std::atomic<int> pos_{0};
};

class ProgressBar : public RangeControl {
 public:
  static constexpr const char* kClass = "progress";

 protected:
  void OnPaint(DeviceContext& dc) override;
};

// A horizontal slider that takes the mouse and, once it has the focus, the keys. A press
// gives it the focus; a press on the thumb drags it with the mouse until the button is
// released; a press in the channel beside the thumb moves it one page toward the press.
// The arrow keys move it one line (up and right toward the high end, down and left
// toward the low end), Page Up and Page Down a page, Home and End to the ends. Every move
// tells the parent (kCommand kNotifyScroll).
class Slider : public RangeControl {
 public:
  static constexpr const char* kClass = "slider";

  // The step of Page Up / Page Down and of a press in the channel; until set, a fifth of
  // the range (at least 1).
  void SetPageSize(int page) { page_ = page; }
  int page_size() const;
  // Where the thumb is drawn, in client coordinates.
  virtual Rect ThumbRect() const;

 protected:
  void OnKeyDown(std::uint32_t key) override;
  void OnLButtonDown(Point at) override;
  void OnLButtonUp(Point at) override;
  std::intptr_t OnOtherMessage(const Message& message) override;
  void OnPaint(DeviceContext& dc) override;

 private:
  // Moves to pos (clamped) and tells the parent when the position changed.
  void MoveTo(int pos);
  // The position whose thumb has its left edge nearest x.
  int PositionAt(int thumb_left) const;

  std::atomic<int> page_{0};
  // While the thumb is dragged: where in the thumb it was taken (UI thread only).
  std::optional<int> drag_offset_;
};

// A thread that is always joined: Stop() and the destructor ask it to stop and wait for
// it, serving messages it sends to the waiting thread meanwhile, so a worker that reports
// to its dialog with SendMessage cannot lock up the dialog that stops it.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the body; false when a thread is already running or the system cannot make
  // one.
  bool Start(std::function<void(std::stop_token)> body);
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  std::jthread thread_;
  std::shared_ptr<std::atomic<bool>> finished_;
};

// Message box buttons.
enum class MessageBoxButtons { kOk, kOkCancel, kYesNo };

// Shows a modal message box owned by owner and returns the id of the button chosen
// (kIdOk, kIdCancel, kIdYes, kIdNo). Its loop keeps dispatching every message of the
// thread, timers included. Esc means Cancel, or OK when OK is the only button; Enter
// means the first button.
int MessageBox(WindowId owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons);

}  // namespace vexa::platform::ui
