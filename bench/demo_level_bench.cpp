// The demo level as the game runs it, headless in this process (the game's own clock driven, the
// work timed on the wall clock), measured in one session of 600 frames with the scripted charge:
//  - demo_world_frame: the gameplay frame's world work (destruction manager, physics step, the
//    after-step passes, the world update) per frame; mean and 99th percentile, against the anchor
//    demo_world_frame_anchor_budget, the 16.7 ms frame.
//  - demo_destruction_pass_1024: after the last frame, one destruction pass of 1,024 requests
//    (explosions and direct hits spread over the house, the tower and the wall; handlers and
//    fracture included), against the anchor demo_destruction_pass_anchor_empty_handlers: the same
//    1,024 requests queued and walked by the same pass with handlers that do nothing.
//  - demo_destruction_passes_16384: after that, 16 more passes of 1,024 requests each (the queue
//    holds 1,024) over what is left of the buildings, 16,384 requests in all, timed together
//    against the 8 ms goal.
// The session runs once, in a fresh copy of this program. Measured on a busy 8-core machine: a
// world frame 0.05-0.09 ms on average (0.3-0.5 % of the frame), 0.09-0.45 ms at the 99th
// percentile; the pass of 1,024 requests 1.3-2.3 ms (0.27-0.46 of the 5 ms goal), 120-270x the
// walk with empty handlers (nearly all of it the handlers' piece damage and the fracture passes).
// Later, on the same machine under a load of 20 to 25: the pass 7.9-14.2 ms (670-890x the walk)
// while each piece's anchor query also measured its own building's body in the broad phase; with
// the query gathering the bodies around the building once, 1.3-4.2 ms (130-280x), of which the
// anchor contacts 0.5-2.4 ms; the 16 passes of 1,024 after it 3.0-4.5 ms. Measured again (three
// sessions, load ~30): the pass 1.73, 2.14 and 7.07 ms (anchor contacts 1.25 ms in the second), the
// 16 passes 3.46, 7.75 and 7.99 ms.
// Measured again in a later session (load 16-19, pinned to one core, five sessions of each program
// in turn, wall and the thread's processor time within 1 %): the pass of 1,024 requests 1.04-1.13 ms
// (median 1.09), of which the anchor contacts 0.37-0.41 ms, and the 16 passes 2.86-3.02 ms (median
// 2.96); with the impulse table's reset clearing only the slots in use (it cleared 16 KB twice a
// pass, and so every frame), the anchor query skipping the terrain's triangles under pieces that
// stand clear above them, and the box tree testing nodes against the blast sphere in the boxes' own
// units: 0.99-1.12 ms (median 1.01), contacts 0.31-0.33 ms, the 16 passes 2.63-2.81 ms (median
// 2.70). Instructions (callgrind, the session's 18 passes): 48.2 -> 43.9 million, the sphere
// queries 12.7 -> 9.7 million, the anchor contacts 3.6 -> 2.8 million. The rest is spread over the
// handlers' per-piece work (damage, box transforms, the blast's reach) and the fracture passes.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/gameplay.h"
#include "base/frame_timer.h"
#include "bench/bench_session.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "effects/explosion_table.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "tests/app/shell_fixture.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 600;
constexpr double FRAME_BUDGET_MS = 1000.0 / 60.0;
constexpr int MANY_PASSES = 16;
constexpr double MANY_GOAL_MS = 8.0;

struct session {
  bool ran = false;
  bool ok = false;         // the game ran its frames
  bool passes_ok = false;  // the two passes were timed
  std::vector<double> frame_ms;
  double pass_ms = 0.0, anchor_ms = 0.0, many_ms = 0.0;
  double pass_contacts_ms = 0.0;                // of pass_ms, in the anchor contacts
  double pass_cpu_ms = 0.0, many_cpu_ms = 0.0;  // the thread's processor time
  int pass_requests = 0, anchor_requests = 0, many_requests = 0;
};
session g_session;
std::chrono::steady_clock::time_point g_frame_start;

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// This thread's processor time in ms: the pass runs on one thread, and on a loaded machine its wall
// time counts the time others had the core.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<zvk_mover*> placed_buildings() {
  std::vector<zvk_mover*> out;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (m->shape && !(m->mover_flags & MOVER_DEBRIS)) out.push_back(m);
  }
  return out;
}

