/*
 * Fingerprint readers: enumeration, open and close, information and data access.
 *
 * A reader is named by a device id: the reader kind in the low byte and the instance
 * number (0..10) among attached readers of that kind in the high byte. One reader is open
 * per instance at a time.
 */
#ifndef VEXA_DEVICE_H
#define VEXA_DEVICE_H

#include "vexa/base.h"
#include "vexa/instance.h"
#include "vexa/result.h"

VEXA_EXTERN_C_BEGIN

#define VEXA_DEVICE_NONE 0x0000u /* no reader */
#define VEXA_DEVICE_AUTO 0x00FFu /* any reader: the last opened one first */

#define VEXA_DEVICE_KIND(id) ((uint8_t)((id)&0xFFu))
#define VEXA_DEVICE_INSTANCE(id) ((uint8_t)(((id) >> 8) & 0xFFu))
#define VEXA_DEVICE_ID(kind, instance) ((uint16_t)((((instance)&0xFFu) << 8) | ((kind)&0xFFu)))

/* Structure type of the device-information calls. */
#define VEXA_DEVICE_INFO_0 0u

/* Information of an open reader, as its driver reports it. */
typedef struct SensorInfo {
  uint32_t Reserved0;
  uint32_t Reserved1;
  uint32_t ImageWidth;
  uint32_t ImageHeight;
  uint32_t SecondLevel;
  uint32_t Brightness;
  uint32_t Reserved6;
  uint32_t Reserved7;
  uint32_t Reserved8;
  uint32_t ThirdLevel;
} SensorInfo;

/* Device information, structure type 0. */
typedef struct DeviceInfo0 {
  uint32_t StructureType; /* VEXA_DEVICE_INFO_0 */
  uint32_t ImageWidth;
  uint32_t ImageHeight;
  uint32_t Brightness;  /* 0..100 */
  uint32_t SecondLevel; /* 0..100 */
  uint32_t ThirdLevel;
} DeviceInfo0;

/* File versions of a reader's driver library and of its kernel driver file. */
typedef struct DriverVersionInfo {
  uint32_t StructureType; /* 0 on input; written back as 0 */
  uint16_t LibraryMajor;
  uint16_t LibraryMinor;
  uint16_t LibraryBuild;
  uint16_t LibraryRevision;
  uint16_t KernelDriverMajor;
  uint16_t KernelDriverMinor;
  uint16_t KernelDriverBuild;
  uint16_t KernelDriverRevision;
} DriverVersionInfo;

/* One attached reader, as VexaAPI_EnumerateDeviceEx lists it. Text fields are
 * NUL-terminated and zero behind the terminator. */
typedef struct DeviceRecord {
  uint16_t Kind;
  uint16_t Instance;
  char ModelCode[64];
  char Description[256];
  char DriverLibrary[64];
  char KernelDriver[64]; /* empty when the reader has none */
  uint32_t AutoOn;
  uint32_t Brightness;
  uint32_t SecondLevel;
  uint32_t ThirdLevel;
  uint8_t Reserved[32]; /* 0 */
} DeviceRecord;

