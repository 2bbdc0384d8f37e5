#pragma once
// An X server for tests that need a display: the one of DISPLAY when set, else an Xvfb of our own.

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// An X server of our own when none is given: Xvfb picks a free display and reports it on a pipe
// once it accepts connections.
class x_display {
 public:
  bool start() {
    const char* display = getenv("DISPLAY");
    if (display && display[0]) return true;
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string fd_text = std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), fd_text.data(),
                    const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1024x768x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    bool spawned = posix_spawn(&pid_, "/usr/bin/Xvfb", nullptr, nullptr, argv, environ) == 0;
    close(fds[1]);
    std::string number;
    char c;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    started_ = true;
    return true;
  }
  ~x_display() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (started_) unsetenv("DISPLAY");
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};
