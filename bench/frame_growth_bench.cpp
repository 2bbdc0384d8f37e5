// How the headless frame grows with the characters: the demo level as the game runs it (headless,
// null render device, its clock driven 1/30 s a frame), ambient pedestrians, traffic and army
// events off, the house's soldiers left out, and 0, 10, 50 or 100 demo guards placed on a ring
// 4 to 20 m round the player, each sent walking 25 m straight out from him just before the timing. After
// a warm-up of 120 frames, 300 frames are timed: the whole process's CPU time a frame (the workers'
// jobs too), the main thread's, and every pass of the frame's list on the monotonic clock (each
// pass from its start to the next one's; the time from the list's last pass to the next frame's
// first is the frame's work outside the passes: the render hand-off to the null device, input and
// the frame clock).
// One benchmark runs every count in turn in a fresh copy of this program, three rounds (the counts
// one after another in each round, so that the machine's load falls on all alike), and gives each
// count's min and median over the rounds, the cost of a character (the least-squares slope of the
// medians over the counts, with how well a line fits them) and the load. The per-pass table (each
// pass's median a frame at every count and its cost a character) is printed.
// Measured (default preset, 15 shared cores; three runs of three rounds at load 20 to 88, min /
// median of the runs' medians): the empty frame 0.98 / 1.12 ms of process CPU (the main thread
// 0.69 / 0.81 ms, the render thread drawing to the null device 0.25 ms), a character 34 / 43 us of
// process CPU a frame (the main thread 28 / 35 us); the line fits the counts with r2 0.80 to 0.99
// (the soldiers see the player and their AI's work varies). Telling characters from other objects
// by their exact type before any cast took these to 0.99 / 1.01 ms and 33 / 33 us (27 / 28 us on
// the main thread), within the machine's noise. A character's cost, by subsystem (us a frame,
// median at 100): the character controllers 11 to 13 (the kit's character casts against the
// terrain's triangles), the AI's think 8.5 to 12 (the soldiers investigate and fire), the render
// thread 4 to 6, the animation 5 to 8 of wall time (the pose jobs on the workers, 1.6 to 2 of CPU),
// the spatial index's flush 2.6 to 3 (a group rebuilt each frame re-inserts its 75 members in a
// sweep of its own), the physics step 1.8 to 2.6, the moved objects' render updates 1.1 to 1.9,
// the held weapons' triggers 1.1 to 1.6.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ai/civilian/amb_viz_events.h"
#include "ai/population/ambient_manager.h"
#include "bench/bench_demo_scene.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"

