// Calls into the open reader's sensor and its manager that tolerate a missing slot
// (a missing operation answers 4, the library's plain failure).
#pragma once

#include <cstdint>

#include "vexa/device_manager_plugin.h"
#include "vexa/result.h"
#include "vexa/sensor_plugin.h"

namespace vexa::ui {

// Arguments the flows pass to every capture call unchanged; their meaning is the driver's.
constexpr std::uint32_t kSensorWait = 0xFFFF;
constexpr std::uint32_t kSensorCaptureQuality = 100;

template <auto Slot, typename... Args>
std::uint32_t SensorCall(ISensor* sensor, Args... args) {
  if (!sensor || !sensor->ops || !(sensor->ops->*Slot)) return VEXA_ERROR_FAILED;
  return (sensor->ops->*Slot)(sensor, args...);
}

}  // namespace vexa::ui
