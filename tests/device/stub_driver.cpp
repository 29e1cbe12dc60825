// Driver libraries that misbehave, for the loader's tests: one without the sensor entry
// point, one whose sensor is of another interface version.
#include <cstdint>

#include "vexa/sensor_plugin.h"

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef STUB_OTHER_VERSION
namespace {
ISensorOps stub_ops{};
ISensor stub_sensor{&stub_ops, VEXA_SENSOR_INTERFACE_VERSION + 1};
}  // namespace
extern "C" {
__attribute__((visibility("default"))) int stub_destroyed = 0;
}
STUB_EXPORT uint32_t CreateISensor(uint32_t*, ISensor** out) {
  *out = &stub_sensor;
  return 0;
}
STUB_EXPORT uint32_t DestroyISensor(ISensor*) {
  ++stub_destroyed;
  return 0;
}
#else
extern "C" {
__attribute__((visibility("default"))) int stub_has_no_sensor = 1;
}
#endif
