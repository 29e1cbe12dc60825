// Chooses and owns the device manager of an instance: the one a driver-control library
// "VDrvCtrlMan.dll" in the library folder hands out, else the built-in manager.
#pragma once

#include "platform/dynamic_library.h"
#include "vexa/device_manager_plugin.h"

namespace vexa::api {

class CDeviceManagerLoader {
 public:
  static constexpr const char* kDriverControlLibrary = "VDrvCtrlMan.dll";

  // Throws std::bad_alloc when no manager at all can be made.
  CDeviceManagerLoader();
  ~CDeviceManagerLoader();
  CDeviceManagerLoader(const CDeviceManagerLoader&) = delete;
  CDeviceManagerLoader& operator=(const CDeviceManagerLoader&) = delete;

  IVexaDevice* device() const { return device_; }
  // True when the manager came from the driver-control library.
  bool uses_driver_control_library() const { return library_.is_open(); }

 private:
  IVexaDevice* device_ = nullptr;
  platform::DynamicLibrary library_;
};

}  // namespace vexa::api