namespace {

constexpr int COUNTS[] = {0, 10, 50, 100};
constexpr int COUNT_CASES = static_cast<int>(sizeof COUNTS / sizeof COUNTS[0]);
constexpr int ROUNDS = 3;
constexpr uint32_t PLACE_FRAME = 5, WALK_FRAME = 100, FIRST_TIMED = 120, TIMED = 300;
constexpr uint32_t FRAMES = FIRST_TIMED + TIMED + 30;  // a margin for the start-up frames
constexpr int64_t FRAME_US = 33333;
constexpr float RING_NEAR = 4.0f, RING_FAR = 20.0f, WALK_M = 25.0f;
constexpr int PASSES_MAX = 160, NAME_CHARS = 40;
constexpr const char* FD_VARIABLE = "ZVK_BENCH_FRAME_GROWTH_FD";
constexpr const char* COUNT_VARIABLE = "ZVK_BENCH_FRAME_GROWTH_CHARACTERS";

// What a session found (plain data: it crosses the pipe).
struct session_figures {
  bool ok = false;
  int placed = 0;
  int frames = 0;
  int passes = 0;
  double walked_m = 0.0;            // a placed character's mean distance over the timed frames
  double process_ms = 0.0;          // the process's CPU a frame, mean
  double thread_ms = 0.0;           // the main thread's CPU a frame, mean
  double wall_ms = 0.0;             // the frame's monotonic time, mean
  double outside_ms = 0.0;          // the frame's monotonic time outside the passes, mean
  double render_ms = 0.0;           // the render thread's CPU a frame, mean
  double workers_ms = 0.0;          // the job workers' CPU a frame, mean
  double pass_ms[PASSES_MAX] = {};  // each pass's monotonic time a frame, mean
  char names[PASSES_MAX][NAME_CHARS] = {};
};

session_figures g_found;
int g_characters = 0;
uint32_t g_frame = 0;
std::vector<object_handle> g_placed;
std::vector<vector3> g_last;

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpu_seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool timed_frame() { return g_frame > FIRST_TIMED && g_frame <= FIRST_TIMED + TIMED; }

// ---- the passes' clock: each pass from its start to the next one's ----

int g_pass = -1;  // the pass running, -1 outside the list
double g_pass_start = 0.0;
int g_last_slot = WORLD_PASS_SLOT_COUNT;

void close_pass(double now) {
  if (g_pass >= 0 && g_pass < PASSES_MAX && timed_frame()) g_found.pass_ms[g_pass] += 1e3 * (now - g_pass_start);
}

void watch(world_pass_slot slot, const char* name) {
  const double now = now_seconds();
  const bool first = slot < g_last_slot;
  g_last_slot = slot;
  if (first) {
    if (timed_frame()) g_found.outside_ms += 1e3 * (now - g_pass_start);
    g_pass = 0;
  } else {
    close_pass(now);
    ++g_pass;
  }
  if (g_pass < PASSES_MAX && !g_found.names[g_pass][0]) {
    std::snprintf(g_found.names[g_pass], NAME_CHARS, "%s", name);
    g_found.passes = std::max(g_found.passes, g_pass + 1);
  }
  g_pass_start = now_seconds();
}

// ---- the scene ----

void place_characters() {
  const player* p = local_player_get();
  const vector3 centre = p ? p->position : world_main().stream_position;
  for (int i = 0; i < g_characters; ++i) {
    const float angle = static_cast<float>(i) * 2.39996f;  // the golden angle spreads them evenly
    const float r = RING_NEAR + (RING_FAR - RING_NEAR) * std::sqrt((static_cast<float>(i) + 0.5f) / 100.0f);
    const vector3 at = bench_on_ground({centre.x + r * std::cos(angle), centre.y, centre.z + r * std::sin(angle)});
    npc* n = bench_place_npc("zvk_demo_guard", at, angle);
    if (!n) break;  // the pool is full
    g_placed.push_back(n->handle);
  }
  g_found.placed = static_cast<int>(g_placed.size());
}

// Every one walks 25 m straight out from the player (a walk of some 17 s, past the timed frames),
// sent before the timing starts so that the paths' planning falls outside it.
void walk_characters() {
  const player* p = local_player_get();
  const vector3 centre = p ? p->position : world_main().stream_position;
  for (object_handle h : g_placed) {
    npc* n = npc_from_handle(h);
    if (!n || n->is_dead()) continue;
    vector3 out = n->position - centre;
    out.y = 0.0f;
    const float length = vector3_length(out);
    if (length < 0.1f) continue;
    human_start_path_move(n, bench_on_ground(n->position + out * (WALK_M / length)), HUMAN_ACTION_ON_FOOT,
                          HUMAN_SUB_WALK, 0, 0);
  }
}

void take_walked() {
  for (size_t i = 0; i < g_placed.size(); ++i) {
    const npc* n = npc_from_handle(g_placed[i]);
    if (!n) continue;
    if (g_frame == FIRST_TIMED) g_last.push_back(n->position);
    if (g_frame > FIRST_TIMED && i < g_last.size()) {
      g_found.walked_m += static_cast<double>(vector3_length(n->position - g_last[i]));
      g_last[i] = n->position;
    }
  }
}

// The CPU time of the process's threads whose name begins with `prefix` (the kernel's run time of
// each, nanoseconds in /proc).
double threads_cpu_seconds(const char* prefix) {
  double sum = 0.0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0.0;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[300], name[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    if (FILE* f = std::fopen(path, "r")) {
      if (!std::fgets(name, sizeof name, f)) name[0] = 0;
      std::fclose(f);
    }
    if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) continue;
    std::snprintf(path, sizeof path, "/proc/self/task/%s/schedstat", task->d_name);
    unsigned long long run_ns = 0;
    if (FILE* f = std::fopen(path, "r")) {
      if (std::fscanf(f, "%llu", &run_ns) != 1) run_ns = 0;
      std::fclose(f);
    }
    sum += 1e-9 * static_cast<double>(run_ns);
  }
  closedir(tasks);
  return sum;
}

