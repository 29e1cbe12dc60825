// The built-in device manager, used whenever no driver-control library gives one.
//
// This first version knows no reader kinds yet: it lists no readers and refuses every
// open, so callers see "no reader" rather than a pretended device.
#pragma once

#include "vexa/device_manager_plugin.h"

namespace vexa::device {

// Creates the built-in manager; released through its Destroy slot.
IVexaDevice* CreateBuiltInDeviceManager();

}  // namespace vexa::device
