#include "device/vexa_device.h"

#include <cstring>
#include <new>
#include <string>

#include "device/driver_versions.h"
#include "device/reader_kinds.h"
#include "device/registered_drivers.h"
#include "platform/ascii.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "vexa/result.h"

namespace vexa::device {

// Declared ahead because the constructor needs the table, which is defined after the methods it
// points to.
const IVexaDeviceOps& BuiltInDeviceOps();

namespace {

constexpr std::uint32_t kPresenceAnswerBytes = 4;

// Copies text into a fixed record field, always terminated, the rest left zero.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  platform::CopyTruncated(text, field, N);
}

DeviceRecord MakeRecord(std::uint16_t id, std::string_view model_code, std::string_view description,
                        std::string_view library, std::string_view kernel_driver, std::uint32_t auto_on,
                        const SensorInfo& probe) {
  DeviceRecord record;
  // Clears the whole record, padding included, so no stray stack bytes reach the caller who
  // receives the array.
  std::memset(&record, 0, sizeof record);
  record.Kind = KindOf(id);
  record.Instance = InstanceOf(id);
  CopyField(record.ModelCode, model_code);
  CopyField(record.Description, description);
  CopyField(record.DriverLibrary, library);
  CopyField(record.KernelDriver, kernel_driver);
  record.AutoOn = auto_on;
  record.Brightness = probe.Brightness;
  record.SecondLevel = probe.SecondLevel;
  record.ThirdLevel = probe.ThirdLevel;
  return record;
}

// Opens one instance in a probe holder (loading the library first when it holds no
// sensor) and reads its information: VEXA_OK attached; the codes of SensorHolder::Load
// from loading; VEXA_ERROR_DEVICE_OPEN otherwise. The sensor stays loaded for the next probe.
std::uint32_t ProbeDevice(std::uint16_t id, SensorHolder& holder, SensorInfo* info, std::string_view library) {
  if (!holder.sensor()) {
    std::string_view file = GetDriverLibraryName(KindOf(id));
    if (file.empty()) file = library;
    if (file.empty()) return VEXA_ERROR_DEVICE_OPEN;
    if (const std::uint32_t loaded = holder.Load(file); loaded != VEXA_OK) return loaded;
  }
  if (CallSensor<&ISensorOps::Open>(holder.sensor(), 1u, SensorInstanceFor(id), 0u) != 0) return VEXA_ERROR_DEVICE_OPEN;
  if (info && CallSensor<&ISensorOps::GetInfo>(holder.sensor(), 1u, info) != 0) return VEXA_ERROR_DEVICE_OPEN;
  return VEXA_OK;
}

// Probes instances 0 to 10 of one driver (the base id has instance 0) and lists those
// that attach, but never instance 10. make_record builds a record from a listed id, the
// probe's information and its sensor.
template <typename MakeRecordFn>
void ProbeInstances(std::uint16_t base_id, std::string_view library, CVexaDevice::ReaderList& list,
                    MakeRecordFn make_record) {
  SensorHolder holder;
  SensorInfo info{};
  std::uint32_t result = ProbeDevice(base_id, holder, &info, library);
  if (!holder.sensor()) return;
  for (std::uint32_t n = 1; n <= kMaxInstances; ++n) {
    const std::uint16_t previous = static_cast<std::uint16_t>(base_id + (n - 1) * 256);
    if (result == VEXA_OK) {
      list.ids.push_back(previous);
      list.records.push_back(make_record(previous, info, holder.sensor()));
      CallSensor<&ISensorOps::Close>(holder.sensor(), 0u);
    }
    info = SensorInfo{};
    result = ProbeDevice(static_cast<std::uint16_t>(base_id + n * 256), holder, &info, library);
  }
  // The last instance is probed only; detach it before the driver goes.
  if (result == VEXA_OK) CallSensor<&ISensorOps::Close>(holder.sensor(), 0u);
}

std::string_view Kind7Description(ISensor* sensor) {
  const bool rolls = Kind7DriverSupportsRoll(SystemFileVersion(GetDriverLibraryName(7), false)) &&
                     Kind7SensorRolls(CallSensor<&ISensorOps::GetSensorType>(sensor, 0u));
  return rolls ? kLumoraRollDescription : kLumoraFlatDescription;
}

void ProbeBuiltInKind(const ReaderKind& kind, CVexaDevice::ReaderList& list) {
  ProbeInstances(kind.kind, {}, list, [&](std::uint16_t id, const SensorInfo& info, ISensor* sensor) {
    const std::string_view description = kind.kind == 7 ? Kind7Description(sensor) : kind.description;
    return MakeRecord(id, kind.model_code, description, kind.driver_library, kind.kernel_driver, kind.auto_on, info);
  });
}

void ProbeRegisteredDrivers(CVexaDevice::ReaderList& list) {
  for (const RegisteredDriver& driver : ReadRegisteredDrivers()) {
    ProbeInstances(static_cast<std::uint16_t>(driver.id), driver.library, list,
                   [&](std::uint16_t id, const SensorInfo& info, ISensor*) {
                     return MakeRecord(id, driver.model_code, driver.description, driver.library, driver.kernel_driver,
                                       driver.auto_on, info);
                   });
  }
}

std::optional<std::filesystem::path> SettingsFile() {
  const auto folder = platform::CommonAppDataDir();
  if (!folder) return std::nullopt;
  return *folder / kDeviceSettingsFile;
}

}  // namespace

