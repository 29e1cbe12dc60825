// A named block of memory shared between the processes of one user, with a lock across
// them and a change counter: the stand-in for a named file mapping, its semaphore and
// its event.
//
//   block    the file "<folder>/<prefix><name>", mapped shared, mode 0600 unless asked
//            otherwise. <folder> is the user's runtime folder $XDG_RUNTIME_DIR when it
//            is usable (absolute, a folder of the calling user that no one else may
//            enter), where only the user can make names; else /dev/shm, where anyone can
//            make names, so a name another user made first is refused and reported
//   lock     flock on "<prefix><name>_Sync.lock": in the runtime folder when the block is
//            there, else in the common application-data folder. The kernel drops it when
//            its holder dies, so a crashed holder blocks nobody; a lock file that is not
//            the user's own is refused, and a wait for the lock is bounded (lock_file.h)
//   counter  a u64 in that lock file, bumped after each successful write ("_Event")
//
// <prefix> is VEXA_SHM_PREFIX, default "vexa.<uid>." (read at every open). Bytes of the
// name other than ASCII letters, digits, '.', '_' and '-' are written as "%XX", so
// distinct names stay distinct and none can leave its folder.
//
// Each holder keeps a shared flock on the block itself; the last one to close it removes
// the name, as a mapping disappears with its last handle. Only a block owned by the
// calling user is opened. The mapped size is fixed at open: every reader bounds itself
// by size(), whatever the block's own words claim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform {

class SharedBlock {
 public:
  // Codes of Lock and Open, in the kernel's numbering the callers report.
  static constexpr std::uint32_t kAccessDenied = 5;  // the system refused access
  static constexpr std::uint32_t kNotEnoughMemory = 8;
  static constexpr std::uint32_t kInvalidParameter = 87;  // size 0, or mode bits outside 0777
  static constexpr std::uint32_t kInvalidName = 123;      // empty, or too long once escaped
  static constexpr std::uint32_t kGeneralFailure = 31;
  // The block's name or its lock file is held by another user (or is a link); a warning
  // on stderr names it and its owner.
  static constexpr std::uint32_t kHeldByAnotherUser = 183;
  static constexpr std::uint32_t kTimedOut = 1460;  // the lock stayed taken for kLockWaitMs

  SharedBlock() = default;
  ~SharedBlock();
  SharedBlock(SharedBlock&& other) noexcept;
  SharedBlock& operator=(SharedBlock&& other) noexcept;
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // The lock of the block named name (UTF-8), waited for at most kLockWaitMs. Released
  // by Unlock or destruction. Returns 0 or a code; the object is unchanged on failure.
  std::uint32_t Lock(std::string_view name);
  void Unlock() noexcept;
  bool locked() const { return lock_fd_ >= 0 && lock_held_; }

  // Creates the block of size bytes (zeroed), or opens the existing one at its own
  // size; requires the lock of the same name to be held by this object. Returns 0 or a
  // code; on failure nothing is mapped.
  std::uint32_t Open(std::string_view name, std::uint32_t size, std::optional<std::uint32_t> mode = std::nullopt);
  bool is_open() const { return data_ != nullptr; }
  bool first_creator() const { return first_creator_; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The block's file while it is open.
  const std::string& path() const { return path_; }

  // The change counter, read (also without the lock held) or bumped under the held
  // lock. ChangeCount is 0 before Lock; Bump returns false when the file cannot be written.
  std::uint64_t ChangeCount() const;
  bool BumpChangeCount();

  // The escaped "<prefix><name>" both objects are named after; nullopt for an empty
  // name or one longer than 200 bytes once escaped.
  static std::optional<std::string> ObjectName(std::string_view name);

 private:
  void Close() noexcept;

  int lock_fd_ = -1;
  bool lock_held_ = false;
  int block_fd_ = -1;
  std::string path_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool first_creator_ = false;
};

}  // namespace vexa::platform