double g_render_start = 0.0, g_workers_start = 0.0;

// The render thread's and the workers' CPU over the timed frames.
void take_threads() {
  if (g_frame == FIRST_TIMED) {
    g_render_start = threads_cpu_seconds("Render");
    g_workers_start = threads_cpu_seconds("job worker");
  } else if (g_frame == FIRST_TIMED + TIMED) {
    g_found.render_ms = 1e3 * (threads_cpu_seconds("Render") - g_render_start);
    g_found.workers_ms = 1e3 * (threads_cpu_seconds("job worker") - g_workers_start);
  }
}

double g_process_start = 0.0, g_thread_start = 0.0, g_wall_start = 0.0;

// The frame's last pass: the scene's steps, then the frame's sample.
void frame_pass(float) {
  const double now = now_seconds();
  close_pass(now);
  g_pass = -1;
  g_pass_start = now;
  ++g_frame;
  if (g_frame == 1) world_pass_watch_set(watch);
  if (g_frame == PLACE_FRAME) place_characters();
  if (g_frame == WALK_FRAME) walk_characters();
  take_walked();
  take_threads();
  const double process = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), thread = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
  if (timed_frame()) {
    ++g_found.frames;
    g_found.process_ms += 1e3 * (process - g_process_start);
    g_found.thread_ms += 1e3 * (thread - g_thread_start);
    g_found.wall_ms += 1e3 * (now - g_wall_start);
  }
  g_process_start = process;
  g_thread_start = thread;
  g_wall_start = now;
  g_pass_start = now_seconds();
}

void run_here() {
  const char* count = getenv(COUNT_VARIABLE);
  g_characters = count ? std::atoi(count) : 0;
  ambient_population_set_enabled(false);
  amb_viz_set_enabled(false);
  g_found.ok = bench_game_run("bench frame growth", frame_pass, FRAMES, FRAME_US);
  world_pass_watch_set(nullptr);
  const double frames = g_found.frames > 0 ? g_found.frames : 1;
  g_found.process_ms /= frames;
  g_found.thread_ms /= frames;
  g_found.wall_ms /= frames;
  g_found.outside_ms /= frames;
  g_found.render_ms /= frames;
  g_found.workers_ms /= frames;
  for (double& ms : g_found.pass_ms) ms /= frames;
  g_found.walked_m /= g_found.placed > 0 ? g_found.placed : 1;
  g_found.ok = g_found.ok && g_found.frames == static_cast<int>(TIMED);
}

// One session with `characters` placed, in a fresh copy of this program.
session_figures run_session(int characters) {
  session_figures out;
  setenv(COUNT_VARIABLE, std::to_string(characters).c_str(), 1);
  pid_t child = -1;
  const int fd = bench_session_start(FD_VARIABLE, nullptr, "^frame_growth/", &child);
  if (fd < 0 || !bench_read_all(fd, &out, sizeof out)) out = session_figures{};
  bench_session_end(fd, child);
  unsetenv(COUNT_VARIABLE);
  return out;
}

// ---- the figures ----

struct line_fit {
  double slope = 0.0, intercept = 0.0, r2 = 0.0;
};

line_fit fit(const double* x, const double* y, int n) {
  line_fit f;
  double mx = 0.0, my = 0.0;
  for (int i = 0; i < n; ++i) {
    mx += x[i] / n;
    my += y[i] / n;
  }
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (int i = 0; i < n; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
    syy += (y[i] - my) * (y[i] - my);
  }
  f.slope = sxx > 0.0 ? sxy / sxx : 0.0;
  f.intercept = my - f.slope * mx;
  f.r2 = sxx > 0.0 && syy > 0.0 ? sxy * sxy / (sxx * syy) : 1.0;
  return f;
}