std::uint16_t ReadLastOpenedDeviceId() {
  const auto file = SettingsFile();
  if (!file) return kLastOpenedWithoutSettings;
  return static_cast<std::uint16_t>(platform::GetProfileInt(*file, kDeviceSection, kLastOpenedKey, 0));
}

// Readers appear grouped by kind in enumeration order, with instances ascending inside a group. A
// driver that fails to load adds nothing and does not stop the scan.
CVexaDevice::ReaderList CVexaDevice::FindReaders() {
  ReaderList list;
  for (const std::uint8_t kind : EnumerationOrder()) {
    // Only the entry 16 has no library name, so the dereference in the other branch always finds a
    // row.
    if (GetDriverLibraryName(kind).empty()) {
      ProbeRegisteredDrivers(list);
    } else {
      ProbeBuiltInKind(*FindReaderKind(kind), list);
    }
  }
  return list;
}

CVexaDevice::CVexaDevice() : IVexaDevice{&BuiltInDeviceOps(), VEXA_DEVICE_MANAGER_INTERFACE_VERSION} {}

CVexaDevice::~CVexaDevice() {
  std::lock_guard lock(mutex_);
  if (state_.device_id != kNoDevice) {
    state_.Close();  // detach the reader before its driver is released
  } else {
    state_.ReleaseSensor();
  }
}

std::uint32_t CVexaDevice::EnumerateDevice(std::uint32_t* count, std::uint16_t** ids, DeviceRecord** records) {
  if (!count && !ids && !records) return VEXA_ERROR_NULL_ARGUMENT;
  if (!count) return VEXA_ERROR_NULL_ARGUMENT;
  *count = 0;
  if (ids) *ids = nullptr;
  if (records) *records = nullptr;
  std::lock_guard lock(mutex_);
  try {
    ReaderList found = FindReaders();
    if (found.ids.empty()) return VEXA_OK;  // earlier arrays stay valid
    ids_ = std::move(found.ids);
    records_ = std::move(found.records);
  } catch (const std::bad_alloc&) {
    return VEXA_ERROR_ENUMERATION_MEMORY;
  }
  *count = static_cast<std::uint32_t>(ids_.size());
  if (ids) *ids = ids_.data();
  if (records) *records = records_.data();
  return VEXA_OK;
}

