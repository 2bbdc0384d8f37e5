#pragma once
// Runs a program of the build (the game, the data tool) the way a user would, and keeps what it
// printed. The paths of the build's programs and folders are looked up here, and only here.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/build_paths.h"

extern char** environ;

inline std::string game_program() { return build_paths::game_path(); }
inline std::string tool_program() { return build_paths::tool_path(); }
inline std::string source_folder() { return build_paths::source_dir(); }
inline std::string build_folder() { return build_paths::build_dir(); }

struct program_result {
  int exit_code = -1;  // -1 when the program could not run or did not exit normally
  std::string out;
  std::string err;
};

namespace run_program_detail {

// This process's environment with the run's changes, in the form execve takes.
inline std::vector<std::string> environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

inline std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace run_program_detail

// Runs `args` (the program first, looked up in PATH when it has no '/') in `folder` (empty:
// this process's), with the environment changed by `env` ("NAME=value" sets a variable, "NAME"
// removes it).
// `watch`, when given, sees the standard output so far and the child's process id after each
// piece the child printed (to signal it at a moment of its run, say).
using program_watch = void (*)(const std::string& out, pid_t child, void* context);
inline program_result run_program(std::vector<std::string> args, const std::vector<std::string>& env_changes = {},
                                  const std::string& folder = "", program_watch watch = nullptr,
                                  void* watch_context = nullptr) {
  program_result result;
  std::vector<std::string> env = run_program_detail::environment(env_changes);
  std::vector<char*> argv = run_program_detail::pointers(args), envp = run_program_detail::pointers(env);
  int out_pipe[2], err_pipe[2];
  if (args.empty() || pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int open = 2; open > 0 && child > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(n));
        if (watch && i == 0) watch(result.out, child, watch_context);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}
