// Whole-file reads of the platform's small text files, and an owned file descriptor.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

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

 private:
  int fd_ = -1;
};

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t size) noexcept;

// Writes the bytes to a new file beside `file` and renames it over `file`, so that a
// reader sees either the old or the new contents, never a part of them, and a failed
// write leaves the old file as it was. The new file keeps the old one's permissions.
bool ReplaceFileContents(const std::filesystem::path& file, const char* data, std::size_t size);

}  // namespace vexa::platform
