#include "device/vexa_device.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace vexa::device {
namespace {

constexpr std::uint32_t kMissingOutput = 2;
constexpr std::uint32_t kNoDriverLibrary = 0x102;
constexpr std::uint32_t kNoReaderOpen = 0x105;
constexpr std::size_t kSensorInfoBytes = 40;

struct CVexaDevice : IVexaDevice {
  unsigned char sensor_info[kSensorInfoBytes] = {};
};

CVexaDevice* Self(IVexaDevice* self) { return static_cast<CVexaDevice*>(self); }

void VEXA_CALL Destroy(IVexaDevice* self) { delete Self(self); }
ISensor* VEXA_CALL GetSensor(IVexaDevice*) { return nullptr; }
DeviceState* VEXA_CALL GetDeviceState(IVexaDevice*) { return nullptr; }

std::uint32_t VEXA_CALL EnumerateDevice(IVexaDevice*, std::uint32_t* count, std::uint16_t** ids,
                                        DeviceRecord** records) {
  if (!count && !ids && !records) return kMissingOutput;
  if (!count) return kMissingOutput;
  *count = 0;
  if (ids) *ids = nullptr;
  if (records) *records = nullptr;
  return 0;
}

std::uint32_t VEXA_CALL OpenDevice(IVexaDevice* self, std::uint16_t, SensorInfo* out) {
  if (out) std::memcpy(out, Self(self)->sensor_info, kSensorInfoBytes);
  return kNoDriverLibrary;
}

std::uint32_t VEXA_CALL CloseDevice(IVexaDevice*, std::uint16_t, SensorInfo*) { return kNoReaderOpen; }
std::uint32_t VEXA_CALL GetDeviceInfo(IVexaDevice*, std::uint16_t, std::uint8_t, DeviceInfo0*) {
  return kNoReaderOpen;
}
std::uint32_t VEXA_CALL SetDeviceInfo(IVexaDevice*, std::uint16_t, std::uint8_t, const DeviceInfo0*) {
  return kNoReaderOpen;
}
std::uint32_t VEXA_CALL GetDeviceDriverVersionInfo(IVexaDevice*, std::uint16_t, std::uint8_t, DriverVersionInfo*) {
  return kNoReaderOpen;
}
std::uint32_t VEXA_CALL WriteDataToDevice(IVexaDevice*, std::uint32_t, std::uint32_t) { return kNoReaderOpen; }
std::uint32_t VEXA_CALL ReadDataFromDevice(IVexaDevice*, std::uint32_t, std::uint8_t*) { return kNoReaderOpen; }
std::uint32_t VEXA_CALL DeviceIoControl(IVexaDevice*, std::uint32_t, void*, std::uint32_t, void*, std::uint32_t,
                                        std::uint32_t*) {
  return kNoReaderOpen;
}
std::uint32_t VEXA_CALL CheckFinger(IVexaDevice*, std::uint32_t* present) {
  if (present) *present = 0;
  return kNoReaderOpen;
}

constexpr IVexaDeviceOps kOps = {
    Destroy,       GetSensor,         GetDeviceState,          EnumerateDevice,
    OpenDevice,    CloseDevice,       GetDeviceInfo,           SetDeviceInfo,
    GetDeviceDriverVersionInfo,       WriteDataToDevice,       ReadDataFromDevice,
    DeviceIoControl, CheckFinger,
};

}  // namespace

IVexaDevice* CreateBuiltInDeviceManager() {
  auto* device = new (std::nothrow) CVexaDevice;
  if (!device) return nullptr;
  device->ops = &kOps;
  device->interface_version = VEXA_DEVICE_MANAGER_INTERFACE_VERSION;
  return device;
}

}  // namespace vexa::device
