// Sets the process's file-creation mask for the life of the object, then restores it,
// so that tests can show which modes the library gives its files whatever the mask.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace vexa::test {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of path itself (a link is not followed), or ~0 when it is missing.
inline mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(~0u);
}

}  // namespace vexa::test
