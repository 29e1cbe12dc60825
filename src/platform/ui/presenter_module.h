// The X11 presenter module as the library loads it: by its bare file name from the
// library folder (VEXA_LIBRARY_DIR, by default <libdir>/vexa), like every plug-in, and
// only when VEXA_DISPLAY=x11 asks for windows. Once loaded it stays loaded: the X error
// handlers it installs point into it. Internal to this folder.
#pragma once

#include <string>

#include "platform/dynamic_library.h"
#include "platform/ui/presenter_backend.h"

namespace vexa::platform::ui::detail {

class PresenterModule {
 public:
  // Loads the module unless it is loaded; false, with why() saying why, when it cannot be.
  bool Load();
  const std::string& why() const { return why_; }

  // Runs the back end on the calling thread until link.stop is set; see PresenterModuleEntry.
  std::string Run(const PresenterLink& link) const;

 private:
  DynamicLibrary library_;
  PresenterModuleEntry* entry_ = nullptr;
  std::string why_;
};

}  // namespace vexa::platform::ui::detail
