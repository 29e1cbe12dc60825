#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vexa::platform {
namespace fs = std::filesystem;

UniqueFd::~UniqueFd() { reset(); }

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // A signal arrived before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t max_bytes) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one; the type check below then refuses both.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  // Checks the open descriptor rather than the path, so the file tested is the one read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return std::nullopt;
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    // The file may grow while it is read: keep to the limit whatever stat said.
    if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

namespace {

fs::path FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

fs::path TemporaryName(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = file;
  temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
  return temp;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in the rest of a temporary's name ("<pid>.<n>"), or nullopt.
std::optional<pid_t> WriterOf(std::string_view rest) {
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || !AllDigits(rest.substr(0, dot)) || !AllDigits(rest.substr(dot + 1)))
    return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dot, pid);
  if (error != std::errc() || end != rest.data() + dot || pid <= 0) return std::nullopt;
  return pid;
}

bool WriteAndFlush(int fd, mode_t mode, const char* data, std::size_t size) {
  (void)::fchmod(fd, mode);  // exact, whatever the umask took off
  return WriteAll(fd, data, size) && ::fsync(fd) == 0;
}

// The temporary file a save renames into place, or why there is none.
struct Temporary {
  fs::path name;
  FileSave failure = FileSave::kSaved;
};

// Writes the bytes into an unnamed file in the file's folder and gives it a temporary
// name only once it is complete. nullopt when the file system or /proc cannot do this
// (the caller then writes a named file).
std::optional<Temporary> WriteUnnamed(const fs::path& file, mode_t mode, const char* data, std::size_t size) {
  UniqueFd fd(::open(FolderOf(file).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return std::nullopt;
  if (!WriteAndFlush(fd.get(), mode, data, size)) return Temporary{{}, FileSave::kCannotWrite};
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temp = TemporaryName(file);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return Temporary{temp};
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}

// Writes the bytes into a new named temporary file.
Temporary WriteNamed(const fs::path& file, mode_t mode, const char* data, std::size_t size) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temp = TemporaryName(file);
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      break;
    }
    if (WriteAndFlush(fd.get(), mode, data, size)) return {temp};
    fd.reset();
    ::unlink(temp.c_str());
    return {{}, FileSave::kCannotWrite};
  }
  return {{}, FileSave::kCannotCreate};
}

}  // namespace

bool CreatePrivateFolders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty()) return false;
  if (fs::is_directory(folder, ec)) return true;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !CreatePrivateFolders(parent)) return false;
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0) return errno == EEXIST && fs::is_directory(folder, ec);
  // The umask may have taken bits off; set the mode on the folder made, never through a
  // link that replaced it meanwhile.
  const UniqueFd made(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (made.valid()) (void)::fchmod(made.get(), kPrivateFolderMode);
  return fs::is_directory(folder, ec);
}

std::size_t RemoveLeftoverTemporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp.";
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::optional<pid_t> writer = WriterOf(std::string_view(name).substr(prefix.size()));
    // A writer that still runs may be in the middle of its save.
    if (!writer || *writer == ::getpid() || ::kill(*writer, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

FileSave ReplaceFileContents(const fs::path& file, const char* data, std::size_t size) {
  RemoveLeftoverTemporaries(file);
  // Keep the permissions of the file being replaced.
  struct stat st {};
  const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : kPrivateFileMode;
  std::optional<Temporary> temp = WriteUnnamed(file, mode, data, size);
  if (!temp) temp = WriteNamed(file, mode, data, size);
  if (temp->failure != FileSave::kSaved) return temp->failure;
  if (::rename(temp->name.c_str(), file.c_str()) != 0) {
    ::unlink(temp->name.c_str());
    return FileSave::kCannotWrite;
  }
  return FileSave::kSaved;
}

}  // namespace vexa::platform
