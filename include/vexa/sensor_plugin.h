/*
 * Plug-in interface of a reader driver.
 *
 * Each reader kind has a driver library in the system folder (an ELF shared object
 * kept under the name the kind is known by, such as "Myrta.dll"). It exports:
 *
 *   uint32_t VEXA_CALL CreateISensor(uint32_t* reserved, ISensor** out);
 *   uint32_t VEXA_CALL DestroyISensor(ISensor* sensor);
 *
 * CreateISensor returns 0 and stores a sensor through out on success. The library
 * passes reserved pointing at VEXA_SENSOR_INTERFACE_VERSION; a driver may refuse other
 * versions. A sensor whose interface_version differs from the library's is handed
 * straight back to DestroyISensor and treated as a refusal to create one, so a driver
 * built for another table layout is never called through it. DestroyISensor releases
 * the sensor; its result is ignored.
 *
 * A sensor is a struct whose first member points to its table of operations, in slot
 * order; every operation receives the sensor itself first and returns a u32. Slots named
 * reserved are never called by the library and may be null.
 *
 * Frames: ISensor::Capture fills the caller's image (width x height bytes, row-major,
 * 0 black) with each frame and then calls the frame callback set by SetCallback with
 * the frame's FrameInfo, usually on the driver's own thread, until the callback returns
 * 2; Capture then returns 0. SetCallback with a null callback returns only when no call
 * of the previous callback is still running.
 */
#ifndef VEXA_SENSOR_PLUGIN_H
#define VEXA_SENSOR_PLUGIN_H

#include "vexa/base.h"

VEXA_EXTERN_C_BEGIN

#define VEXA_SENSOR_INTERFACE_VERSION 1u

struct SensorInfo;
struct RollCaptureImage;

/* What a driver reports for each frame. */
typedef struct FrameInfo {
  uint32_t width;
  uint32_t height;
  uint32_t quality; /* 0..100 */
  uint32_t status;  /* 0 an ordinary frame; 60 and 61 reader states */
} FrameInfo;
VEXA_STATIC_ASSERT(sizeof(FrameInfo) == 16, "FrameInfo is 16 bytes");

/* Frame callback kinds of ISensor::SetCallback. */
#define VEXA_FRAME_CALLBACK_CAPTURE 1u
#define VEXA_FRAME_CALLBACK_ROLL 2u

/* Results of a frame callback. */
#define VEXA_FRAME_CONTINUE 0u
#define VEXA_FRAME_STOP 2u
#define VEXA_FRAME_ROLL_FIRST 100u

typedef uint32_t(VEXA_CALL* FrameCallback)(void* context, FrameInfo* frame);

/* Control codes of ISensor::IoControl. */
#define VEXA_IOCTL_OPEN_CHECK 0x105u     /* kind 7: the reader accepts being opened */
#define VEXA_IOCTL_IDENTITY 0x202u       /* 8 identity bytes */
#define VEXA_IOCTL_FINGER_PRESENT 0x301u /* 4-byte finger presence answer */
#define VEXA_IOCTL_UNSUPPORTED 55u       /* result: the control code is unknown */

/* Data addresses of ISensor::WriteData. */
#define VEXA_SENSOR_ADDRESS_CAPTURE 0u /* 0 before a capture, 1 after, 2 before a trial frame */
#define VEXA_SENSOR_ADDRESS_ROLL 155u  /* 1 during a roll, 0 after */

typedef struct ISensor ISensor;

typedef uint32_t(VEXA_CALL* VexaSensorReservedFn)(ISensor* self);

typedef struct ISensorOps {
  VexaSensorReservedFn reserved0;
  /* slot 1: attaches the given instance (0..10); the second word is 0. */
  uint32_t(VEXA_CALL* Open)(ISensor* self, uint32_t instance, uint32_t reserved);
  /* slot 2: takes one frame into image (or only checks for a finger when null); 0 taken. */
  uint32_t(VEXA_CALL* CaptureFrame)(ISensor* self, uint8_t* image);
  VexaSensorReservedFn reserved3;
  /* slot 4: words 2, 3 width and height, 4 second level, 5 brightness, 9 third level. */
  uint32_t(VEXA_CALL* GetInfo)(ISensor* self, struct SensorInfo* info);
  VexaSensorReservedFn reserved5;
  /* slot 6 */
  uint32_t(VEXA_CALL* Refresh)(ISensor* self);
  VexaSensorReservedFn reserved7;
  /* slots 8 and 9: 0..100 */
  uint32_t(VEXA_CALL* SetBrightness)(ISensor* self, uint32_t value);
  uint32_t(VEXA_CALL* SetSecondLevel)(ISensor* self, uint32_t value);
  VexaSensorReservedFn reserved10;
  /* slot 11: the second word is 0. */
  uint32_t(VEXA_CALL* ApplySettings)(ISensor* self, uint32_t reserved);
  VexaSensorReservedFn reserved12;
  /* slot 13: 0..100 */
  uint32_t(VEXA_CALL* SetThirdLevel)(ISensor* self, uint32_t value);
  VexaSensorReservedFn reserved14;
  VexaSensorReservedFn reserved15;
  /* slot 16 */
  uint32_t(VEXA_CALL* WriteData)(ISensor* self, uint32_t address, uint32_t value);
  /* slot 17: the byte in the low 8 bits. */
  uint32_t(VEXA_CALL* ReadData)(ISensor* self, uint32_t address);
  VexaSensorReservedFn reserved18;
  /* slot 19: draws an image into a window; the second word is 0. */
  uint32_t(VEXA_CALL* DrawImage)(ISensor* self, uint8_t* image, uint32_t reserved, void* window);
  VexaSensorReservedFn reserved20;
  /* slot 21: frames to the capture callback until it returns 2; 0 success. */
  uint32_t(VEXA_CALL* Capture)(ISensor* self, uint8_t* image, uint32_t wait, void* window, uint32_t quality);
  VexaSensorReservedFn reserved22;
  /* slot 23: kind 1 capture, 2 roll; a null callback waits for a running one. */
  uint32_t(VEXA_CALL* SetCallback)(ISensor* self, uint32_t kind, FrameCallback callback, void* context);
  VexaSensorReservedFn reserved24;
  /* slot 25: detaches the instance. */
  uint32_t(VEXA_CALL* Close)(ISensor* self);
  /* slot 26: 0 success; 55 unsupported. */
  uint32_t(VEXA_CALL* IoControl)(ISensor* self, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                                 uint32_t* returned);
  /* slot 27 */
  uint32_t(VEXA_CALL* GetSensorType)(ISensor* self);
  VexaSensorReservedFn reserved28;
  /* slot 29: rolled frames to the roll callback; image (or null) receives the result. */
  uint32_t(VEXA_CALL* RollCapture)(ISensor* self, uint8_t* frame, uint32_t wait, void* window, uint32_t quality,
                                   uint8_t* image, struct RollCaptureImage* block);
} ISensorOps;
VEXA_STATIC_ASSERT(sizeof(ISensorOps) == 30 * sizeof(void*), "ISensor has 30 slots");

struct ISensor {
  const ISensorOps* ops;
  uint32_t interface_version; /* VEXA_SENSOR_INTERFACE_VERSION */
};

typedef uint32_t(VEXA_CALL* VexaCreateISensorFn)(uint32_t* reserved, ISensor** out);
typedef uint32_t(VEXA_CALL* VexaDestroyISensorFn)(ISensor* sensor);

VEXA_EXTERN_C_END

#endif /* VEXA_SENSOR_PLUGIN_H */
