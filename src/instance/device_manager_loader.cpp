#include "instance/device_manager_loader.h"

#include <new>

#include "device/vexa_device.h"
#include "platform/folders.h"

namespace vexa::api {
namespace {

// A manager built for another layout of the plug-in interface is handed straight back.
bool IsUsable(const IVexaDevice* device) {
  return device && device->ops && device->interface_version == VEXA_DEVICE_MANAGER_INTERFACE_VERSION;
}

}  // namespace

CDeviceManagerLoader::CDeviceManagerLoader() {
  platform::DynamicLibrary library;
  if (library.Open(platform::LibraryDir(), kDriverControlLibrary)) {
    auto create = reinterpret_cast<VexaCreateInstanceFn>(library.Symbol("CreateInstance"));
    auto destroy = reinterpret_cast<VexaDestroyInstanceFn>(library.Symbol("DestroyInstance"));
    if (create) {
      IVexaDevice* device = nullptr;
      create(VEXA_DEVICE_MANAGER_INTERFACE_VERSION, &device);
      if (IsUsable(device)) {
        device_ = device;
        library_ = std::move(library);
      } else if (device && destroy) {
        destroy(device);
      }
    }
  }
  if (!device_) {
    device_ = device::CreateBuiltInDeviceManager();
    if (!device_) throw std::bad_alloc();
  }
}

CDeviceManagerLoader::~CDeviceManagerLoader() {
  if (library_.is_open()) {
    if (device_) {
      if (auto destroy = reinterpret_cast<VexaDestroyInstanceFn>(library_.Symbol("DestroyInstance"))) destroy(device_);
    }
  } else if (device_) {
    device_->ops->Destroy(device_);
  }
  device_ = nullptr;
  library_.Close();
}

}  // namespace vexa::api
