// An Xvfb server for tests that show windows on X: started on a display number it picks
// itself (-displayfd), killed when the object goes. Tests skip when Xvfb is missing or
// does not start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace vexa::test {

inline bool HaveXvfb() {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (access((std::string(dir) + "Xvfb").c_str(), X_OK) == 0) return true;
  }
  return false;
}

class VirtualServer {
 public:
  // screen: width x height x depth of its one screen. name() is empty when it did not start.
  explicit VirtualServer(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd_text.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten",  "tcp",           nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ != 0 && std::chrono::steady_clock::now() < give_up) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        name_ = ":" + number;
        break;
      }
      number += c;
    }
    close(fds[0]);
  }
  ~VirtualServer() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

}  // namespace vexa::test
