#include "device/device_state.h"

#include <cstring>

#include "device/driver_versions.h"
#include "device/reader_kinds.h"
#include "vexa/result.h"

namespace vexa::device {

// DeviceState{} initialises the whole record, including the flags and identity that Clear leaves
// alone.
CDeviceState::CDeviceState() : DeviceState{} { Clear(); }

void CDeviceState::ZeroSensorInfo() { std::memset(&sensor_info, 0, sizeof sensor_info); }

void CDeviceState::Clear() {
  ZeroSensorInfo();
  device_id = kNoDevice;
  sensor = nullptr;
  library = nullptr;
}

std::uint32_t CDeviceState::LoadSensor(std::string_view library_file) {
  ReleaseSensor();
  const std::uint32_t loaded = holder_.Load(library_file);
  // The public fields repeat what the holder has, so they are refreshed even after a failed load
  // and must be nulled whenever the holder releases its pair.
  sensor = holder_.sensor();
  library = holder_.library_handle();
  return loaded;
}

std::uint32_t CDeviceState::Open(std::uint16_t id, std::string_view library_file) {
  if (HasSensor()) return VEXA_ERROR_DEVICE_ALREADY_OPEN;
  std::string_view file = GetDriverLibraryName(KindOf(id));
  if (file.empty()) file = library_file;
  if (file.empty()) return VEXA_ERROR_DEVICE_NO_DRIVER;
  if (LoadSensor(file) != VEXA_OK) {
    ReleaseSensor();
    ZeroSensorInfo();
    return VEXA_ERROR_DEVICE_OPEN;
  }
  if (CallSensor<&ISensorOps::Open>(sensor, VEXA_ERROR_DEVICE_OPEN, SensorInstanceFor(id), 0u) != 0 ||
      CallSensor<&ISensorOps::GetInfo>(sensor, VEXA_ERROR_DEVICE_OPEN, &sensor_info) != 0) {
    ReleaseSensor();
    ZeroSensorInfo();
    return VEXA_ERROR_DEVICE_OPEN;
  }
  device_id = id;
  return VEXA_OK;
}

void CDeviceState::Close() {
  if (device_id != kNoDevice) CallSensor<&ISensorOps::Close>(sensor, 0);
  holder_.Release();
  sensor = nullptr;
  library = nullptr;
  ZeroSensorInfo();
  device_id = kNoDevice;
}

void CDeviceState::ReleaseSensor() {
  holder_.Release();
  sensor = nullptr;
  library = nullptr;
}

void CDeviceState::GetInfo(DeviceInfo0* info) const {
  info->ImageWidth = sensor_info.ImageWidth;
  info->ImageHeight = sensor_info.ImageHeight;
  info->Brightness = sensor_info.Brightness;
  info->SecondLevel = sensor_info.SecondLevel;
  info->ThirdLevel = sensor_info.ThirdLevel;
}

// The results of the sensor calls are ignored, so the stored levels are the requested ones, not
// necessarily those in use.
void CDeviceState::SetInfo(const DeviceInfo0* info) {
  sensor_info.Brightness = info->Brightness;
  sensor_info.SecondLevel = info->SecondLevel;
  sensor_info.ThirdLevel = info->ThirdLevel;
  CallSensor<&ISensorOps::SetBrightness>(sensor, 0, info->Brightness);
  CallSensor<&ISensorOps::SetSecondLevel>(sensor, 0, info->SecondLevel);
  CallSensor<&ISensorOps::SetThirdLevel>(sensor, 0, info->ThirdLevel);
  // The kind-7 reader at instance 0 applies new levels by itself.
  if (device_id != 7) CallSensor<&ISensorOps::ApplySettings>(sensor, 0, 0u);
}

std::uint32_t CDeviceState::ReadIdentity(std::uint8_t* buffer, std::uint32_t size) {
  std::memset(buffer, 0, size);
  if (!HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  std::uint32_t returned = 0;
  if (CallSensor<&ISensorOps::IoControl>(sensor, VEXA_IOCTL_UNSUPPORTED, VEXA_IOCTL_IDENTITY,
                                         static_cast<void*>(nullptr), 0u, static_cast<void*>(buffer), size,
                                         &returned) != 0)
    return VEXA_ERROR_DEVICE_IDENTITY_READ;
  return VEXA_OK;
}

std::uint32_t CDeviceState::SetCapabilities(std::uint32_t auto_on) {
  roll_capture = finger_check = control_codes = finger_check_by_code = identity_check = 0;
  const std::uint8_t kind = KindOf(device_id);
  switch (kind) {
    case 2: SetCapabilitiesByDriverVersion(); return VEXA_OK;
    case 4: finger_check = control_codes = finger_check_by_code = 1; return VEXA_OK;
    case 5:
    case 6: finger_check = control_codes = 1; return VEXA_OK;
    case 7: {
      finger_check = control_codes = 1;
      const std::uint32_t type = CallSensor<&ISensorOps::GetSensorType>(sensor, 0);
      if (Kind7DriverSupportsRoll(SystemFileVersion(GetDriverLibraryName(7), false)) && Kind7SensorRolls(type))
        roll_capture = 1;
      // The driver gets an answer word of its own even when it writes to it.
      std::uint32_t returned = 0;
      const std::uint32_t check = CallSensor<&ISensorOps::IoControl>(sensor, VEXA_IOCTL_UNSUPPORTED,
                                                                     VEXA_IOCTL_OPEN_CHECK, static_cast<void*>(nullptr),
                                                                     0u, static_cast<void*>(nullptr), 0u, &returned);
      if (check == 0) return VEXA_OK;
      return check == 2 ? VEXA_ERROR_DEVICE_OPEN_CHECK : VEXA_ERROR_DEVICE_OPEN;
    }
    case 8:
    case 9:
      finger_check = control_codes = finger_check_by_code = 1;
      identity_check = ReadIdentity(identity, kIdentityBytes) == VEXA_OK ? 1 : 0;
      return VEXA_OK;
    default:
      if (IsRegisteredKind(kind)) {
        finger_check = control_codes = 1;
        finger_check_by_code = auto_on != 0 ? 1 : 0;
      }
      return VEXA_OK;
  }
}

void CDeviceState::SetCapabilitiesByDriverVersion() {
  const auto library_version = SystemFileVersion(GetDriverLibraryName(2), false);
  if (!library_version) return;
  const platform::FileVersion& l = *library_version;
  bool identity_candidate = false, code_candidate = false;
  if (l.major > 4) {
    finger_check = control_codes = 1;
    identity_candidate = code_candidate = true;
  } else if (l.major == 4) {
    if (l.minor > 3) {
      finger_check = control_codes = 1;
      identity_candidate = code_candidate = true;
    } else if (l.minor == 3) {
      finger_check = control_codes = 1;
      identity_candidate = true;
      code_candidate = l.build > 0 || l.revision >= 19;
    } else if (l.minor == 2) {
      finger_check = control_codes = 1;
    } else if (l.minor == 1 && (l.build > 0 || l.revision >= 1)) {
      finger_check = control_codes = 1;
    }
  }
  const platform::FileVersion kernel =
      SystemFileVersion(GetKernelDriverName(2), true).value_or(platform::FileVersion{});
  if (code_candidate && AtLeast(kernel, 2, 3, 0, 11) && CallSensor<&ISensorOps::GetSensorType>(sensor, 0) == 7)
    finger_check_by_code = 1;
  if (identity_candidate && AtLeast(kernel, 2, 3, 0, 1) && ReadIdentity(identity, kIdentityBytes) == VEXA_OK)
    identity_check = 1;
}

std::uint32_t CheckIdentity(DeviceState* state) {
  if (!state || !state->identity_check) return VEXA_OK;
  std::uint8_t now[kIdentityBytes] = {};
  std::uint32_t returned = 0;
  if (!state->sensor || CallSensor<&ISensorOps::IoControl>(state->sensor, VEXA_IOCTL_UNSUPPORTED, VEXA_IOCTL_IDENTITY,
                                                           static_cast<void*>(nullptr), 0u, static_cast<void*>(now),
                                                           kIdentityBytes, &returned) != 0)
    return VEXA_ERROR_DEVICE_LOST;
  return std::memcmp(now, state->identity, kIdentityBytes) == 0 ? VEXA_OK : VEXA_ERROR_DEVICE_LOST;
}

bool SupportsRollCapture(const DeviceState* state) { return state && state->roll_capture != 0; }

}  // namespace vexa::device
