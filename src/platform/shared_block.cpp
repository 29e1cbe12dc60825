#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/lock_file.h"
#include "platform/warning.h"

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxObjectName = 200;
constexpr std::uint32_t kDefaultMode = 0600;
// Where blocks live when the user has no runtime folder: anyone may make names here.
constexpr char kSharedMemoryFolder[] = "/dev/shm";

std::string Prefix() {
  const char* value = std::getenv("VEXA_SHM_PREFIX");
  if (value && *value) return value;
  return "vexa." + std::to_string(::geteuid()) + ".";
}

bool Plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// '%' is not plain, so it is escaped as well and an escaped name cannot collide with a literal
// one: "a/b" gives "a%2Fb", while "a%2Fb" gives "a%252Fb". The loop variable is unsigned so that
// bytes from 0x80 up give valid indexes into kHex.
void Escape(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : text) {
    if (Plain(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

std::uint32_t CodeOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return SharedBlock::kAccessDenied;
    case ENOMEM:
    case ENOSPC:
    case EFBIG: return SharedBlock::kNotEnoughMemory;
    case ENAMETOOLONG: return SharedBlock::kInvalidName;
    case EINVAL: return SharedBlock::kInvalidParameter;
    default: return SharedBlock::kGeneralFailure;
  }
}

// Only an interruption by a signal is retried, so a LOCK_NB attempt on a held lock still returns
// at once, with its reason in errno.
int FlockRetrying(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

std::uint32_t CodeOf(LockFailure failure) {
  switch (failure) {
    case LockFailure::kNone: return 0;
    case LockFailure::kNotOurs: return SharedBlock::kHeldByAnotherUser;
    case LockFailure::kTimedOut: return SharedBlock::kTimedOut;
    case LockFailure::kFailed: break;
  }
  return CodeOf(errno);
}

// The user's runtime folder when blocks can live there: an absolute path to a folder of
// the calling user that no one else may enter; else nullopt.
std::optional<fs::path> PrivateRuntimeDir() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr || *value != '/') return std::nullopt;
  struct stat info {};
  if (::stat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return std::nullopt;
  return fs::path(value);
}

// The folder of the block's file and the folder of its lock file.
struct Folders {
  fs::path block;
  fs::path lock;
};
std::optional<Folders> FoldersOfBlocks() {
  if (auto runtime = PrivateRuntimeDir()) return Folders{*runtime, *runtime};
  const auto settings = CommonAppDataDir();
  if (!settings) return std::nullopt;
  return Folders{kSharedMemoryFolder, *settings};
}

// Refuses a name at path that is not the calling user's own: says so on stderr, since
// only the administrator (or the user, by giving a runtime folder) can mend it.
std::uint32_t RefuseHeldName(const std::string& path, uid_t owner) {
  Warn("the shared block " + path + " belongs to user " + std::to_string(owner) +
       ", not to this user; it is not used. Set XDG_RUNTIME_DIR to this user's runtime folder, "
       "or have the administrator remove the name");
  return SharedBlock::kHeldByAnotherUser;
}

// Whether a failed open of path met a name another user holds, and who.
std::optional<uid_t> OtherOwnerOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || info.st_uid == ::geteuid()) return std::nullopt;
  return info.st_uid;
}

}  // namespace

std::optional<std::string> SharedBlock::ObjectName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string escaped;
  Escape(Prefix(), escaped);
  Escape(name, escaped);
  if (escaped.size() > kMaxObjectName || escaped == "." || escaped == "..") return std::nullopt;
  return escaped;
}

