#pragma once
// Runs part of a test in a forked copy of the test process and brings the copy's record back
// through a pipe: a game run changes process-wide state (the shell, the hook tables, SDL) that the
// next case must not see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

// `fill` runs in the copy and fills `*record` (plain data, the copy's own), which is sent back.
// Answers the record the copy sent; a default one, with a failure added, when the copy could not
// run or sent less.
template <typename R, typename F>
R fork_record(R* record, F&& fill) {
  R out{};
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return out;
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    ADD_FAILURE() << "no fork";
    return out;
  }
  if (child == 0) {
    close(fds[0]);
    fill();
    const char* from = reinterpret_cast<const char*>(record);
    size_t left = sizeof *record;
    while (left > 0) {
      const ssize_t n = write(fds[1], from, left);
      if (n <= 0) _exit(3);
      from += n;
      left -= static_cast<size_t>(n);
    }
    fflush(nullptr);
    _exit(0);
  }
  close(fds[1]);
  // A large record may come in pieces.
  char* at = reinterpret_cast<char*>(&out);
  size_t got = 0;
  while (got < sizeof out) {
    const ssize_t n = read(fds[0], at + got, sizeof out - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended with status " << status;
  if (got != sizeof out) {
    ADD_FAILURE() << "the run sent " << got << " of " << sizeof out << " bytes";
    out = R{};
  }
  return out;
}
