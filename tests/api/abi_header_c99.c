/*
 * Compiles the public headers as C99 (and, in the 32-bit syntax check, as C++ and with
 * 4-byte pointers). The layout checks live in the headers themselves; this file adds
 * checks that only a caller's view can make. It has no run-time content.
 */
#include <vexa/device_manager_plugin.h>
#include <vexa/pellix_engine_plugin.h>
#include <vexa/vexa.h>

VEXA_STATIC_ASSERT(sizeof(VexaHandle) == sizeof(void*), "the instance handle is pointer-sized");
VEXA_STATIC_ASSERT(sizeof(VexaChar16) == 2, "wide text is UTF-16");
VEXA_STATIC_ASSERT(sizeof(VexaResult) == 4, "result codes are 32-bit");
VEXA_STATIC_ASSERT(VEXA_ERROR_OPTIONAL_STAMP == 0xA030u, "codes are unsigned constants");
VEXA_STATIC_ASSERT(sizeof(FIRHandle) == sizeof(void*), "a FIR handle is pointer-sized");
VEXA_STATIC_ASSERT(sizeof(VexaWindowHandle) == sizeof(void*), "a window handle is pointer-sized");

/* Device ids: the kind in the low byte, the instance in the high byte. */
VEXA_STATIC_ASSERT(VEXA_DEVICE_ID(2, 3) == 0x0302u, "device id of instance 3 of kind 2");
VEXA_STATIC_ASSERT(VEXA_DEVICE_KIND(0xFF05u) == 5u && VEXA_DEVICE_INSTANCE(0xFF05u) == 0xFFu, "id parts");
VEXA_STATIC_ASSERT(VEXA_DEVICE_KIND(VEXA_DEVICE_AUTO) == 0xFFu && VEXA_DEVICE_INSTANCE(VEXA_DEVICE_AUTO) == 0u,
                   "the automatic id is kind 0xFF, instance 0");

/* The plug-in header's forward declarations name the same records. */
VEXA_STATIC_ASSERT(sizeof(struct SensorInfo) == 40 && sizeof(struct DeviceRecord) == 500,
                   "records shared with the device-manager plug-in header");

int main(void) { return 0; }
