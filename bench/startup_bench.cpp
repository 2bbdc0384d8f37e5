// The game's start-up: the time from starting the game program (the zvk beside this benchmark's
// folder, or the one ZVK_GAME names) headless with the demo script until it prints the line saying
// the level has started. Each repetition is one run of the program, timed on the wall clock; the
// median of the runs is the figure to read.
// Measured on a busy 8-core machine (default preset), median of 10 runs, runs of the two programs
// taken in turn: 128-163 ms with Bullet's manifold and algorithm pools, the sweeps' slots, the
// time-of-day slots and the level object states all made in full at start-up; 109-122 ms with
// them made smaller or as they are used. The figure moves by 20-30 ms with the machine's load.
// A later round on the same machine under load 18-27: medians of 10 runs 1,264, 1,549 and 1,533 ms
// wall, while one run takes 0.43-0.45 s of CPU (user + system, about 8,200 first-touch page
// faults): the wall figure is mostly waiting for a processor. The largest shares of the CPU time are
// the loader's relocations, page faults of tables cleared at start-up although they start empty (the
// animation library's entries and rigs) and Bullet's broad phase set-up.
// Where the wall time went (load ~25): the start line went to a pipe, where the C library holds
// the output until 4 KB or exit, so the figure included the first frame, the script and the whole
// shut-down (the line reached the reader 10-90 ms after it was written); the game now flushes it.
// About 230 ms passed before main (loading and relocating the libraries) and 860 ms in start-up
// for 0.42 s of user and 0.30 s of system CPU: the rest was waiting for a processor. The animation
// library and rig table clears now touch only the records used (8,194 -> about 7,000 first-touch
// page faults); this round's medians of 10 runs (load ~30, the test suite beside them) 1,641 ms.
// Later (load 22-31, ten runs of each program in turn, the whole run with the demo script): the
// spatial index, the read devices' request slots and the particle render snapshots were filled by
// start-up code (their records have member initialisers) and are now constant-initialised: about
// 7,170 -> 6,640 first-touch page faults; CPU (user + system) median 0.455 -> 0.485 s, within the
// noise. The rest of the CPU: the dynamic loader (62 libraries, mostly SDL's, and 11,900
// relocations; linking without PIE changed nothing measurable), Bullet's axis sweeps made at their
// full capacities, the object pools' lists laid at static initialisation and reading the data.
// Measured again in a later session (load 16-19, ten runs per median, the two programs in turn, three
// rounds each pinned to one core and three not): medians 36.6-44.9 ms, one 77.8 ms round when the
// machine's load peaked; the whole run (frames and shut-down included) 44-45 ms of CPU and 6,780
// first-touch page faults; a run that stops at once after main 9.2 ms of CPU (the loader: 62
// libraries, 14,046 symbol bindings of which 237 are the game's own and 3,565 libepoxy's, 3,082
// Bullet's, about 4,500 those of the libraries SDL brings). Instructions to the start line
// (callgrind, 92 million): the loader 21 million (23 %), the game-pad scan through SDL 5.1, the
// tables' XML 8.4, the terrain's height field and collision files 7.0, clearing of tables made at
// start-up 6.8 (item, weapon, particle and animation tables; each below 0.7), the star catalogue
// 2.4, directory listings of files asked for and missing 2.0; no single cost of the game's own
// code above 6 %.
// A later round (load 16-40, default preset, 4 frames headless): 0.35-0.74 s wall and 72.7-73.2 MB
// peak for a run, 1,152 million instructions of which 814 million (71 %) build the eight
// navigation-mesh trees of the four zones (31,200 foot and 8,150 vehicle cells each) as each zone
// loads; the start-up steps 45-130 ms, the level's start 190-360 ms, nearly all of it in "level
// objects". Navpoint placement asks four of the trees during the load, and a tree built only when
// first asked meets the physics memory that a crowded zone's movers filled since. Case-insensitive
// look-ups of missing files listed the data folder 176 times; they keep its names now (42 listings).
// Each run also prints, with "-verbose", the wall time of every start-up step and of every phase
// of the level's start (base/step_times.h); the benchmark reports them as counters in
// milliseconds, "step NAME" and "level NAME", beside the time to the start line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int RUNS = 10;
constexpr const char* STARTED_MARK = "started";

std::string game_path() {
  if (const char* named = std::getenv("ZVK_GAME")) return named;
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "zvk";
  std::string path(self, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // .../build/bench
  return path.substr(0, path.rfind('/')) + "/zvk";
}

// Starts the game with its output on a pipe; returns the read end (-1 when it could not start).
int start_game(const std::string& path, pid_t* child) {
  int fds[2];
  *child = -1;
  if (pipe(fds) != 0) return -1;
  fflush(nullptr);
  *child = fork();
  if (*child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    setenv("ZVK_VIDEO", "null", 1);
    setenv("ZVK_QUIT_AFTER_FRAMES", "1", 1);
    execl(path.c_str(), "zvk", "-verbose", "-script", "demo_explosion.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (*child > 0) return fds[0];
  close(fds[0]);
  return -1;
}

// Reads the game's output into `seen` until the start line; true when it came.
bool wait_for_start(int fd, std::string* seen) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) return false;
    seen->append(buffer, static_cast<size_t>(n));
    if (seen->find(STARTED_MARK) != std::string::npos) return true;
  }
}

// Reads the rest of the output into `seen` and waits for the game; true when it exited 0.
bool finish_game(int fd, pid_t child, std::string* seen) {
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) seen->append(buffer, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The step times of the output's lines "zvk: WHAT "NAME": 1.234 ms", by "PREFIX NAME", and their
// sum "zvk: WHAT total: 12.345 ms" as "PREFIX total".
void read_step_times(const std::string& out, const char* what, const char* prefix,
                     std::map<std::string, double>* times) {
  const std::string head = std::string("zvk: ") + what + " \"";
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
    const size_t name_start = at + head.size();
    const size_t name_end = out.find("\": ", name_start);
    if (name_end == std::string::npos) break;
    const double ms = std::strtod(out.c_str() + name_end + 3, nullptr);
    (*times)[std::string(prefix) + " " + out.substr(name_start, name_end - name_start)] += ms;
  }
  const std::string total = std::string("zvk: ") + what + " total: ";
  if (const size_t at = out.find(total); at != std::string::npos)
    (*times)[std::string(prefix) + " total"] = std::strtod(out.c_str() + at + total.size(), nullptr);
}

void startup_to_level_started(benchmark::State& state) {
  const std::string path = game_path();
  if (access(path.c_str(), X_OK) != 0) {
    state.SkipWithError(("no game program at " + path + " (set ZVK_GAME)").c_str());
    return;
  }
  for (auto _ : state) {
    pid_t child = -1;
    const auto start = std::chrono::steady_clock::now();
    const int fd = start_game(path, &child);
    std::string out;
    const bool started = fd >= 0 && wait_for_start(fd, &out);
    const auto end = std::chrono::steady_clock::now();
    const bool exited = fd >= 0 && finish_game(fd, child, &out);
    if (!started || !exited) {
      state.SkipWithError("the game did not start its level and exit cleanly");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    std::map<std::string, double> times;
    read_step_times(out, "start-up step", "step", &times);
    read_step_times(out, "level start phase", "level", &times);
    for (const auto& [name, ms] : times) state.counters[name] = ms;
  }
}

}  // namespace

// One run per repetition, so the aggregates give the runs' median.
BENCHMARK(startup_to_level_started)
    ->Iterations(1)
    ->Repetitions(RUNS)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
