// The instance's device operations: each forwards to the device manager and sets the
// manager's code as the thread's last error.
#include "instance/instance.h"

#include "platform/last_error.h"
#include "vexa/result.h"

namespace vexa::api {

using platform::SetLastErrorAndReturn;

namespace {

// Calls a manager slot; 4 when the instance has no manager (memory ran out at start).
template <auto Slot, typename... Args>
std::uint32_t CallManager(IVexaDevice* manager, Args... args) {
  if (!manager || !manager->ops || !(manager->ops->*Slot)) return VEXA_ERROR_FAILED;
  return (manager->ops->*Slot)(manager, args...);
}

}  // namespace

std::uint32_t CBSPInstance::EnumerateDevice(std::uint32_t* count, std::uint16_t** ids, DeviceRecord** records) {
  return SetLastErrorAndReturn(CallManager<&IVexaDeviceOps::EnumerateDevice>(device(), count, ids, records));
}

std::uint32_t CBSPInstance::GetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, DeviceInfo0* info) {
  return SetLastErrorAndReturn(CallManager<&IVexaDeviceOps::GetDeviceInfo>(device(), id, structure_type, info));
}

std::uint32_t CBSPInstance::SetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, const DeviceInfo0* info) {
  const std::uint32_t code = CallManager<&IVexaDeviceOps::SetDeviceInfo>(device(), id, structure_type, info);
  if (code == VEXA_OK) {
    // Keep the copy the capture flows read in step with the reader.
    sensor_info_.SecondLevel = info->SecondLevel;
    sensor_info_.Brightness = info->Brightness;
    sensor_info_.ThirdLevel = info->ThirdLevel;
  }
  return SetLastErrorAndReturn(code);
}

void CBSPInstance::TakeSensorLevels(const SensorInfo& info) {
  sensor_info_.SecondLevel = info.SecondLevel;
  sensor_info_.Brightness = info.Brightness;
  sensor_info_.ThirdLevel = info.ThirdLevel;
}

std::uint32_t CBSPInstance::GetDeviceDriverVersionInfo(std::uint16_t id, std::uint8_t structure_type,
                                                       DriverVersionInfo* info) {
  return SetLastErrorAndReturn(
      CallManager<&IVexaDeviceOps::GetDeviceDriverVersionInfo>(device(), id, structure_type, info));
}

std::uint32_t CBSPInstance::WriteDataToDevice(std::uint32_t address, std::uint32_t value) {
  CallManager<&IVexaDeviceOps::WriteDataToDevice>(device(), address, value);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CBSPInstance::ReadDataFromDevice(std::uint32_t address, std::uint8_t* value) {
  CallManager<&IVexaDeviceOps::ReadDataFromDevice>(device(), address, value);
  return SetLastErrorAndReturn(VEXA_OK);
}

std::uint32_t CBSPInstance::DeviceIoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out,
                                            std::uint32_t out_size, std::uint32_t* returned) {
  return SetLastErrorAndReturn(
      CallManager<&IVexaDeviceOps::DeviceIoControl>(device(), code, in, in_size, out, out_size, returned));
}

std::uint32_t CBSPInstance::CheckFinger(std::uint32_t* present) {
  return SetLastErrorAndReturn(CallManager<&IVexaDeviceOps::CheckFinger>(device(), present));
}

}  // namespace vexa::api