std::uint32_t CVexaDevice::OpenAutomatic(std::uint16_t last, std::uint16_t* opened, std::uint32_t* auto_on) {
  const std::uint8_t kind = KindOf(last);
  std::string library;
  if (IsRegisteredKind(kind)) {
    if (auto driver = FindRegisteredDriver(kind)) {
      library = std::move(driver->library);
      *auto_on = driver->auto_on;
    }
  }
  std::uint32_t result = state_.Open(last, library);
  if (result == VEXA_OK) {
    *opened = last;
    return VEXA_OK;
  }
  for (std::uint32_t i = 0; i <= kMaxInstances; ++i) {
    const std::uint16_t id = MakeDeviceId(kind, i);
    result = state_.Open(id, library);
    if (result == VEXA_OK) {
      *opened = id;
      return VEXA_OK;
    }
  }
  // Every attached reader in list order, from a list of our own: the arrays handed to
  // the caller by its last enumeration stay as they are.
  const ReaderList found = FindReaders();
  for (const DeviceRecord& record : found.records) {
    const std::uint16_t id = MakeDeviceId(record.Kind, record.Instance);
    result = state_.Open(id, record.DriverLibrary);
    if (result == VEXA_OK) {
      *opened = id;
      *auto_on = record.AutoOn;
      return VEXA_OK;
    }
  }
  return result;
}

std::uint32_t CVexaDevice::OpenDevice(std::uint16_t id, SensorInfo* out) {
  std::lock_guard lock(mutex_);
  std::uint32_t result = VEXA_ERROR_DEVICE_ALREADY_OPEN;
  std::uint16_t opened = kNoDevice;
  if (!state_.HasSensor()) {
    const std::uint16_t last = ReadLastOpenedDeviceId();
    std::uint32_t auto_on = 0;
    if (KindOf(id) == kAnyKind) {
      result = OpenAutomatic(last, &opened, &auto_on);
    } else {
      result = state_.Open(id, {});
      if (result == VEXA_OK) {
        opened = id;
      } else {
        for (std::uint32_t i = 0; i <= kMaxInstances && result != VEXA_OK; ++i) {
          const std::uint16_t other = MakeDeviceId(KindOf(id), i);
          result = state_.Open(other, {});
          if (result == VEXA_OK) opened = other;
        }
      }
    }
    if (result == VEXA_OK) {
      requested_id_ = id;
      if (opened != last) {
        if (const auto file = SettingsFile())
          platform::WriteProfileString(*file, kDeviceSection, kLastOpenedKey, std::to_string(opened));
      }
      versions_ = device::ReadDriverVersions(opened);
      if (const std::uint32_t refused = state_.SetCapabilities(auto_on); refused != VEXA_OK) {
        CloseDevice(opened, nullptr);
        result = refused;
      }
    }
  }
  if (out) std::memcpy(out, &state_.sensor_info, sizeof(SensorInfo));
  return result;
}

bool CVexaDevice::AcceptsId(std::uint16_t id) const {
  // Id 0 is ruled out first, since requested_id_ is also 0 while no request is recorded and would
  // match it.
  return id != kNoDevice && (state_.IsDevice(id) || id == requested_id_);
}

std::uint32_t CVexaDevice::CloseDevice(std::uint16_t id, SensorInfo* out) {
  std::lock_guard lock(mutex_);
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  if (id == kNoDevice) return VEXA_ERROR_DEVICE_NOT_OPENED_ID;
  if (KindOf(id) != kAnyKind && !AcceptsId(id)) return VEXA_ERROR_DEVICE_NOT_OPENED_ID;
  state_.Close();
  requested_id_ = kNoDevice;
  if (out) std::memset(out, 0, sizeof(SensorInfo));
  return VEXA_OK;
}

std::uint32_t CVexaDevice::InfoGates(std::uint16_t id, std::uint8_t structure_type, const void* record) const {
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  if (id == kNoDevice) return VEXA_ERROR_DEVICE_NOT_OPENED_ID;
  if (id != kAutoDeviceId && !AcceptsId(id)) return VEXA_ERROR_DEVICE_NOT_OPENED_ID;
  if (!record) return VEXA_ERROR_NULL_ARGUMENT;
  if (structure_type != 0) return VEXA_ERROR_UNSUPPORTED;
  std::uint32_t first_word = 0;
  std::memcpy(&first_word, record, sizeof first_word);
  if (first_word != 0) return VEXA_ERROR_STRUCTURE_TYPE;
  return VEXA_OK;
}

std::uint32_t CVexaDevice::GetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, DeviceInfo0* info) {
  std::lock_guard lock(mutex_);
  if (const std::uint32_t gate = InfoGates(id, structure_type, info); gate != VEXA_OK) return gate;
  state_.GetInfo(info);
  return VEXA_OK;
}