// 1,024 requests over the buildings, the same every time: every fourth an explosion at a point of
// the building's box, the others direct hits on three pieces.
int queue_requests(const std::vector<zvk_mover*>& buildings) {
  destruction_queue_reset();
  const explosion_info* grenade_row = explosion_info_from_name("grenade");
  const int grenade = grenade_row ? grenade_row->id : 255;
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < 4 * DESTRUCTION_QUEUE_CAPACITY && destruction_queue_count() < DESTRUCTION_QUEUE_CAPACITY; ++i) {
    zvk_mover* b = buildings[static_cast<size_t>(i) % buildings.size()];
    vector3 min, max;
    b->get_world_bbox(&min, &max);
    const vector3 at{min.x + (max.x - min.x) * (next() % 1000) / 1000.0f,
                     min.y + (max.y - min.y) * (next() % 1000) / 1000.0f,
                     min.z + (max.z - min.z) * (next() % 1000) / 1000.0f};
    if (i % 4 == 0) {
      destruction_queue_add_explosion(b->handle, OBJECT_HANDLE_NONE, grenade, 0.5f, at, {0, 1, 0}, false);
    } else {
      const uint32_t pieces = b->shape->base->piece_count;
      direct_hit_entry hits[3];
      for (direct_hit_entry& h : hits) h = {static_cast<int32_t>(next() % pieces), 400 + next() % 800};
      destruction_queue_add_direct_hit(b->handle, OBJECT_HANDLE_NONE, 3, hits, at, {1, 0, 0}, false);
    }
  }
  return destruction_queue_count();
}

// The anchor contacts the pass asks for, timed within it.
double g_contacts_ms = 0.0;
bool (*g_game_contacts)(zvk_mover*, anchor_contact_fn, void*) = nullptr;

bool timed_contacts(zvk_mover* mover, anchor_contact_fn contact, void* user) {
  const auto start = std::chrono::steady_clock::now();
  const bool answered = g_game_contacts(mover, contact, user);
  g_contacts_ms += ms_since(start);
  return answered;
}

void measure_passes() {
  const std::vector<zvk_mover*> buildings = placed_buildings();
  if (buildings.empty()) return;
  g_game_contacts = dynamic_links_hooks_get().contacts;
  dynamic_links_hooks_get().contacts = timed_contacts;
  for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) destruction_handler_set(k, [](destruction_request&) {});
  g_session.anchor_requests = queue_requests(buildings);
  auto start = std::chrono::steady_clock::now();
  destruction_queue_process();
  g_session.anchor_ms = ms_since(start);
  destruction_handlers_install(&destruction_queue_hooks_get());
  g_session.pass_requests = queue_requests(buildings);
  start = std::chrono::steady_clock::now();
  g_contacts_ms = 0.0;
  const double cpu_start = thread_cpu_ms();
  destruction_queue_process();
  g_session.pass_ms = ms_since(start);
  g_session.pass_cpu_ms = thread_cpu_ms() - cpu_start;
  g_session.pass_contacts_ms = g_contacts_ms;
  for (int pass = 0; pass < MANY_PASSES; ++pass) {
    // Fracture makes new buildings and takes pieces away: the requests go to what stands now.
    const std::vector<zvk_mover*> standing = placed_buildings();
    if (standing.empty()) break;
    g_session.many_requests += queue_requests(standing);
    start = std::chrono::steady_clock::now();
    const double many_start = thread_cpu_ms();
    destruction_queue_process();
    g_session.many_ms += ms_since(start);
    g_session.many_cpu_ms += thread_cpu_ms() - many_start;
  }
  g_session.passes_ok = true;
}

void frame_begin(float) { g_frame_start = std::chrono::steady_clock::now(); }
void frame_end(float) {
  g_session.frame_ms.push_back(ms_since(g_frame_start));
  // The main loop asks to quit when the frame count reaches the last frame: this is it.
  if (!g_session.passes_ok && frame_timer_get().frame_count + 1 >= FRAMES) measure_passes();
}

// One game session in this process: the demo level, the charge, 600 frames and the passes after
// the last.
void run_here() {
  char home[] = "/tmp/zvk_bench_XXXXXX";
  if (!mkdtemp(home)) return;
  setenv("ZVK_HOME", home, 1);
  shell_test::reset_shell();
  if (!game_wiring_install() || !world_pass_add(WORLD_PASS_CONTROL_CONTEXT, "bench frame start", frame_begin) ||
      !world_pass_add(WORLD_PASS_CHECKPOINT, "bench frame end", frame_end))
    return;
  std::string program = "zvk", option = "-script", script = "demo_explosion.txt";
  char* argv[] = {program.data(), option.data(), script.data()};
  app_options options;
  options.quit_after_frames = FRAMES;
  options.headless = true;
  app_run_summary summary;
  g_session.ok = app_run(3, argv, options, &summary) == 0;
  std::string cleanup = std::string("rm -rf ") + home;
  if (std::system(cleanup.c_str()) != 0) fprintf(stderr, "bench: %s was not removed\n", home);
}

constexpr const char* SESSION_FD = "ZVK_BENCH_DEMO_SESSION_FD";

