// Other processes for tests of what the library shares with them: a child that makes
// something and holds it (optionally as a second user), a call run with a deadline so
// that a hang fails the test instead of stopping the suite, a held lock file, and a
// process that is gone.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace vexa::test {

// An unused user id to act as a second user, or nullopt when the tests cannot switch
// user (they do not run as root).
inline std::optional<uid_t> SecondUser() {
  if (::geteuid() != 0) return std::nullopt;
  for (uid_t uid = 54321; uid < 60000; ++uid)
    if (::getpwuid(uid) == nullptr) return uid;
  return std::nullopt;
}

// Makes the calling (child) process the given user, its group the same number and no
// other groups. False when the system refuses.
inline bool BecomeUser(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// A child process that makes what body returns (a pointer-like holder, null for a
// failure) and holds it until the parent lets it go, or kills it. With as_user the child
// first becomes that user. The parent continues once body has finished.
class ChildProcess {
 public:
  template <typename Body>
  explicit ChildProcess(Body&& body, std::optional<uid_t> as_user = std::nullopt) {
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      char ok = 'n';
      if (!as_user || BecomeUser(*as_user)) {
        auto held = body();
        ok = held ? 'y' : 'n';
        (void)!::write(ready_[1], &ok, 1);
        char ignored;
        (void)!::read(release_[0], &ignored, 1);
        held.reset();
      } else {
        (void)!::write(ready_[1], &ok, 1);
      }
      ::_exit(0);
    }
    char ok = 'n';
    if (pid_ > 0 && ::read(ready_[0], &ok, 1) != 1) ok = 'n';
    ready_ok_ = ok == 'y';
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      (void)!::write(release_[1], "x", 1);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
      if (fd >= 0) ::close(fd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool ready() const { return ready_ok_; }
  pid_t pid() const { return pid_; }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool ready_ok_ = false;
};

// Runs call (returning a std::uint32_t) in a child process and gives its result, or
// nullopt when it had not finished by the deadline (the child is then killed) or died.
// Wall-clock time: this keeps a hang from stopping the suite, it measures nothing.
template <typename Call>
std::optional<std::uint32_t> RunWithDeadline(std::chrono::milliseconds deadline, Call&& call) {
  int result[2];
  if (::pipe(result) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    const std::uint32_t value = call();
    ::_exit(::write(result[1], &value, sizeof value) == sizeof value ? 0 : 1);
  }
  ::close(result[1]);
  std::optional<std::uint32_t> answer;
  if (child > 0) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    }
    if (done != child) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    } else if (std::uint32_t value = 0; WIFEXITED(status) && ::read(result[0], &value, sizeof value) == sizeof value) {
      answer = value;
    }
  }
  ::close(result[0]);
  return answer;
}

// A lock file made (mode 0666 before the umask) by whoever calls this, held with an
// exclusive flock for as long as the object lives.
struct HeldLockFile {
  explicit HeldLockFile(int descriptor) : fd(descriptor) {}
  ~HeldLockFile() { ::close(fd); }
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;
  int fd;
};
inline std::unique_ptr<HeldLockFile> HoldLockFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto held = std::make_unique<HeldLockFile>(fd);
  if (::flock(fd, LOCK_EX) != 0) held.reset();
  return held;
}

// The id of a process that has exited and been reaped: no process runs under it.
inline pid_t DeadProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace vexa::test
