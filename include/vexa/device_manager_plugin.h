/*
 * Plug-in interface of a replacement device manager.
 *
 * A driver-control library named "VDrvCtrlMan.dll" (an ELF shared object of that
 * name) in the library folder may replace the built-in device manager. It exports:
 *
 *   void VEXA_CALL CreateInstance(uint32_t interfaceVersion, IVexaDevice** out);
 *   void VEXA_CALL DestroyInstance(IVexaDevice* device);
 *
 * CreateInstance is called once per service-provider instance with
 * VEXA_DEVICE_MANAGER_INTERFACE_VERSION; it stores a manager or null through out. A
 * manager whose interface_version differs from the library's is handed straight back to
 * DestroyInstance and the built-in manager is used instead, so a plug-in built for
 * another layout is never trusted. DestroyInstance takes the manager back when the
 * instance is destroyed.
 *
 * A manager is a struct whose first member points to its table of operations, in slot
 * order; every operation receives the manager itself first.
 */
#ifndef VEXA_DEVICE_MANAGER_PLUGIN_H
#define VEXA_DEVICE_MANAGER_PLUGIN_H

#include "vexa/base.h"
#include "vexa/device.h"

VEXA_EXTERN_C_BEGIN

#define VEXA_DEVICE_MANAGER_INTERFACE_VERSION 1u

struct ISensor;

/*
 * The state of the one reader a manager has open. GetDeviceState hands out its
 * address; the capture flows read the capability flags, call the sensor directly and
 * compare the identity bytes after a capture time-out, so a replacement manager must
 * keep one of these filled in.
 */
typedef struct DeviceState {
  struct SensorInfo sensor_info; /* from ISensor::GetInfo at open; levels follow SetDeviceInfo */
  uint16_t device_id;            /* the id that really opened (never 0x00FF); 0 none */
  uint32_t roll_capture;         /* the reader supports roll capture */
  uint32_t finger_check;         /* CheckFinger is supported */
  uint32_t control_codes;        /* DeviceIoControl is supported */
  uint32_t finger_check_by_code; /* CheckFinger asks control code 0x301, not a trial frame */
  uint32_t identity_check;       /* identity was read at open; compare it after a capture time-out */
  uint8_t identity[8];           /* identity bytes read at open */
  struct ISensor* sensor;        /* null when no reader is open */
  void* library;                 /* the driver library's handle; null when none is loaded */
} DeviceState;

typedef struct IVexaDevice IVexaDevice;

typedef struct IVexaDeviceOps {
  /* slot 0: releases the manager (the built-in manager's destructor). */
  void(VEXA_CALL* Destroy)(IVexaDevice* self);
  /* slot 1: the open reader's sensor, or null. */
  struct ISensor*(VEXA_CALL* GetSensor)(IVexaDevice* self);
  /* slot 2: the manager's device state (never null). */
  struct DeviceState*(VEXA_CALL* GetDeviceState)(IVexaDevice* self);
  /* slot 3: lists attached readers; the arrays stay owned by the manager. */
  uint32_t(VEXA_CALL* EnumerateDevice)(IVexaDevice* self, uint32_t* count, uint16_t** ids,
                                       struct DeviceRecord** records);
  /* slot 4 */
  uint32_t(VEXA_CALL* OpenDevice)(IVexaDevice* self, uint16_t id, struct SensorInfo* out);
  /* slot 5 */
  uint32_t(VEXA_CALL* CloseDevice)(IVexaDevice* self, uint16_t id, struct SensorInfo* out);
  /* slot 6 */
  uint32_t(VEXA_CALL* GetDeviceInfo)(IVexaDevice* self, uint16_t id, uint8_t structureType, struct DeviceInfo0* info);
  /* slot 7 */
  uint32_t(VEXA_CALL* SetDeviceInfo)(IVexaDevice* self, uint16_t id, uint8_t structureType,
                                     const struct DeviceInfo0* info);
  /* slot 8 */
  uint32_t(VEXA_CALL* GetDeviceDriverVersionInfo)(IVexaDevice* self, uint16_t id, uint8_t structureType,
                                                  struct DriverVersionInfo* info);
  /* slot 9 */
  uint32_t(VEXA_CALL* WriteDataToDevice)(IVexaDevice* self, uint32_t address, uint32_t value);
  /* slot 10 */
  uint32_t(VEXA_CALL* ReadDataFromDevice)(IVexaDevice* self, uint32_t address, uint8_t* value);
  /* slot 11 */
  uint32_t(VEXA_CALL* DeviceIoControl)(IVexaDevice* self, uint32_t code, void* in, uint32_t inSize, void* out,
                                       uint32_t outSize, uint32_t* returned);
  /* slot 12 */
  uint32_t(VEXA_CALL* CheckFinger)(IVexaDevice* self, uint32_t* present);
} IVexaDeviceOps;

struct IVexaDevice {
  const IVexaDeviceOps* ops;
  uint32_t interface_version; /* VEXA_DEVICE_MANAGER_INTERFACE_VERSION */
};

typedef void(VEXA_CALL* VexaCreateInstanceFn)(uint32_t interfaceVersion, IVexaDevice** out);
typedef void(VEXA_CALL* VexaDestroyInstanceFn)(IVexaDevice* device);

VEXA_EXTERN_C_END

#endif /* VEXA_DEVICE_MANAGER_PLUGIN_H */
