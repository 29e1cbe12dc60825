/* Driver libraries that misbehave, for the loader's tests: one without the sensor entry
 * point, one whose sensor is of another interface version. Written in C, so the sensor
 * plug-in header is also checked as a C driver sees it. */
#include <stddef.h>
#include <stdint.h>

#include "vexa/sensor_plugin.h"

#define STUB_EXPORT __attribute__((visibility("default")))

#ifdef STUB_OTHER_VERSION
static ISensorOps stub_ops;
static ISensor stub_sensor = {&stub_ops, VEXA_SENSOR_INTERFACE_VERSION + 1};

STUB_EXPORT int stub_destroyed = 0;

STUB_EXPORT uint32_t VEXA_CALL CreateISensor(uint32_t* reserved, ISensor** out) {
  (void)reserved;
  *out = &stub_sensor;
  return 0;
}

STUB_EXPORT uint32_t VEXA_CALL DestroyISensor(ISensor* sensor) {
  (void)sensor;
  ++stub_destroyed;
  return 0;
}
#else
STUB_EXPORT int stub_has_no_sensor = 1;
#endif
