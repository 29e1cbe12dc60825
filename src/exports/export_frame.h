// The frame every export runs in: the null-handle test and the guard that keeps C++
// exceptions from crossing the C boundary.
//
// Who sets the thread's last error. The function an export hands its work to sets the
// code it returns as the last error, on each of its return paths, through
// platform::SetLastErrorAndReturn: a CBSPInstance operation, a flow of src/ui, the
// IndexSearch database, the external engine's wrapper, GetValidityCode. So the code is
// the last error also where the library or a test calls that function directly. Below
// those functions (the FIR engine, the device manager and its plug-ins) codes are only
// returned. An export body never sets the last error itself; this frame does in two
// cases only: StaticOperation, for the FIR calls that need no instance and so have no
// such function, and VEXA_ERROR_FAILED for an exception that Guarded catches.
//
// A null handle sets none. The exports that set none, or set another code than they
// return, say so in their header comment: VexaAPI_Init, VexaAPI_Terminate,
// VexaAPI_GetOpenedDeviceID, VexaAPI_GetMatchAlignInfo, VexaAPI_SetSkinResource(W),
// VexaAPI_GetInitInfoEx and VexaAPI_SetInitInfoEx, the roll captures' refusals before
// the reader is asked, and the identification calls that take a FIR (whose last error
// is that of releasing the intermediate data). tests/api/last_error_rule_test.cpp holds
// every export to this.
#pragma once

#include <cstdint>
#include <new>

#include "instance/instance.h"
#include "instance/instance_lock.h"
#include "platform/last_error.h"
#include "vexa/result.h"

namespace vexa::api {

template <typename Handle>
CBSPInstance* ToInstance(Handle handle) {
  return reinterpret_cast<CBSPInstance*>(handle);
}

// Runs the body, turning any exception into VEXA_ERROR_FAILED, also set as the last
// error (in place of the code the operation would have set).
template <typename Body>
std::uint32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return platform::SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  }
}

// The common pattern: a null handle returns VEXA_ERROR_INVALID_HANDLE and sets no last
// error; otherwise the instance operation runs, sets its code and returns it. It holds
// the instance's lock alone (instance_lock.h): for operations that change the instance
// or run a caller's callback.
template <typename Handle, typename Body>
std::uint32_t WithInstance(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return Guarded([&] {
    CBSPInstance& instance = *ToInstance(handle);
    const InstanceLock::Exclusive hold(instance.lock());
    return body(instance);
  });
}

// WithInstance for operations that only read the instance (verifications, searches
// without a callback, making FIRs): any number of them run at once.
template <typename Handle, typename Body>
std::uint32_t WithSharedInstance(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return Guarded([&] {
    CBSPInstance& instance = *ToInstance(handle);
    const InstanceLock::Shared hold(instance.lock());
    return body(instance);
  });
}

// Exports whose handle is tested but not passed on: the operation is static and sets
// its own code.
template <typename Handle, typename Body>
std::uint32_t WithTestedHandle(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return Guarded(body);
}

// Static FIR calls, which leave the last error alone: the frame sets their result as
// the last error.
template <typename Body>
std::uint32_t StaticOperation(Body&& body) noexcept {
  return Guarded([&] { return platform::SetLastErrorAndReturn(body()); });
}

// StaticOperation behind an export that tests its handle without passing it on.
template <typename Handle, typename Body>
std::uint32_t StaticOperationWithTestedHandle(Handle handle, Body&& body) noexcept {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return StaticOperation(body);
}

}  // namespace vexa::api
