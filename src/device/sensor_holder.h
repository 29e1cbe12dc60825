// A reader driver library and the sensor object it created: the pair every open reader
// and every enumeration probe holds.
//
// Driver libraries load only from the system folder and only by a bare file name. A
// sensor is trusted only when its operation table is present and its interface version
// is the one this library was built for; any other sensor is handed straight back.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/dynamic_library.h"
#include "vexa/sensor_plugin.h"

namespace vexa::device {

class SensorHolder {
 public:
  SensorHolder() = default;
  ~SensorHolder() { Release(); }
  SensorHolder(const SensorHolder&) = delete;
  SensorHolder& operator=(const SensorHolder&) = delete;

  // Releases what is held, then loads the library from the system folder and creates
  // its sensor: VEXA_OK, VEXA_ERROR_DEVICE_LIBRARY_LOAD library not loadable,
  // VEXA_ERROR_DEVICE_NO_SENSOR_ENTRY no "CreateISensor", VEXA_ERROR_DEVICE_SENSOR_CREATE
  // the sensor was refused (or is of another interface version).
  std::uint32_t Load(std::string_view library_file);

  // DestroyISensor (when it resolves) and unloading, without ISensor::Close.
  void Release() noexcept;

  ISensor* sensor() const noexcept { return sensor_; }
  void* library_handle() noexcept { return library_.is_open() ? &library_ : nullptr; }

 private:
  platform::DynamicLibrary library_;
  ISensor* sensor_ = nullptr;
};

// Calls a sensor operation by its slot, or gives `missing` when the sensor or the slot
// is null (a driver that leaves a slot empty does not crash the caller).
template <auto Slot, typename... Args>
std::uint32_t CallSensor(ISensor* sensor, std::uint32_t missing, Args... args) {
  if (!sensor || !sensor->ops) return missing;
  const auto operation = sensor->ops->*Slot;
  if (!operation) return missing;
  return operation(sensor, args...);
}

}  // namespace vexa::device
