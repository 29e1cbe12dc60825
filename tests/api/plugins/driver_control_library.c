/*
 * Stand-in driver-control libraries for the instance tests, built in several modes:
 *   DCL_MODE 0: no "CreateInstance" entry at all
 *   DCL_MODE 1: "CreateInstance" gives no manager
 *   DCL_MODE 2: hands out a recording manager
 *   DCL_MODE 3: hands out a manager built for another interface version
 * The recording entries let a test that keeps the library loaded see what happened.
 */
#include <string.h>

#include "vexa/device_manager_plugin.h"

/* Makes the symbol visible to dlsym even when the library is built with hidden symbols by default. */
#define PLUGIN_EXPORT __attribute__((visibility("default")))

#if DCL_MODE != 0

/* The counters live in the loaded library: they start at zero when it is loaded and are lost once
   it is unloaded, so a test that reads them afterwards needs a handle of its own. */
static int g_created;
static int g_destroyed;
static int g_destroyed_right_device;
static unsigned g_open_calls;
static unsigned g_last_open_id;

typedef struct RecordingManager {
  IVexaDevice base;
} RecordingManager;

static RecordingManager g_manager;

static void VEXA_CALL Destroy(IVexaDevice* self) { (void)self; }
static struct ISensor* VEXA_CALL GetSensor(IVexaDevice* self) {
  (void)self;
  return NULL;
}
static struct DeviceState* VEXA_CALL GetDeviceState(IVexaDevice* self) {
  (void)self;
  return NULL;
}
static uint32_t VEXA_CALL EnumerateDevice(IVexaDevice* self, uint32_t* count, uint16_t** ids,
                                          struct DeviceRecord** records) {
  (void)self;
  (void)ids;
  (void)records;
  if (count) *count = 0;
  return 0;
}
static uint32_t VEXA_CALL OpenDevice(IVexaDevice* self, uint16_t id, struct SensorInfo* out) {
  uint32_t info[10] = {0, 0, 260, 300, 0, 50, 0, 0, 0, 0};
  (void)self;
  ++g_open_calls;
  g_last_open_id = id;
  if (out) memcpy(out, info, sizeof info);
  return id == 0x0002 || id == 0x00FF ? 0 : 0x101;
}
static uint32_t VEXA_CALL CloseDevice(IVexaDevice* self, uint16_t id, struct SensorInfo* out) {
  (void)self;
  (void)id;
  if (out) memset(out, 0, 40);
  return 0;
}
static uint32_t VEXA_CALL GetDeviceInfo(IVexaDevice* s, uint16_t id, uint8_t t, struct DeviceInfo0* i) {
  (void)s;
  (void)id;
  (void)t;
  (void)i;
  return 0x105;
}
static uint32_t VEXA_CALL SetDeviceInfo(IVexaDevice* s, uint16_t id, uint8_t t, const struct DeviceInfo0* i) {
  (void)s;
  (void)id;
  (void)t;
  (void)i;
  return 0x105;
}
static uint32_t VEXA_CALL GetVersionInfo(IVexaDevice* s, uint16_t id, uint8_t t, struct DriverVersionInfo* i) {
  (void)s;
  (void)id;
  (void)t;
  (void)i;
  return 0x105;
}
static uint32_t VEXA_CALL WriteData(IVexaDevice* s, uint32_t a, uint32_t v) {
  (void)s;
  (void)a;
  (void)v;
  return 0x105;
}
static uint32_t VEXA_CALL ReadData(IVexaDevice* s, uint32_t a, uint8_t* v) {
  (void)s;
  (void)a;
  (void)v;
  return 0x105;
}
static uint32_t VEXA_CALL IoControl(IVexaDevice* s, uint32_t c, void* in, uint32_t is, void* out, uint32_t os,
                                    uint32_t* r) {
  (void)s;
  (void)c;
  (void)in;
  (void)is;
  (void)out;
  (void)os;
  (void)r;
  return 0x105;
}
static uint32_t VEXA_CALL CheckFinger(IVexaDevice* s, uint32_t* p) {
  (void)s;
  if (p) *p = 0;
  return 0x105;
}

static const IVexaDeviceOps kOps = {Destroy,     GetSensor,     GetDeviceState, EnumerateDevice, OpenDevice,
                                    CloseDevice, GetDeviceInfo, SetDeviceInfo,  GetVersionInfo,  WriteData,
                                    ReadData,    IoControl,     CheckFinger};

PLUGIN_EXPORT void VEXA_CALL CreateInstance(uint32_t version, IVexaDevice** out) {
  (void)version;
  /* Counted in the mode that gives no manager too. */
  ++g_created;
#if DCL_MODE == 1
  (void)kOps;
  *out = NULL;
#else
  g_manager.base.ops = &kOps;
  /* Mode 3 reports version 99 in place of the header's number, which makes the loader turn the
     manager down. */
  g_manager.base.interface_version = DCL_MODE == 3 ? 99u : VEXA_DEVICE_MANAGER_INTERFACE_VERSION;
  *out = &g_manager.base;
#endif
}

PLUGIN_EXPORT void VEXA_CALL DestroyInstance(IVexaDevice* device) {
  ++g_destroyed;
  /* Counts apart the calls that return the very pointer CreateInstance handed out. */
  if (device == &g_manager.base) ++g_destroyed_right_device;
}

PLUGIN_EXPORT int RecordingCreated(void) { return g_created; }
PLUGIN_EXPORT int RecordingDestroyed(void) { return g_destroyed; }
PLUGIN_EXPORT int RecordingDestroyedRightDevice(void) { return g_destroyed_right_device; }
PLUGIN_EXPORT unsigned RecordingOpenCalls(void) { return g_open_calls; }
PLUGIN_EXPORT unsigned RecordingLastOpenId(void) { return g_last_open_id; }

#else

/* Gives the library one exported symbol, so it loads but a lookup of CreateInstance finds nothing. */
PLUGIN_EXPORT int NotADriverControlLibrary(void) { return 0; }

#endif
