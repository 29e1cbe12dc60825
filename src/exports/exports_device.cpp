// Exports of the device family: enumeration, open and close, information, data and
// control pass-through, finger check.
#include "exports/export_frame.h"
#include "vexa/device.h"

using vexa::api::CBSPInstance;
using vexa::api::WithInstance;

extern "C" {

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_EnumerateDevice(VexaHandle handle, std::uint32_t* count, std::uint16_t** ids) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.EnumerateDevice(count, ids, nullptr); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_EnumerateDeviceEx(VexaHandle handle, std::uint32_t* count, std::uint16_t** ids,
                                                           DeviceRecord** records) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.EnumerateDevice(count, ids, records); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_OpenDevice(VexaHandle handle, std::uint16_t deviceId) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.OpenDevice(deviceId); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CloseDevice(VexaHandle handle, std::uint16_t deviceId) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.CloseDevice(deviceId); });
}

VEXA_EXPORT std::uint16_t VEXA_CALL VexaAPI_GetOpenedDeviceID(VexaHandle handle) {
  if (!handle) return VEXA_ERROR_INVALID_HANDLE;
  return vexa::api::ToInstance(handle)->opened_device_id();
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDeviceInfo(VexaHandle handle, std::uint16_t deviceId,
                                                       std::uint8_t structureType, DeviceInfo0* out) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.GetDeviceInfo(deviceId, structureType, out); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetDeviceInfo(VexaHandle handle, std::uint16_t deviceId,
                                                       std::uint8_t structureType, const DeviceInfo0* info) {
  return WithInstance(handle,
                      [&](CBSPInstance& instance) { return instance.SetDeviceInfo(deviceId, structureType, info); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDeviceDriverVersionInfo(VexaHandle handle, std::uint16_t deviceId,
                                                                    std::uint8_t structureType,
                                                                    DriverVersionInfo* out) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    return instance.GetDeviceDriverVersionInfo(deviceId, structureType, out);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_WriteDataToDevice(VexaHandle handle, std::uint32_t address,
                                                           std::uint32_t value) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.WriteDataToDevice(address, value); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ReadDataFromDevice(VexaHandle handle, std::uint32_t address,
                                                            std::uint8_t* value) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.ReadDataFromDevice(address, value); });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_DeviceIoControl(VexaHandle handle, std::uint32_t code, void* in,
                                                         std::uint32_t inSize, void* out, std::uint32_t outSize,
                                                         std::uint32_t* returned) {
  return WithInstance(handle, [&](CBSPInstance& instance) {
    return instance.DeviceIoControl(code, in, inSize, out, outSize, returned);
  });
}

VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckFinger(VexaHandle handle, std::uint32_t* present) {
  return WithInstance(handle, [&](CBSPInstance& instance) { return instance.CheckFinger(present); });
}

}  // extern "C"
