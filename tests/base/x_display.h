#pragma once
// An X server for tests that need a display: the one of DISPLAY when set, else an Xvfb of our own.

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The leak checker's entry point, present only in sanitizer builds.
extern "C" void __lsan_do_leak_check() __attribute__((weak));  // NOLINT(readability-identifier-naming)

// An X server of our own when none is given: Xvfb picks a free display and reports it on a pipe
// once it accepts connections. One server serves the whole test process and stops at its exit:
// SDL keeps its connection to the first display it opened, so a second server would leave it
// talking to a dead one.
class x_display {
 public:
  bool start() {
    const char* display = getenv("DISPLAY");
    if (display && display[0]) return true;
    static const std::string number = launch();
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }

 private:
  static inline pid_t xvfb_pid = -1;
  static inline pid_t owner_pid = -1;  // the process that started the server

  static std::string launch() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "";
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::string fd_text = std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), fd_text.data(),
                    const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1024x768x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    bool spawned = posix_spawn(&xvfb_pid, "/usr/bin/Xvfb", nullptr, nullptr, argv, environ) == 0;
    close(fds[1]);
    std::string number;
    char c;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (spawned) {
      owner_pid = getpid();
      atexit(stop);
    }
    return number;
  }
  // The leak check runs first, while the server still answers: once it is gone, the GL driver's
  // threads that read the connection end, and a thread ending while the leak checker stops the
  // process crashes the checker. Run here, the check is not repeated at exit.
  // A forked child that exits through exit() (a death test) runs the handlers too: only the
  // process that started the server stops it.
  static void stop() {
    if (xvfb_pid <= 0 || getpid() != owner_pid) return;
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
  }
};
