// The AI's share of a gameplay frame with 64 VIZ soldiers of the house's type in the demo level as
// the game runs it (headless, its clock driven 1/30 s a frame): the soldiers stand on a ring of
// 14 m round the demo house's north-west corner, facing in, and the player walks a slow circle
// among them, so that they see him, plan and fight him (the demo house's three cover nodes and the
// wall's three are in reach of some). After a warm-up, 600 frames are timed on the wall clock:
// every pass of the AI and the navigation ("ai frame update" with the queues, budgets and grants,
// "navigation frame update", "navigation repair", "ai sight pairs" with the pair table's rays,
// and "npcs' think" with the stimulus drain, the checks, the awareness updates, the granted
// replans and the path requests). The session runs in a fresh copy of this program.
// Budget (one core): the whole AI and navigation frame within 3 ms (mean); the think pass, which
// holds the 8 granted replans, is given on its own ("think_mean_ms", "think_p99_ms") against the
// replans' 1 ms (2 ms at the 99th percentile): it bounds them from above.
// Measured (default preset, 8 cores at a load of 21 to 36, two runs): the AI and navigation frame
// 0.68 and 0.70 ms mean (99th percentile 1.11 and 1.28 ms), a quarter of its budget; the think pass
// 0.58 and 0.60 ms mean (99th percentile 1.02 and 1.07 ms), with 1.79 replans granted a frame on
// average and at most 8 in one. Not measured here: the replans alone. The anchors run in the same
// program (--benchmark_filter='ai_frame_64|bm_ai_plan_search|nav_cell_'): the path queries on the
// demo zone's foot mesh against Detour's findPath (bench/nav_path_bench.cpp) and the plan searches
// against the textbook A* (bench/ai_plan_bench.cpp). One such run (load about 8): the frame 0.53 ms
// mean (99th percentile 1.01 ms), the think pass 0.44 ms; the walking route at 0.44-0.46 of
// findPath with findStraightPath, the raw search at 0.50-0.52 of findPath; the plan search at
// 1.03-1.05 times the textbook A*'s speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/planner/ai_run_counts.h"
#include "app/gameplay.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t PLACE_FRAME = 5, FIRST_TIMED = 90, TIMED = 600;
constexpr uint32_t FRAMES = FIRST_TIMED + TIMED;
constexpr int64_t FRAME_US = 33333;
constexpr int SOLDIERS = 64;
constexpr double BUDGET_MS = 3.0, REPLANS_BUDGET_MS = 1.0;
const vector3 CENTRE{52.0f, 10.0f, -40.0f};  // north-west of the demo house
constexpr float RING = 14.0f, WALK = 6.0f;   // the soldiers' ring and the player's circle
constexpr float DEGREES = 3.14159265f / 180.0f;

const char* const AI_PASSES[] = {"ai frame update", "navigation frame update", "navigation repair", "ai sight pairs",
                                 "npcs' think"};
constexpr const char* THINK_PASS = "npcs' think";

bool is_ai_pass(const char* name) {
  for (const char* pass : AI_PASSES)
    if (std::strcmp(pass, name) == 0) return true;
  return false;
}

struct session {
  bool ok = false;
  int placed = 0;
  int64_t replans = 0;
  int32_t most_replans = 0;
  std::vector<double> frame_ms, think_ms;
};
session g_session;
uint32_t g_frame = 0;

using clock_type = std::chrono::steady_clock;
clock_type::time_point g_pass_start;
bool g_in_ai_pass = false, g_in_think = false;
double g_frame_ms = 0.0, g_think_ms = 0.0;
int g_last_slot = WORLD_PASS_SLOT_COUNT;
int64_t g_replans_before = 0;

// Each pass's time runs from its start to the next pass's start; a lower slot begins a frame.
void watch(world_pass_slot slot, const char* name) {
  const clock_type::time_point now = clock_type::now();
  const double ms = std::chrono::duration<double, std::milli>(now - g_pass_start).count();
  if (g_in_ai_pass) g_frame_ms += ms;
  if (g_in_think) g_think_ms += ms;
  if (slot < g_last_slot) {
    if (g_frame > FIRST_TIMED) {
      g_session.frame_ms.push_back(g_frame_ms);
      g_session.think_ms.push_back(g_think_ms);
    }
    g_frame_ms = g_think_ms = 0.0;
  }
  g_last_slot = slot;
  g_in_ai_pass = is_ai_pass(name);
  g_in_think = std::strcmp(name, THINK_PASS) == 0;
  g_pass_start = clock_type::now();
}

void place_all() {
  for (int i = 0; i < SOLDIERS; ++i) {
    const float angle = 360.0f * DEGREES * static_cast<float>(i) / SOLDIERS;
    vector3 at{CENTRE.x + RING * std::cos(angle), CENTRE.y, CENTRE.z + RING * std::sin(angle)};
    float height = 0.0f;
    if (terrain_height_at(at.x, at.z, false, &height, nullptr)) at.y = height + 0.5f;
    prop_block block;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_soldier", &block, pk_npc_type);
    object* o = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    npc* n = npc_from_handle(o ? o->handle : OBJECT_HANDLE_NONE);
    if (!n) break;  // the pool is full
    const float heading = std::atan2(CENTRE.x - at.x, CENTRE.z - at.z);
    human_place(n, n->position, matrix33_make_euler(0.0f, 0.0f, heading));
    ++g_session.placed;
  }
}