SharedBlock::~SharedBlock() { Close(); }

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      lock_held_(std::exchange(other.lock_held_, false)),
      block_fd_(std::exchange(other.block_fd_, -1)),
      path_(std::move(other.path_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      first_creator_(std::exchange(other.first_creator_, false)) {}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    Close();
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    lock_held_ = std::exchange(other.lock_held_, false);
    block_fd_ = std::exchange(other.block_fd_, -1);
    path_ = std::move(other.path_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    first_creator_ = std::exchange(other.first_creator_, false);
  }
  return *this;
}

std::uint32_t SharedBlock::Lock(std::string_view name) {
  if (lock_held_) return 0;
  if (lock_fd_ < 0) {
    const auto object = ObjectName(name);
    if (!object) return kInvalidName;
    const auto folders = FoldersOfBlocks();
    if (!folders) return kGeneralFailure;
    const fs::path path = folders->lock / (*object + "_Sync.lock");
    LockFailure failure = LockFailure::kNone;
    UniqueFd fd = OpenLockFile(path, &failure);
    if (!fd.valid()) {
      if (failure != LockFailure::kNotOurs) return CodeOf(failure);
      Warn("the lock file " + path.string() + " is not this user's own file; the shared block is not used");
      return kHeldByAnotherUser;
    }
    lock_fd_ = fd.release();
  }
  if (const LockFailure failure = LockWithin(lock_fd_, LOCK_EX); failure != LockFailure::kNone) return CodeOf(failure);
  lock_held_ = true;
  return 0;
}

void SharedBlock::Unlock() noexcept {
  if (lock_held_) FlockRetrying(lock_fd_, LOCK_UN);
  lock_held_ = false;
}

std::uint32_t SharedBlock::Open(std::string_view name, std::uint32_t size, std::optional<std::uint32_t> mode) {
  if (is_open() || !locked()) return kGeneralFailure;
  if (size == 0 || (mode && (*mode & ~0777u) != 0)) return kInvalidParameter;
  const auto object = ObjectName(name);
  if (!object) return kInvalidName;
  const auto folders = FoldersOfBlocks();
  if (!folders) return kGeneralFailure;
  const std::string path = (folders->block / *object).string();

  bool created = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode.value_or(kDefaultMode));
  if (fd >= 0) {
    (void)::fchmod(fd, mode.value_or(kDefaultMode));  // exact, whatever the umask
  } else if (errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  }
  if (fd < 0) {
    const int error = errno;
    if (!created) {
      if (const auto owner = OtherOwnerOf(path)) return RefuseHeldName(path, *owner);
    }
    return CodeOf(error);
  }

  std::uint32_t code = 0;
  std::size_t mapped = size;
  if (!created) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      code = CodeOf(errno);
    } else if (info.st_uid != ::geteuid()) {
      code = RefuseHeldName(path, info.st_uid);
    } else if (!S_ISREG(info.st_mode)) {
      code = kGeneralFailure;
    } else if (LockWithin(fd, LOCK_EX, 0) == LockFailure::kNone) {
      // Nobody holds it: a leftover of a holder that died. Start it afresh, as a
      // mapping disappears with its last handle.
      created = true;
      if (::ftruncate(fd, 0) != 0) code = CodeOf(errno);
    } else if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max() ||
               info.st_size <= 0) {
      code = kGeneralFailure;
    } else {
      mapped = static_cast<std::size_t>(info.st_size);
    }
  }
  if (code == 0 && created && ::ftruncate(fd, static_cast<off_t>(size)) != 0) code = CodeOf(errno);
  if (code == 0) code = CodeOf(LockWithin(fd, LOCK_SH));
  void* view = MAP_FAILED;
  if (code == 0) {
    view = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) code = CodeOf(errno);
  }
  if (code != 0) {
    if (created) ::unlink(path.c_str());
    ::close(fd);
    return code;
  }
  block_fd_ = fd;
  path_ = path;
  data_ = static_cast<std::uint8_t*>(view);
  size_ = mapped;
  first_creator_ = created;
  return 0;
}

std::uint64_t SharedBlock::ChangeCount() const {
  std::uint64_t count = 0;
  if (lock_fd_ < 0 || ::pread(lock_fd_, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) return 0;
  return count;
}

// Reading, adding and writing are separate steps, so without the lock two processes could store
// the same count. A new lock file is empty, its short read counts as 0, and the first bump writes
// 1.
bool SharedBlock::BumpChangeCount() {
  if (!locked()) return false;
  const std::uint64_t count = ChangeCount() + 1;
  return ::pwrite(lock_fd_, &count, sizeof count, 0) == static_cast<ssize_t>(sizeof count);
}

void SharedBlock::Close() noexcept {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  if (block_fd_ >= 0) {
    // Under the lock no other process opens the block meanwhile, so turning our shared
    // hold into a sole one succeeds exactly when we are its last holder.
    // When the lock cannot be had in time, the name stays; the next opener finds it
    // held by nobody and starts it afresh.
    const bool was_locked = lock_held_;
    if (!was_locked && lock_fd_ >= 0 && LockWithin(lock_fd_, LOCK_EX) == LockFailure::kNone) lock_held_ = true;
    if (lock_held_ && FlockRetrying(block_fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
    ::close(block_fd_);
    block_fd_ = -1;
    if (!was_locked) Unlock();
  }
  first_creator_ = false;
  path_.clear();
  Unlock();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace vexa::platform
