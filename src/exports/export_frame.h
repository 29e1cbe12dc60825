// The frame every export runs in: the null-handle test and the guard that keeps C++
// exceptions from crossing the C boundary.
#pragma once

#include <cstdint>
#include <new>

#include "instance/instance.h"
#include "vexa/result.h"
#include "platform/last_error.h"

namespace vexa::api {

template <typename Handle>
CBSPInstance* ToInstance(Handle handle) {
  return reinterpret_cast<CBSPInstance*>(handle);
}

// Runs the body, turning any exception into code 4 (also set as the last error, as the
// operation would have set its own result).
template <typename Body>
std::uint32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return platform::SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  }
}

// The common pattern: a null handle returns 1 and sets no last error; otherwise the
// instance operation runs and its code is returned unchanged.
template <typename Handle, typename Body>
std::uint32_t WithInstance(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return Guarded([&] { return body(*ToInstance(handle)); });
}

// Exports whose handle is tested but not passed on: the operation is static.
template <typename Handle, typename Body>
std::uint32_t WithTestedHandle(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return Guarded(body);
}

// Static operations behind exports that neither test nor use the instance handle: the
// result is also set as the thread's last error.
template <typename Body>
std::uint32_t StaticOperation(Body&& body) noexcept {
  return Guarded([&] { return platform::SetLastErrorAndReturn(body()); });
}

}  // namespace vexa::api
