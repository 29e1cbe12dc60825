// A loaded plug-in library (reader drivers, the driver-control library, the external
// engine, the X11 presenter). Every plug-in is loaded through this class. Libraries are
// opened only as a bare file name inside an absolute folder we name, never through the
// system's search path, so that nobody can slip a library of the same name into the
// process by placing it somewhere earlier on that path. File names keep the names the
// plug-ins are known by ("VDrvCtrlMan.dll" is an ELF file of that name).
//
// Before it is loaded, the file the loader would map (links followed), the folder it
// really lies in, and the folder named are checked, as OpenSSH checks its files: each
// must be owned by root or the calling user and writable by neither group nor others.
// So a link in the folder that points at a file someone else controls, or a folder
// others can write to, loads nothing. The file checked is the file loaded.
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
  // the folder is empty or relative, the file or a folder fails the check above, or the
  // loader refuses the file.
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

  // Why the file real (links followed), reached through folder, may not be loaded:
  // empty when the file, its own folder and the folder named all pass the check above.
  static std::string UntrustedBecause(const std::filesystem::path& folder, const std::filesystem::path& real);

  // The file that was opened (empty when none is open).
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace vexa::platform
