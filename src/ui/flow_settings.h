// The instance settings the capture flows read.
#pragma once

#include <cstdint>

#include "instance/instance.h"
#include "vexa/capture.h"

namespace vexa::ui {

// A caller's time-out in milliseconds: -1 becomes DefaultTimeout; 0 and -2 stay as
// they are (no time-out, until stopped).
inline std::uint32_t CaptureTimeout(std::int32_t timeout, const api::CBSPInstance& instance) {
  if (timeout == VEXA_CAPTURE_TIMEOUT_DEFAULT)
    return instance.settings().info0()[api::InstanceSettings::kDefaultTimeout];
  return static_cast<std::uint32_t>(timeout);
}

// The quality a frame must reach to count as good.
inline std::uint32_t CaptureThreshold(const api::CBSPInstance& instance) {
  return instance.settings().info0()[api::InstanceSettings::kVerifyImageQuality];
}

}  // namespace vexa::ui
