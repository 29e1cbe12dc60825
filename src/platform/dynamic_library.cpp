#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace vexa::platform {

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::IsBareFileName(std::string_view file_name) noexcept {
  if (file_name.empty() || file_name == "." || file_name == "..") return false;
  return file_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool DynamicLibrary::Open(const std::filesystem::path& folder, std::string_view file_name) {
  Close();
  const std::string name(file_name);
  if (!IsBareFileName(file_name)) {
    error_ = "refused library name '" + name + "': only a bare file name is loaded";
    return false;
  }
  if (folder.empty()) {
    error_ = "no folder given for library '" + name + "'";
    return false;
  }
  // The joined path always holds a '/', so the loader takes it as a path and never
  // searches its default folders.
  std::filesystem::path full = folder / name;
  if (full.native().find('/') == std::string::npos) full = std::filesystem::path(".") / full;
  dlerror();
  handle_ = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = "cannot load '" + full.string() + "': " + (why != nullptr ? why : "unknown error");
    return false;
  }
  path_ = std::move(full);
  error_.clear();
  return true;
}

void DynamicLibrary::Close() noexcept {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
  path_.clear();
}

void* DynamicLibrary::Symbol(const char* name) {
  if (handle_ == nullptr || name == nullptr) {
    error_ = handle_ == nullptr ? "no library is open" : "no symbol name given";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* why = dlerror();
    error_ = "'" + path_.string() + "' has no entry '" + name + "'" + (why != nullptr ? std::string(": ") + why : "");
    return nullptr;
  }
  error_.clear();
  return address;
}

}  // namespace vexa::platform
