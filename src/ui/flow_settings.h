// The settings the capture flows read, as the flows use them.
#pragma once

#include <cstdint>

#include "ui/flow_host.h"
#include "vexa/capture.h"

namespace vexa::ui {

// A caller's time-out in milliseconds: -1 becomes DefaultTimeout; 0 and -2 stay as
// they are (no time-out, until stopped).
inline std::uint32_t CaptureTimeout(std::int32_t timeout, const FlowSettings& settings) {
  if (timeout == VEXA_CAPTURE_TIMEOUT_DEFAULT) return settings.default_timeout;
  return static_cast<std::uint32_t>(timeout);
}

// The quality a frame must reach to count as good.
inline std::uint32_t CaptureThreshold(const FlowSettings& settings) { return settings.verify_image_quality; }

}  // namespace vexa::ui
