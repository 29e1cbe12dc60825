// The calling thread's last error: the stand-in for the kernel's per-thread error word.
#pragma once

#include <cstdint>

namespace vexa::platform {

std::uint32_t GetLastError() noexcept;
void SetLastError(std::uint32_t code) noexcept;

// Sets the code as the thread's last error and returns it.
inline std::uint32_t SetLastErrorAndReturn(std::uint32_t code) noexcept {
  SetLastError(code);
  return code;
}

}  // namespace vexa::platform
