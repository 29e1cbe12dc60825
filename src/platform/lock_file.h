// Lock files: the files a process holds an flock on to exclude other processes of the
// same user (settings writers, the shared block's holders).
//
// A lock file may lie in a folder that other users can write too. So it is opened
// without following a link and used only when it is a regular file of the calling user
// (checked on the open file, so it cannot be swapped after the check); one the user made
// earlier with looser bits is narrowed to 0600. And a wait for the lock is bounded: a
// holder that never lets go (another user who opened a once-readable lock file, a hung
// process) makes the caller fail with a time-out instead of hanging it. Waits poll
// through the platform clock, so tests can run them on a manual one.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/file_io.h"

namespace vexa::platform {

// How long a lock is waited for before the caller gives up.
inline constexpr std::uint32_t kLockWaitMs = 5000;

// Why a lock file cannot be used.
enum class LockFailure {
  kNone,
  kNotOurs,   // a link, not a regular file, or another user's file
  kTimedOut,  // held by another open file for the whole wait
  kFailed,    // the system refused (errno says why)
};

// Opens (creating it 0600 when missing) the lock file at path for reading and writing.
// An invalid descriptor on failure, with *failure saying why when given.
UniqueFd OpenLockFile(const std::filesystem::path& path, LockFailure* failure = nullptr);

// Takes an flock (LOCK_EX or LOCK_SH) on fd, waiting at most wait_ms.
LockFailure LockWithin(int fd, int operation, std::uint32_t wait_ms = kLockWaitMs);

}  // namespace vexa::platform