std::uint32_t CVexaDevice::SetDeviceInfo(std::uint16_t id, std::uint8_t structure_type, const DeviceInfo0* info) {
  std::lock_guard lock(mutex_);
  if (const std::uint32_t gate = InfoGates(id, structure_type, info); gate != VEXA_OK) return gate;
  if (info->Brightness > 100) return VEXA_ERROR_DEVICE_BRIGHTNESS;
  if (info->SecondLevel > 100) return VEXA_ERROR_DEVICE_SECOND_LEVEL;
  state_.SetInfo(info);
  return VEXA_OK;
}

std::uint32_t CVexaDevice::GetDeviceDriverVersionInfo(std::uint16_t id, std::uint8_t structure_type,
                                                      DriverVersionInfo* info) {
  std::lock_guard lock(mutex_);
  if (const std::uint32_t gate = InfoGates(id, structure_type, info); gate != VEXA_OK) return gate;
  info->StructureType = 0;
  info->LibraryMajor = versions_.library.major;
  info->LibraryMinor = versions_.library.minor;
  info->LibraryBuild = versions_.library.build;
  info->LibraryRevision = versions_.library.revision;
  info->KernelDriverMajor = versions_.kernel.major;
  info->KernelDriverMinor = versions_.kernel.minor;
  info->KernelDriverBuild = versions_.kernel.build;
  info->KernelDriverRevision = versions_.kernel.revision;
  return VEXA_OK;
}

std::uint32_t CVexaDevice::WriteDataToDevice(std::uint32_t address, std::uint32_t value) {
  std::lock_guard lock(mutex_);
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  CallSensor<&ISensorOps::WriteData>(state_.sensor, 0u, address, value);
  return VEXA_OK;
}

std::uint32_t CVexaDevice::ReadDataFromDevice(std::uint32_t address, std::uint8_t* value) {
  std::lock_guard lock(mutex_);
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  if (!value) return VEXA_ERROR_NULL_ARGUMENT;
  *value = static_cast<std::uint8_t>(CallSensor<&ISensorOps::ReadData>(state_.sensor, 0u, address) & 0xFF);
  return VEXA_OK;
}

std::uint32_t CVexaDevice::DeviceIoControl(std::uint32_t code, void* in, std::uint32_t in_size, void* out,
                                           std::uint32_t out_size, std::uint32_t* returned) {
  std::lock_guard lock(mutex_);
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  if (!state_.control_codes) return VEXA_ERROR_DEVICE_NOT_SUPPORTED;
  if ((!in && in_size != 0) || (!out && out_size != 0)) return VEXA_ERROR_NULL_ARGUMENT;
  const std::uint32_t result = CallSensor<&ISensorOps::IoControl>(state_.sensor, VEXA_IOCTL_UNSUPPORTED, code, in,
                                                                  in_size, out, out_size, returned);
  if (result == 0) return VEXA_OK;
  return result == VEXA_IOCTL_UNSUPPORTED ? VEXA_ERROR_DEVICE_OPEN : VEXA_ERROR_FAILED;
}

std::uint32_t CVexaDevice::CheckFinger(std::uint32_t* present) {
  if (!present) return VEXA_ERROR_NULL_ARGUMENT;
  *present = 0;
  std::lock_guard lock(mutex_);
  if (!state_.HasSensor()) return VEXA_ERROR_DEVICE_NOT_OPEN;
  if (!state_.finger_check) return VEXA_ERROR_DEVICE_NOT_SUPPORTED;
  if (state_.finger_check_by_code) {
    std::uint8_t answer[kPresenceAnswerBytes] = {};
    std::uint32_t returned = 0;
    const std::uint32_t result =
        DeviceIoControl(VEXA_IOCTL_FINGER_PRESENT, nullptr, 0, answer, kPresenceAnswerBytes, &returned);
    if (result != VEXA_OK) return result;
    const std::uint8_t kind = KindOf(state_.device_id);
    const std::uint8_t finger = (kind == 2 || kind == 8 || kind == 9) ? 0xFF : 1;
    *present = answer[0] == finger ? 1 : 0;
    return VEXA_OK;
  }
  CallSensor<&ISensorOps::WriteData>(state_.sensor, 0u, VEXA_SENSOR_ADDRESS_CAPTURE, 2u);
  const std::uint32_t frame =
      CallSensor<&ISensorOps::CaptureFrame>(state_.sensor, 1u, static_cast<std::uint8_t*>(nullptr));
  CallSensor<&ISensorOps::WriteData>(state_.sensor, 0u, VEXA_SENSOR_ADDRESS_CAPTURE, 1u);
  *present = frame == 0 ? 1 : 0;
  return VEXA_OK;
}

