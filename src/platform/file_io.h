// Whole-file reads of the platform's small text files, an owned file descriptor, and the
// private files and folders the library keeps its settings, keys and templates in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vexa::platform {

// The bytes of a regular file, or nullopt when it is missing, not a regular file,
// unreadable, or larger than max_bytes.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t max_bytes);

// A POSIX file descriptor closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  void reset(int fd = -1) noexcept;
  // Gives up ownership: the caller closes the descriptor returned.
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t size) noexcept;

// Mode of the files and folders the library creates: they may hold templates, keys or
// settings, so they are the user's alone whatever the umask.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Creates folder and its missing parents, each new one with mode 0700 exactly; folders
// that exist keep their mode. True when folder is a folder afterwards.
bool CreatePrivateFolders(const std::filesystem::path& folder);

// How a ReplaceFileContents ended: saved, no new file could be made beside the old one
// (a missing or closed folder), or the bytes could not be written or put in place.
enum class FileSave { kSaved, kCannotCreate, kCannotWrite };

// Writes the bytes to a new file beside `file` and renames it over `file`, so that a
// reader sees either the old or the new contents, never a part of them, and a failed
// write leaves the old file as it was. The new file keeps the old one's permissions; a
// file that did not exist is created 0600.
//
// The new file is written unnamed (O_TMPFILE) where the file system allows it and is
// given its temporary name "<file>.tmp.<pid>.<n>" only for the rename, so a save killed
// while writing leaves nothing behind. Elsewhere it is written under that name, and the
// names of processes that have died are removed at the next save of the same file.
FileSave ReplaceFileContents(const std::filesystem::path& file, const char* data, std::size_t size);

// Removes "<file>.tmp.<pid>.<n>" files left by processes that no longer run: only regular
// files of the calling user, never those of the calling process. Returns how many went.
std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& file);

}  // namespace vexa::platform
