// A small framework over the window system: a window base class whose virtual handlers
// get the messages, a dialog base class with a modal loop, and paint-based snapshots.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/queue.h"
#include "platform/ui/surface.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui {

// Class names the framework gives its windows; the test interface finds them by these.
inline constexpr const char* kDialogClass = "#dialog";
inline constexpr const char* kMessageBoxClass = "#message-box";

// A window whose messages reach virtual handlers. Objects are made with std::make_shared
// (the window table keeps a shared pointer while the window lives).
class Window : public MessageHandler, public std::enable_shared_from_this<Window> {
 public:
  ~Window() override = default;
  WindowId id() const { return id_; }
  // Creates the window with this object as its handler; false when it cannot.
  bool Create(WindowParams params);
  void Destroy();

  std::intptr_t HandleMessage(const Message& message) override;

 protected:
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  virtual void OnTimer(std::uintptr_t) {}
  virtual void OnHotKey(int) {}
  // Returns true when it used the command.
  virtual bool OnCommand(int /*control_id*/, std::uint16_t /*notification*/) { return false; }
  // Draws the window in its own coordinates.
  virtual void OnPaint(DeviceContext&) {}
  // Draws over the window's children once they have painted (a window with children
  // only), for pictures a window shows on top of its controls for a moment.
  virtual void OnPaintOverChildren(DeviceContext&) {}
  virtual void OnLButtonDown(Point) {}
  virtual void OnLButtonUp(Point) {}
  virtual void OnKeyDown(std::uint32_t) {}
  // Everything the handlers above do not take.
  virtual std::intptr_t OnOtherMessage(const Message&) { return 0; }

 private:
  WindowId id_ = 0;
};

// A dialog made from a template id. DoModal creates it, runs its modal loop and destroys it.
class Dialog : public Window {
 public:
  explicit Dialog(int template_id) : template_id_(template_id) {}
  int template_id() const { return template_id_; }
  // Opens the dialog at the size of size, centred on its owner or on the screen
  // (PlaceCentred), with the caption as its title, and runs it. Returns the result given
  // to EndDialog, or -1 when the dialog could not run.
  std::intptr_t DoModal(WindowId owner, const Rect& size, const std::string& caption = {});
  void EndDialog(std::intptr_t result) { EndModal(id(), result); }

 protected:
  // Called once the window exists: create controls here. The focus goes to the dialog.
  virtual void OnInitDialog() {}
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  bool OnCommand(int control_id, std::uint16_t notification) override;
  const char* class_name_ = kDialogClass;

 private:
  int template_id_;
};

// Paints a window and its visible children, back to front, into a surface of its size.
// Each window paints on its own thread; pixels outside a window's region stay black.
Surface Snapshot(WindowId window);

}  // namespace vexa::platform::ui
