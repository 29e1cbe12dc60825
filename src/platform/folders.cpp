#include "platform/folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_io.h"
#include "platform/warning.h"

// The plug-in folders relative to the library's own folder, as the build installs them.
#ifndef VEXA_SYSTEM_SUBDIR
#define VEXA_SYSTEM_SUBDIR "vexa/system"
#endif
#ifndef VEXA_LIBRARY_SUBDIR
#define VEXA_LIBRARY_SUBDIR "vexa"
#endif

namespace vexa::platform {
namespace fs = std::filesystem;

namespace {

// The variable's value, or nullopt when unset or empty.
std::optional<std::string> Env(const char* name) {
  // A later change to the environment may invalidate getenv's pointer, so the text is copied out
  // at once.
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The folder a variable names: nullopt when it is unset or empty. A relative value would
// follow the process's current folder, so it is refused: an empty path (no folder), and
// a warning.
std::optional<fs::path> FolderVariable(const char* name) {
  const auto value = Env(name);
  if (!value) return std::nullopt;
  const fs::path folder(*value);
  if (folder.is_absolute()) return folder;
  Warn(std::string(name) + "=\"" + *value + "\" is not an absolute path; the folder is not used");
  return fs::path();
}

std::optional<fs::path> HomeDir() {
  if (auto home = Env("HOME"); home && fs::path(*home).is_absolute()) return fs::path(*home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> DefaultAppDataDir() {
  // Relative XDG values are to be ignored by the base-directory rules.
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "vexa";
  if (auto home = HomeDir()) return *home / ".local" / "share" / "vexa";
  return std::nullopt;
}

}  // namespace

fs::path LibraryBinaryDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryBinaryDir), &info) != 0 && info.dli_fname != nullptr &&
      *info.dli_fname != '\0') {
    std::error_code ec;
    fs::path binary = fs::canonical(info.dli_fname, ec);
    if (ec) binary = fs::absolute(info.dli_fname, ec);
    if (!ec) return binary.parent_path();
  }
  // Statically linked programs may report no file name: use the program's own path.
  // Without one there is no folder (never the current one).
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec || !self.is_absolute() ? fs::path() : self.parent_path();
}

namespace {

// A folder below the binary's, or no folder when the binary's is not known.
fs::path BesideTheBinary(const fs::path& relative) {
  const fs::path binary = LibraryBinaryDir();
  return binary.empty() ? fs::path() : binary / relative;
}

}  // namespace

fs::path SystemDir() {
  if (auto dir = FolderVariable("VEXA_SYSTEM_DIR")) return *dir;
  return BesideTheBinary(VEXA_SYSTEM_SUBDIR);
}

fs::path LibraryDir() {
  if (auto dir = FolderVariable("VEXA_LIBRARY_DIR")) return *dir;
  return BesideTheBinary(VEXA_LIBRARY_SUBDIR);
}

std::optional<fs::path> CommonAppDataDir() {
  std::optional<fs::path> dir = FolderVariable("VEXA_COMMON_APPDATA");
  if (!dir) dir = DefaultAppDataDir();
  if (!dir || dir->empty()) return std::nullopt;
  if (!CreatePrivateFolders(*dir)) return std::nullopt;
  return dir;
}

fs::path RegistryRoot() {
  if (auto dir = FolderVariable("VEXA_REGISTRY_ROOT")) return *dir;
  return "/etc/vexa/registry";
}

}  // namespace vexa::platform
