#include "platform/warning.h"

#include <unistd.h>

#include <string>

namespace vexa::platform {

void Warn(std::string_view message) noexcept {
  try {
    const std::string line = "vexa: " + std::string(message) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  } catch (...) {
    // Out of memory: the warning is dropped, the caller's code still says what failed.
  }
}

}  // namespace vexa::platform