// The player walks a circle of 6 m round the centre, a turn in 20 s.
void move_player() {
  player* p = local_player_get();
  if (!p) return;
  const float angle = 360.0f * DEGREES * static_cast<float>(g_frame) / 600.0f;
  vector3 at{CENTRE.x + WALK * std::cos(angle), p->position.y, CENTRE.z + WALK * std::sin(angle)};
  float height = 0.0f;
  if (terrain_height_at(at.x, at.z, false, &height, nullptr)) at.y = height;
  human_place(p, at, matrix33_make_euler(0.0f, 0.0f, angle + 90.0f * DEGREES));
  p->hit_points = static_cast<float>(p->max_hit_points);  // he lasts the fire
}

void frame_pass(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame > PLACE_FRAME) move_player();
  const ai_run_counts counts = ai_run_counts_get();
  if (g_frame == FIRST_TIMED) g_replans_before = counts.replans_granted;
  if (g_frame > FIRST_TIMED) {
    g_session.replans = counts.replans_granted - g_replans_before;
    g_session.most_replans = counts.replans_most_in_frame;
  }
}

void run_here() {
  world_pass_watch_set(watch);
  g_session.ok = bench_game_run("bench ai", frame_pass, FRAMES, FRAME_US);
  world_pass_watch_set(nullptr);
}

constexpr const char* SESSION_FD = "ZVK_BENCH_AI_FRAME_SESSION_FD";

bool send_times(int fd, const std::vector<double>& times) {
  const uint64_t count = times.size();
  return bench_write_all(fd, &count, sizeof count) && bench_write_all(fd, times.data(), count * sizeof(double));
}
bool read_times(int fd, std::vector<double>* times) {
  uint64_t count = 0;
  if (!bench_read_all(fd, &count, sizeof count) || count > 100000) return false;
  times->resize(count);
  return bench_read_all(fd, times->data(), count * sizeof(double));
}

// The copy runs its session and sends it back; the caller reads it.
session run_session() {
  session out;
  if (getenv(SESSION_FD)) {
    const int fd = atoi(getenv(SESSION_FD));
    run_here();
    const bool sent = bench_write_all(fd, &g_session.ok, sizeof g_session.ok) &&
                      bench_write_all(fd, &g_session.placed, sizeof g_session.placed) &&
                      bench_write_all(fd, &g_session.replans, sizeof g_session.replans) &&
                      bench_write_all(fd, &g_session.most_replans, sizeof g_session.most_replans) &&
                      send_times(fd, g_session.frame_ms) && send_times(fd, g_session.think_ms);
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  pid_t child = -1;
  const int fd = bench_session_start(SESSION_FD, nullptr, "ai_frame_64/", &child);
  const bool ok = fd >= 0 && bench_read_all(fd, &out.ok, sizeof out.ok) &&
                  bench_read_all(fd, &out.placed, sizeof out.placed) &&
                  bench_read_all(fd, &out.replans, sizeof out.replans) &&
                  bench_read_all(fd, &out.most_replans, sizeof out.most_replans) && read_times(fd, &out.frame_ms) &&
                  read_times(fd, &out.think_ms);
  bench_session_end(fd, child);
  if (!ok) out = session{};
  return out;
}

void mean_and_p99(std::vector<double> times, double* mean, double* p99) {
  std::sort(times.begin(), times.end());
  double sum = 0.0;
  for (double v : times) sum += v;
  *mean = times.empty() ? 0.0 : sum / static_cast<double>(times.size());
  *p99 = times.empty() ? 0.0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void ai_frame_64(benchmark::State& state) {
  const session s = run_session();
  if (!s.ok || s.frame_ms.empty()) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  double mean = 0.0, p99 = 0.0, think_mean = 0.0, think_p99 = 0.0;
  mean_and_p99(s.frame_ms, &mean, &p99);
  mean_and_p99(s.think_ms, &think_mean, &think_p99);
  for (auto _ : state) state.SetIterationTime(mean / 1000.0);
  state.counters["soldiers"] = s.placed;
  state.counters["frames"] = static_cast<double>(s.frame_ms.size());
  state.counters["replans_a_frame"] = static_cast<double>(s.replans) / static_cast<double>(s.frame_ms.size());
  state.counters["most_replans"] = s.most_replans;
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = p99;
  state.counters["think_mean_ms"] = think_mean;
  state.counters["think_p99_ms"] = think_p99;
  state.counters["mean_vs_budget"] = mean / BUDGET_MS;
  state.counters["think_vs_replans_budget"] = think_mean / REPLANS_BUDGET_MS;
}

}  // namespace

BENCHMARK(ai_frame_64)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
