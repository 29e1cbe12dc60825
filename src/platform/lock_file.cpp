#include "platform/lock_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace vexa::platform {
namespace {

// A lock held for a moment (a few words copied) is usually free again after a few
// yields; a longer hold (a settings file flushed to disk) is polled with growing pauses.
constexpr int kYieldsBeforeSleeping = 64;
constexpr std::uint32_t kLongestPauseMs = 16;

}  // namespace

UniqueFd OpenLockFile(const std::filesystem::path& path, LockFailure* failure) {
  LockFailure ignored;
  LockFailure& why = failure ? *failure : ignored;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, kPrivateFileMode));
  if (!fd.valid()) {
    why = errno == ELOOP ? LockFailure::kNotOurs : LockFailure::kFailed;
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = LockFailure::kFailed;
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    why = LockFailure::kNotOurs;
    return UniqueFd();
  }
  if ((st.st_mode & 077) != 0) (void)::fchmod(fd.get(), kPrivateFileMode);
  why = LockFailure::kNone;
  return fd;
}

LockFailure LockWithin(int fd, int operation, std::uint32_t wait_ms) {
  const std::uint32_t start = TickCount();
  std::uint32_t pause_ms = 1;
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, operation | LOCK_NB) == 0) return LockFailure::kNone;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockFailure::kFailed;
    if (TickCount() - start >= wait_ms) return LockFailure::kTimedOut;
    if (attempt < kYieldsBeforeSleeping) {
      ::sched_yield();
    } else {
      Sleep(pause_ms);
      pause_ms = std::min(pause_ms * 2, kLongestPauseMs);
    }
  }
}

}  // namespace vexa::platform