VEXA_CHECK_SIZE(SensorInfo, 40, 40);
VEXA_CHECK_OFFSET(SensorInfo, ImageWidth, 8, 8);
VEXA_CHECK_OFFSET(SensorInfo, ImageHeight, 12, 12);
VEXA_CHECK_OFFSET(SensorInfo, SecondLevel, 16, 16);
VEXA_CHECK_OFFSET(SensorInfo, Brightness, 20, 20);
VEXA_CHECK_OFFSET(SensorInfo, ThirdLevel, 36, 36);
VEXA_CHECK_SIZE(DeviceInfo0, 24, 24);
VEXA_CHECK_OFFSET(DeviceInfo0, Brightness, 12, 12);
VEXA_CHECK_OFFSET(DeviceInfo0, ThirdLevel, 20, 20);
VEXA_CHECK_SIZE(DriverVersionInfo, 20, 20);
VEXA_CHECK_OFFSET(DriverVersionInfo, LibraryMajor, 4, 4);
VEXA_CHECK_OFFSET(DriverVersionInfo, KernelDriverMajor, 12, 12);
VEXA_CHECK_OFFSET(DriverVersionInfo, KernelDriverRevision, 18, 18);
VEXA_CHECK_SIZE(DeviceRecord, 500, 500);
VEXA_CHECK_OFFSET(DeviceRecord, Instance, 2, 2);
VEXA_CHECK_OFFSET(DeviceRecord, ModelCode, 4, 4);
VEXA_CHECK_OFFSET(DeviceRecord, Description, 68, 68);
VEXA_CHECK_OFFSET(DeviceRecord, DriverLibrary, 324, 324);
VEXA_CHECK_OFFSET(DeviceRecord, KernelDriver, 388, 388);
VEXA_CHECK_OFFSET(DeviceRecord, AutoOn, 452, 452);
VEXA_CHECK_OFFSET(DeviceRecord, Brightness, 456, 456);
VEXA_CHECK_OFFSET(DeviceRecord, SecondLevel, 460, 460);
VEXA_CHECK_OFFSET(DeviceRecord, ThirdLevel, 464, 464);
VEXA_CHECK_OFFSET(DeviceRecord, Reserved, 468, 468);

/* Lists the attached readers: *count ids in *ids. The array stays owned by the library
 * and is valid until the caller's next VexaAPI_EnumerateDevice or
 * VexaAPI_EnumerateDeviceEx on the instance. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_EnumerateDevice(VexaHandle handle, uint32_t* count, uint16_t** ids);

/* VexaAPI_EnumerateDevice with one DeviceRecord per listed reader in *records (owned by
 * the library like the ids). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_EnumerateDeviceEx(VexaHandle handle, uint32_t* count, uint16_t** ids,
                                                           DeviceRecord** records);

/* Opens the reader with the given id, or any reader for VEXA_DEVICE_AUTO. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_OpenDevice(VexaHandle handle, uint16_t deviceId);

/* Closes the open reader. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CloseDevice(VexaHandle handle, uint16_t deviceId);

/* Returns the id the open reader was opened with (VEXA_DEVICE_NONE when none is open),
 * not a result code; 1 for a null handle. Sets no last error. */
VEXA_EXPORT uint16_t VEXA_CALL VexaAPI_GetOpenedDeviceID(VexaHandle handle);

/* Reads the open reader's information into out (a DeviceInfo0 for structure type 0). */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDeviceInfo(VexaHandle handle, uint16_t deviceId, uint8_t structureType,
                                                       DeviceInfo0* out);

/* Sets the open reader's brightness and levels from info. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_SetDeviceInfo(VexaHandle handle, uint16_t deviceId, uint8_t structureType,
                                                       const DeviceInfo0* info);

/* Reads the file versions of the open reader's driver files. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_GetDeviceDriverVersionInfo(VexaHandle handle, uint16_t deviceId,
                                                                    uint8_t structureType, DriverVersionInfo* out);

/* Writes a value to an address of the open reader. Always returns 0 and sets the last
 * error 0, whatever the reader answered. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_WriteDataToDevice(VexaHandle handle, uint32_t address, uint32_t value);

/* Reads a byte from an address of the open reader into *value. Always returns 0 and sets
 * the last error 0, whatever the reader answered. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_ReadDataFromDevice(VexaHandle handle, uint32_t address, uint8_t* value);

/* Passes a control request to the open reader's driver. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_DeviceIoControl(VexaHandle handle, uint32_t code, void* in, uint32_t inSize,
                                                         void* out, uint32_t outSize, uint32_t* returned);

/* Sets *present to 1 when a finger lies on the open reader, else 0. */
VEXA_EXPORT VexaResult VEXA_CALL VexaAPI_CheckFinger(VexaHandle handle, uint32_t* present);

VEXA_EXTERN_C_END

#endif /* VEXA_DEVICE_H */