// ---- the operation table ----

namespace {

CVexaDevice* M(IVexaDevice* self) { return CVexaDevice::From(self); }

// Deletes through the concrete class, so ~CVexaDevice runs and closes a reader that is still open.
void VEXA_CALL OpDestroy(IVexaDevice* self) { delete M(self); }
ISensor* VEXA_CALL OpGetSensor(IVexaDevice* self) { return M(self)->GetSensor(); }
DeviceState* VEXA_CALL OpGetDeviceState(IVexaDevice* self) { return M(self)->GetDeviceState(); }
std::uint32_t VEXA_CALL OpEnumerateDevice(IVexaDevice* self, std::uint32_t* count, std::uint16_t** ids,
                                          DeviceRecord** records) {
  return M(self)->EnumerateDevice(count, ids, records);
}
std::uint32_t VEXA_CALL OpOpenDevice(IVexaDevice* self, std::uint16_t id, SensorInfo* out) {
  return M(self)->OpenDevice(id, out);
}
std::uint32_t VEXA_CALL OpCloseDevice(IVexaDevice* self, std::uint16_t id, SensorInfo* out) {
  return M(self)->CloseDevice(id, out);
}
std::uint32_t VEXA_CALL OpGetDeviceInfo(IVexaDevice* self, std::uint16_t id, std::uint8_t type, DeviceInfo0* info) {
  return M(self)->GetDeviceInfo(id, type, info);
}
std::uint32_t VEXA_CALL OpSetDeviceInfo(IVexaDevice* self, std::uint16_t id, std::uint8_t type,
                                        const DeviceInfo0* info) {
  return M(self)->SetDeviceInfo(id, type, info);
}
std::uint32_t VEXA_CALL OpGetDeviceDriverVersionInfo(IVexaDevice* self, std::uint16_t id, std::uint8_t type,
                                                     DriverVersionInfo* info) {
  return M(self)->GetDeviceDriverVersionInfo(id, type, info);
}
std::uint32_t VEXA_CALL OpWriteDataToDevice(IVexaDevice* self, std::uint32_t address, std::uint32_t value) {
  return M(self)->WriteDataToDevice(address, value);
}
std::uint32_t VEXA_CALL OpReadDataFromDevice(IVexaDevice* self, std::uint32_t address, std::uint8_t* value) {
  return M(self)->ReadDataFromDevice(address, value);
}
std::uint32_t VEXA_CALL OpDeviceIoControl(IVexaDevice* self, std::uint32_t code, void* in, std::uint32_t in_size,
                                          void* out, std::uint32_t out_size, std::uint32_t* returned) {
  return M(self)->DeviceIoControl(code, in, in_size, out, out_size, returned);
}
std::uint32_t VEXA_CALL OpCheckFinger(IVexaDevice* self, std::uint32_t* present) {
  return M(self)->CheckFinger(present);
}

constexpr IVexaDeviceOps kOps = {
    OpDestroy,           OpGetSensor,          OpGetDeviceState,
    OpEnumerateDevice,   OpOpenDevice,         OpCloseDevice,
    OpGetDeviceInfo,     OpSetDeviceInfo,      OpGetDeviceDriverVersionInfo,
    OpWriteDataToDevice, OpReadDataFromDevice, OpDeviceIoControl,
    OpCheckFinger,
};

}  // namespace

const IVexaDeviceOps& BuiltInDeviceOps() { return kOps; }

// Gives null instead of throwing when memory for the object cannot be allocated, so callers must
// check the result.
IVexaDevice* CreateBuiltInDeviceManager() { return new (std::nothrow) CVexaDevice; }

}  // namespace vexa::device
