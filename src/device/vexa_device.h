// The built-in device manager, used whenever no driver-control library gives one.
//
// It lists attached readers of every built-in kind and of every registered driver,
// opens one reader at a time (by id, or automatically with id 0x00FF, remembering the
// last opened id in "VexaBSP.ini"), and passes device information, data, control codes
// and finger checks through to the open reader's sensor.
//
// Choices beyond the bare contract:
// - The arrays an enumeration hands out stay valid until the caller's next enumeration
//   that finds readers (or the manager's end); the enumeration an automatic open makes
//   for itself never replaces them.
// - When an explicit open succeeds through another instance of the kind (0x0302 asked,
//   0x0002 attached), the id asked for is accepted, besides the real one, by close and
//   the information calls; DeviceState::device_id holds the real id.
// - CheckFinger with a null output gives 2.
// - A reader still open when the manager ends, or an instance opened by the last probe
//   of an enumeration, is closed before its driver is released.
// - Operations are serialised by a lock of the manager's own; frame callbacks never
//   reach the manager.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "device/device_state.h"
#include "device/driver_versions.h"
#include "device/sensor_holder.h"
#include "vexa/device_manager_plugin.h"

namespace vexa::device {

// The settings file and key of the last opened reader.
inline constexpr const char* kDeviceSettingsFile = "VexaBSP.ini";
inline constexpr const char* kDeviceSection = "Device";
inline constexpr const char* kLastOpenedKey = "LastOpenedDeviceID";
// The last opened id assumed when the settings folder cannot be found.
constexpr std::uint16_t kLastOpenedWithoutSettings = 8;

class CVexaDevice : public IVexaDevice {
 public:
  CVexaDevice();
  ~CVexaDevice();
  CVexaDevice(const CVexaDevice&) = delete;
  CVexaDevice& operator=(const CVexaDevice&) = delete;

  static CVexaDevice* From(IVexaDevice* device) { return static_cast<CVexaDevice*>(device); }

  ISensor* GetSensor() { return state_.sensor; }
  CDeviceState* GetDeviceState() { return &state_; }
  std::uint32_t EnumerateDevice(std::uint32_t* count, std::uint16_t** ids, DeviceRecord** records);
  std::uint32_t OpenDevice(std::uint16_t id, SensorInfo* out);
  std::uint32_t CloseDevice(std::uint16_t id, SensorInfo* out);
  std::uint32_t GetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, DeviceInfo0* info);
  std::uint32_t SetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, const DeviceInfo0* info);
  std::uint32_t GetDeviceDriverVersionInfo(std::uint16_t id, std::uint8_t structure_type, DriverVersionInfo* info);
  std::uint32_t WriteDataToDevice(std::uint32_t address, std::uint32_t value);
  std::uint32_t ReadDataFromDevice(std::uint32_t address, std::uint8_t* value);
  std::uint32_t DeviceIoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out, std::uint32_t out_size,
                                std::uint32_t* returned);
  std::uint32_t CheckFinger(std::uint32_t* present);

  // The reader list an enumeration finds (ids and records side by side).
  struct ReaderList {
    std::vector<std::uint16_t> ids;
    std::vector<DeviceRecord> records;
  };
  static ReaderList FindReaders();

 private:
  bool AcceptsId(std::uint16_t id) const;
  std::uint32_t InfoGates(std::uint16_t id, std::uint8_t structure_type, const void* record) const;
  std::uint32_t OpenAutomatic(std::uint16_t last, std::uint16_t* opened, std::uint32_t* auto_on);

  std::recursive_mutex mutex_;
  CDeviceState state_;
  std::vector<std::uint16_t> ids_;  // handed out by the last enumeration that found readers
  std::vector<DeviceRecord> records_;
  DriverVersions versions_;         // of the open reader's driver files, read when it opened
  std::uint16_t requested_id_ = 0;  // the id the caller asked for in the open that succeeded
};

// Creates the built-in manager; released through its Destroy slot.
IVexaDevice* CreateBuiltInDeviceManager();

// The last opened id from the settings file: 0 when none, 8 when the settings folder
// cannot be found.
std::uint16_t ReadLastOpenedDeviceId();

}  // namespace vexa::device
