#include "device/sensor_holder.h"

#include "platform/folders.h"
#include "vexa/result.h"

namespace vexa::device {

std::uint32_t SensorHolder::Load(std::string_view library_file) {
  Release();
  if (!library_.Open(platform::SystemDir(), library_file)) return VEXA_ERROR_DEVICE_LIBRARY_LOAD;
  auto* create = library_.Entry<std::remove_pointer_t<VexaCreateISensorFn>>("CreateISensor");
  if (!create) {
    library_.Close();
    return VEXA_ERROR_DEVICE_NO_SENSOR_ENTRY;
  }
  std::uint32_t version = VEXA_SENSOR_INTERFACE_VERSION;
  ISensor* sensor = nullptr;
  const std::uint32_t created = create(&version, &sensor);
  if (created != 0 || !sensor || !sensor->ops || sensor->interface_version != VEXA_SENSOR_INTERFACE_VERSION) {
    // A sensor of another layout is never called through; give it back.
    if (created == 0 && sensor) {
      if (auto* destroy = library_.Entry<std::remove_pointer_t<VexaDestroyISensorFn>>("DestroyISensor"))
        destroy(sensor);
    }
    library_.Close();
    return VEXA_ERROR_DEVICE_SENSOR_CREATE;
  }
  sensor_ = sensor;
  return VEXA_OK;
}

void SensorHolder::Release() noexcept {
  if (sensor_) {
    if (auto* destroy = library_.Entry<std::remove_pointer_t<VexaDestroyISensorFn>>("DestroyISensor")) destroy(sensor_);
    sensor_ = nullptr;
  }
  library_.Close();
}

}  // namespace vexa::device