double least(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Each pass's median a frame at every count and its cost a character, for the passes that take
// 5 us or more at some count.
void print_pass_table(const std::vector<session_figures> (&runs)[COUNT_CASES], const double* placed) {
  const session_figures& names = runs[COUNT_CASES - 1][0];
  std::printf("frame_growth: pass medians (us a frame) at");
  for (int c = 0; c < COUNT_CASES; ++c) std::printf(" %g", placed[c]);
  std::printf(" characters, and the cost a character (us)\n");
  auto row = [&](const char* name, auto&& value_of) {
    double medians[COUNT_CASES];
    double most = 0.0;
    for (int c = 0; c < COUNT_CASES; ++c) {
      std::vector<double> v;
      for (const session_figures& s : runs[c]) v.push_back(1e3 * value_of(s));
      medians[c] = bench_median(v);
      most = std::max(most, medians[c]);
    }
    if (most < 5.0) return;
    std::printf("  %-32s", name);
    for (double m : medians) std::printf(" %9.1f", m);
    std::printf("  %7.2f\n", fit(placed, medians, COUNT_CASES).slope);
  };
  for (int p = 0; p < names.passes; ++p) row(names.names[p], [p](const session_figures& s) { return s.pass_ms[p]; });
  row("(outside the passes)", [](const session_figures& s) { return s.outside_ms; });
  row("(render thread CPU)", [](const session_figures& s) { return s.render_ms; });
  row("(job workers CPU)", [](const session_figures& s) { return s.workers_ms; });
  row("(main thread CPU)", [](const session_figures& s) { return s.thread_ms; });
  row("(process CPU)", [](const session_figures& s) { return s.process_ms; });
}

void frame_growth(benchmark::State& state) {
  if (getenv(FD_VARIABLE)) {
    run_here();
    const bool sent = bench_write_all(std::atoi(getenv(FD_VARIABLE)), &g_found, sizeof g_found);
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  std::vector<session_figures> runs[COUNT_CASES];
  for (int r = 0; r < ROUNDS; ++r)
    for (int c = 0; c < COUNT_CASES; ++c) {
      runs[c].push_back(run_session(COUNTS[c]));
      if (!runs[c].back().ok) {
        state.SkipWithError("a demo session did not run");
        return;
      }
    }
  double placed[COUNT_CASES], process_median[COUNT_CASES], thread_median[COUNT_CASES];
  for (int c = 0; c < COUNT_CASES; ++c) {
    std::vector<double> process, thread, walked;
    for (const session_figures& s : runs[c]) {
      process.push_back(s.process_ms);
      thread.push_back(s.thread_ms);
      walked.push_back(s.walked_m);
    }
    placed[c] = runs[c][0].placed;
    process_median[c] = bench_median(process);
    thread_median[c] = bench_median(thread);
    const std::string n = std::to_string(COUNTS[c]);
    state.counters["n" + n + "_placed"] = placed[c];
    state.counters["n" + n + "_process_min_ms"] = least(process);
    state.counters["n" + n + "_process_median_ms"] = process_median[c];
    state.counters["n" + n + "_thread_min_ms"] = least(thread);
    state.counters["n" + n + "_thread_median_ms"] = thread_median[c];
    if (COUNTS[c] > 0) state.counters["n" + n + "_walked_m"] = bench_median(walked);
  }
  const line_fit process = fit(placed, process_median, COUNT_CASES);
  const line_fit thread = fit(placed, thread_median, COUNT_CASES);
  for (auto _ : state) state.SetIterationTime(process_median[0] * 1e-3);
  state.counters["per_character_process_us"] = 1e3 * process.slope;
  state.counters["per_character_thread_us"] = 1e3 * thread.slope;
  state.counters["line_r2"] = process.r2;
  state.counters["rounds"] = ROUNDS;
  state.counters["load"] = bench_load_average();
  print_pass_table(runs, placed);
}

}  // namespace

BENCHMARK(frame_growth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
