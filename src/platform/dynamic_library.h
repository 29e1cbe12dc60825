// A loaded plug-in library (reader drivers, the driver-control library, the external
// engine). Libraries are opened only as a bare file name inside a folder we name, never
// through the system's search path, so that nobody can slip a library of the same name
// into the process by placing it somewhere earlier on that path. File names keep the
// names the plug-ins are known by ("VDrvCtrlMan.dll" is an ELF file of that name).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // True when file_name is a plain name: not empty, no '/', '\\' or NUL, not "." or "..".
  static bool IsBareFileName(std::string_view file_name) noexcept;

  // Closes any library held, then loads folder/file_name with every symbol bound now
  // and kept local to it. False, with error() saying why, when the name is not bare,
  // the folder is empty, or the loader refuses the file.
  bool Open(const std::filesystem::path& folder, std::string_view file_name);

  // Unloads the library (if any); entry points taken from it become invalid.
  void Close() noexcept;

  bool is_open() const noexcept { return handle_ != nullptr; }

  // The address of the exported symbol, or null (error() then says why).
  void* Symbol(const char* name);

  // The exported function of the given type, or null.
  template <typename Function>
  Function* Entry(const char* name) {
    return reinterpret_cast<Function*>(Symbol(name));
  }

  // Why the last Open or Symbol failed; empty after a success.
  const std::string& error() const noexcept { return error_; }

  // The file that was opened (empty when none is open).
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace vexa::platform
