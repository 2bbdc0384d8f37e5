#pragma once
// A game session starts once per process: a benchmark that times one runs it in a fresh copy of
// the benchmark program (the other benchmarks leave their state behind) and reads what the copy
// found back through a pipe.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

inline bool bench_write_all(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool bench_read_all(int fd, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Starts the copy running only the benchmarks that match `filter`, with `fd_variable` naming the
// pipe's write end and `flag_variable` set to "1" when not null. Returns the read end (-1 when the
// copy could not start); `child` gets its process id.
inline int bench_session_start(const char* fd_variable, const char* flag_variable, const char* filter, pid_t* child) {
  int fds[2];
  *child = -1;
  if (pipe(fds) != 0) return -1;
  fflush(nullptr);
  *child = fork();
  if (*child == 0) {
    close(fds[0]);
    setenv(fd_variable, std::to_string(fds[1]).c_str(), 1);
    if (flag_variable != nullptr) setenv(flag_variable, "1", 1);
    const std::string option = std::string("--benchmark_filter=") + filter;
    execl("/proc/self/exe", "zvk_bench", option.c_str(), static_cast<char*>(nullptr));
    _exit(2);
  }
  close(fds[1]);
  if (*child > 0) return fds[0];
  close(fds[0]);
  return -1;
}

// Closes the read end and waits for the copy.
inline void bench_session_end(int fd, pid_t child) {
  if (fd >= 0) close(fd);
  if (child > 0) waitpid(child, nullptr, 0);
}

// The session's findings. In the copy (its pipe variable set) `run_here` runs the session, what it
// found goes back and the copy leaves; in the caller the copy is started once (per findings type)
// and its findings read back, left as the default record when the copy sent nothing.
template <typename Findings>
const Findings& bench_session_findings(Findings& found, const char* fd_variable, const char* filter,
                                       void (*run_here)()) {
  static bool ran = false;
  if (ran) return found;
  ran = true;
  if (const char* fd_text = getenv(fd_variable)) {
    run_here();
    const bool sent = bench_write_all(atoi(fd_text), &found, sizeof found);
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  pid_t child = -1;
  const int fd = bench_session_start(fd_variable, nullptr, filter, &child);
  if (fd < 0 || !bench_read_all(fd, &found, sizeof found)) found = Findings{};
  bench_session_end(fd, child);
  return found;
}
