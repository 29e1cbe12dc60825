// What the presenter's controller asks of a display back end (X11, or none in a build
// without Xlib). Internal to this folder.
#pragma once

#include <atomic>
#include <string>

namespace vexa::platform::ui::detail {

struct PresenterLink {
  // Readable when the windows changed or the presenter is asked to stop.
  int wake_fd = -1;
  const std::atomic<bool>* stop = nullptr;
  // Set once the display is open and can show windows.
  std::atomic<bool>* connected = nullptr;
  // Takes the pending wake-up, so that the next change wakes the back end again.
  void (*clear_wake)() = nullptr;
};

// Shows the windows until link.stop is set. Returns empty after a stop, else why the
// windows cannot be shown (no display, no true-colour visual, the connection lost).
std::string RunPresenterBackend(const PresenterLink& link);
bool PresenterBackendBuiltIn();

}  // namespace vexa::platform::ui::detail
