/*
 * Keeps one error code per thread, 0 until SetLastError first runs there.
 */
#include "platform/last_error.h"

namespace vexa::platform {
namespace {
thread_local std::uint32_t t_last_error = 0;
}

std::uint32_t GetLastError() noexcept { return t_last_error; }
void SetLastError(std::uint32_t code) noexcept { t_last_error = code; }

}  // namespace vexa::platform
