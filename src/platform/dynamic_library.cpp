/*
 * Open runs a chain of checks on the name, the folder and the resolved file, and calls dlopen only
 * once each of them has passed. Symbol then looks addresses up through the handle, and Close gives
 * it back. The three share handle_, path_ and error_: a failure is a false or null result with its
 * reason in error_, and Close leaves that reason standing.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <utility>

namespace vexa::platform {
namespace {

// Why the file or folder at path may not be trusted to hold code: empty when it is a
// folder (or, for a file, a regular file) owned by root or the calling user that
// neither its group nor others may write.
std::string UntrustedEntry(const std::filesystem::path& path, bool folder) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "'" + path.string() + "' cannot be examined";
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return "'" + path.string() + "' is not a " + (folder ? "folder" : "regular file");
  // The effective user counts here, so a process running under another identity is judged by that
  // one.
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return "'" + path.string() + "' belongs to user " + std::to_string(st.st_uid) + ", neither root nor this user";
  // Mode 0775 leaves 0020 under this mask and is refused; 0755 leaves 0 and passes.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "'" + path.string() + "' may be written by group or others";
  return {};
}

}  // namespace

std::string DynamicLibrary::UntrustedBecause(const std::filesystem::path& folder, const std::filesystem::path& real) {
  std::error_code ec;
  const std::filesystem::path named = std::filesystem::canonical(folder, ec);
  if (ec) return "the folder '" + folder.string() + "' cannot be examined";
  // For a link /a/x.so to /b/y.so this checks /b/y.so, then /b, then /a. Without a link the two
  // folders are the same one, looked at twice.
  for (const auto& [path, is_folder] :
       {std::pair{real, false}, std::pair{real.parent_path(), true}, std::pair{named, true}}) {
    if (std::string why = UntrustedEntry(path, is_folder); !why.empty()) return why;
  }
  return {};
}

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Moving an object onto itself must skip Close, which would unload the library it is meant to
  // keep.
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
  // The length 3 is given because the set holds a NUL, where a plain literal would end.
  return file_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool DynamicLibrary::Open(const std::filesystem::path& folder, std::string_view file_name) {
  // Done before any check, so a refused Open also leaves no library open.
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
  if (!folder.is_absolute()) {
    error_ = "refused library '" + name + "': the folder '" + folder.string() + "' is not an absolute path";
    return false;
  }
  std::filesystem::path full = folder / name;
  // The file the loader would map, links followed: that file is checked and loaded, so
  // a link changed after the check cannot bring in another one.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(full, ec);
  if (ec) {
    error_ = "cannot load '" + full.string() + "': " + ec.message();
    return false;
  }
  if (const std::string why = UntrustedBecause(folder, real); !why.empty()) {
    error_ = "refused library '" + full.string() + "': " + why;
    return false;
  }
  // Drops a message left by an earlier loader call.
  dlerror();
  handle_ = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = "cannot load '" + full.string() + "': " + (why != nullptr ? why : "unknown error");
    return false;
  }
  // Keeps the path as asked for, with links unresolved, though real is what was loaded.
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
  // A symbol whose address is null also counts as missing; dlerror may then have no message, and
  // the text ends after the name.
  if (address == nullptr) {
    const char* why = dlerror();
    error_ = "'" + path_.string() + "' has no entry '" + name + "'" + (why != nullptr ? std::string(": ") + why : "");
    return nullptr;
  }
  error_.clear();
  return address;
}

}  // namespace vexa::platform
