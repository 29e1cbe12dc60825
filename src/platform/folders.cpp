#include "platform/folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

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
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> HomeDir() {
  if (auto home = Env("HOME")) return fs::path(*home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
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
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : self.parent_path();
}

fs::path SystemDir() {
  if (auto dir = Env("VEXA_SYSTEM_DIR")) return *dir;
  return LibraryBinaryDir() / VEXA_SYSTEM_SUBDIR;
}

fs::path LibraryDir() {
  if (auto dir = Env("VEXA_LIBRARY_DIR")) return *dir;
  return LibraryBinaryDir() / VEXA_LIBRARY_SUBDIR;
}

std::optional<fs::path> CommonAppDataDir() {
  std::optional<fs::path> dir;
  if (auto env = Env("VEXA_COMMON_APPDATA")) {
    dir = fs::path(*env);
  } else {
    dir = DefaultAppDataDir();
  }
  if (!dir) return std::nullopt;
  if (!CreatePrivateFolders(*dir)) return std::nullopt;
  return dir;
}

fs::path RegistryRoot() {
  if (auto dir = Env("VEXA_REGISTRY_ROOT")) return *dir;
  return "/etc/vexa/registry";
}

}  // namespace vexa::platform
