// The back end of a build without Xlib: windows stay headless.
#include "platform/ui/presenter_backend.h"

namespace vexa::platform::ui::detail {

std::string RunPresenterBackend(const PresenterLink&) { return "this build has no X11 support"; }
bool PresenterBackendBuiltIn() { return false; }

}  // namespace vexa::platform::ui::detail