// The session runs in a fresh copy of this program (the game starts once per process, and the
// other benchmarks leave their own state behind); its findings come back through a pipe.
const session& run_session() {
  if (g_session.ran) return g_session;
  g_session.ran = true;
  if (const char* fd_text = getenv(SESSION_FD)) {
    const int fd = atoi(fd_text);
    run_here();
    const uint64_t frames = g_session.frame_ms.size();
    const bool sent = bench_write_all(fd, &g_session.ok, sizeof g_session.ok) &&
                      bench_write_all(fd, &g_session.passes_ok, sizeof g_session.passes_ok) &&
                      bench_write_all(fd, &g_session.pass_ms, sizeof g_session.pass_ms) &&
                      bench_write_all(fd, &g_session.anchor_ms, sizeof g_session.anchor_ms) &&
                      bench_write_all(fd, &g_session.pass_requests, sizeof g_session.pass_requests) &&
                      bench_write_all(fd, &g_session.anchor_requests, sizeof g_session.anchor_requests) &&
                      bench_write_all(fd, &g_session.many_ms, sizeof g_session.many_ms) &&
                      bench_write_all(fd, &g_session.pass_contacts_ms, sizeof g_session.pass_contacts_ms) &&
                      bench_write_all(fd, &g_session.pass_cpu_ms, sizeof g_session.pass_cpu_ms) &&
                      bench_write_all(fd, &g_session.many_cpu_ms, sizeof g_session.many_cpu_ms) &&
                      bench_write_all(fd, &g_session.many_requests, sizeof g_session.many_requests) &&
                      bench_write_all(fd, &frames, sizeof frames) &&
                      bench_write_all(fd, g_session.frame_ms.data(), frames * sizeof(double));
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  pid_t child = -1;
  const int fd = bench_session_start(SESSION_FD, nullptr, "bm_demo_world_frame/", &child);
  uint64_t frames = 0;
  bool ok = fd >= 0 && bench_read_all(fd, &g_session.ok, sizeof g_session.ok) &&
            bench_read_all(fd, &g_session.passes_ok, sizeof g_session.passes_ok) &&
            bench_read_all(fd, &g_session.pass_ms, sizeof g_session.pass_ms) &&
            bench_read_all(fd, &g_session.anchor_ms, sizeof g_session.anchor_ms) &&
            bench_read_all(fd, &g_session.pass_requests, sizeof g_session.pass_requests) &&
            bench_read_all(fd, &g_session.anchor_requests, sizeof g_session.anchor_requests) &&
            bench_read_all(fd, &g_session.many_ms, sizeof g_session.many_ms) &&
            bench_read_all(fd, &g_session.pass_contacts_ms, sizeof g_session.pass_contacts_ms) &&
            bench_read_all(fd, &g_session.pass_cpu_ms, sizeof g_session.pass_cpu_ms) &&
            bench_read_all(fd, &g_session.many_cpu_ms, sizeof g_session.many_cpu_ms) &&
            bench_read_all(fd, &g_session.many_requests, sizeof g_session.many_requests) &&
            bench_read_all(fd, &frames, sizeof frames) && frames <= 100000;
  if (ok) {
    g_session.frame_ms.resize(frames);
    ok = bench_read_all(fd, g_session.frame_ms.data(), frames * sizeof(double));
  }
  bench_session_end(fd, child);
  if (!ok) {
    g_session = session{};
    g_session.ran = true;
  }
  return g_session;
}

void bm_demo_world_frame(benchmark::State& state) {
  const session& s = run_session();
  if (!s.ok || s.frame_ms.empty()) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  std::vector<double> sorted = s.frame_ms;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0.0;
  for (double v : sorted) sum += v;
  const double mean = sum / static_cast<double>(sorted.size());
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  for (auto _ : state) state.SetIterationTime(mean / 1000.0);
  state.counters["frames"] = static_cast<double>(sorted.size());
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = p99;
  state.counters["mean_vs_anchor"] = mean / FRAME_BUDGET_MS;
  state.counters["p99_vs_anchor"] = p99 / FRAME_BUDGET_MS;
}
BENCHMARK(bm_demo_world_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void bm_demo_world_frame_anchor_budget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(FRAME_BUDGET_MS / 1000.0);
}
BENCHMARK(bm_demo_world_frame_anchor_budget)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void bm_demo_destruction_pass_1024(benchmark::State& state) {
  const session& s = run_session();
  if (!s.ok || !s.passes_ok) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(s.pass_ms / 1000.0);
  state.counters["requests"] = s.pass_requests;
  state.counters["vs_anchor"] = s.anchor_ms > 0.0 ? s.pass_ms / s.anchor_ms : 0.0;
  state.counters["vs_2ms_goal"] = s.pass_ms / 2.0;
  state.counters["contacts_ms"] = s.pass_contacts_ms;
  state.counters["cpu_ms"] = s.pass_cpu_ms;
}
BENCHMARK(bm_demo_destruction_pass_1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void bm_demo_destruction_passes_16384(benchmark::State& state) {
  const session& s = run_session();
  if (!s.ok || !s.passes_ok || s.many_requests == 0) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(s.many_ms / 1000.0);
  state.counters["requests"] = s.many_requests;
  state.counters["vs_8ms_goal"] = s.many_ms / MANY_GOAL_MS;
  state.counters["cpu_ms"] = s.many_cpu_ms;
}
BENCHMARK(bm_demo_destruction_passes_16384)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void bm_demo_destruction_pass_anchor_empty_handlers(benchmark::State& state) {
  const session& s = run_session();
  if (!s.ok || !s.passes_ok) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(s.anchor_ms / 1000.0);
  state.counters["requests"] = s.anchor_requests;
}
BENCHMARK(bm_demo_destruction_pass_anchor_empty_handlers)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
