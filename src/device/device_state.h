// The state of the one reader a manager has open: its sensor and driver library, its
// id and information, and the capability flags that decide which operations it
// supports. CDeviceState keeps the public DeviceState record (whose address the
// manager hands out) filled in.
#pragma once

#include <cstdint>
#include <string_view>

#include "device/sensor_holder.h"
#include "vexa/device_manager_plugin.h"

namespace vexa::device {

constexpr std::uint32_t kIdentityBytes = 8;

class CDeviceState : public DeviceState {
 public:
  CDeviceState();
  ~CDeviceState() = default;
  CDeviceState(const CDeviceState&) = delete;
  CDeviceState& operator=(const CDeviceState&) = delete;

  // Sensor information, device id, sensor and library zero; the flags stay.
  void Clear();

  // Loads a driver library into the held pair, with the codes of SensorHolder::Load.
  std::uint32_t LoadSensor(std::string_view library_file);

  // Opens a reader: VEXA_ERROR_DEVICE_ALREADY_OPEN when one is held,
  // VEXA_ERROR_DEVICE_NO_DRIVER when no library is known for the kind (the table's
  // library first, else the given one), VEXA_ERROR_DEVICE_OPEN on every failure from
  // loading on (nothing stays loaded then).
  std::uint32_t Open(std::uint16_t id, std::string_view library_file);

  // ISensor::Close when a reader is open, then releases sensor and library; the flags
  // keep their values until the next SetCapabilities.
  void Close();

  // Releases sensor and library without ISensor::Close.
  void ReleaseSensor();

  void GetInfo(DeviceInfo0* info) const;
  // Stores the three levels and sends them to the sensor, then applies them (except on
  // the device id 7, whose reader applies them itself).
  void SetInfo(const DeviceInfo0* info);

  // Reads the reader's identity into buffer (zeroed first): VEXA_OK,
  // VEXA_ERROR_DEVICE_NOT_OPEN no sensor, VEXA_ERROR_DEVICE_IDENTITY_READ.
  std::uint32_t ReadIdentity(std::uint8_t* buffer, std::uint32_t size);

  // Decides the capability flags by the reader kind; VEXA_OK except for kind 7
  // (VEXA_ERROR_DEVICE_OPEN_CHECK, VEXA_ERROR_DEVICE_OPEN).
  std::uint32_t SetCapabilities(std::uint32_t auto_on);

  bool HasSensor() const { return sensor != nullptr; }
  bool IsDevice(std::uint16_t id) const { return device_id == id; }

 private:
  void SetCapabilitiesByDriverVersion();
  void ZeroSensorInfo();

  SensorHolder holder_;
};

// The identity check the capture flows make after a time-out, on any manager's state:
// VEXA_OK when the check is off or the bytes still read the same; VEXA_ERROR_DEVICE_LOST
// when they cannot be read or have changed.
std::uint32_t CheckIdentity(DeviceState* state);

// The roll capability of a manager's state (false for null).
bool SupportsRollCapture(const DeviceState* state);
}  // namespace vexa::device
