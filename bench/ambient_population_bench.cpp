// The ambient population in the running game. The demo level runs headless at 1/30 s frames with
// the population manager running as the game runs it (the viewer snapshot, the despawn pass, the
// type bookkeeping, the walking distances, the ambient preloads, the culling and, on alternate
// frames, the pedestrian and the vehicle pass) at the district's Medium targets. The player stands
// beside the western road and is taken 400 m west and back every 300 frames, so that pedestrians
// and cars are placed, left behind and cleared again. After a warm-up of 60 frames, 1800 frames are
// measured on the thread's CPU clock: the manager's passes (every slot of its service table, timed
// by wrapping it) with their mean and 99th percentile per frame (the frames that make a character
// included); as the anchor, the characters' own per-frame passes (every slot of the human pass
// table, timed the same way: the think, rig, locomotion, controller, post-physics and attachment
// passes of the characters the population made and of the level's own), and the rest of the frame.
//
// Measured once on the default build (RelWithDebInfo; 15 cores shared, load about 10): 12 cars
// placed and 11 taken away, 2 pedestrians placed (the demo's walkways have few navpoints) over the
// 1800 frames; the manager's passes 0.0098 ms a frame on average, 0.032 ms at the 99th percentile
// and 0.34 ms at most; the characters' own passes 0.165 ms a frame, so the population costs 5.9 %
// of them; the rest of the frame 0.62 ms.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "ai/population/ambient_culling.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_vehicles.h"
#include "base/console.h"
#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/human_passes.h"

namespace {

constexpr uint32_t WARM_FRAMES = 60;
constexpr uint32_t MEASURED_FRAMES = 1800;
constexpr uint32_t MOVE_EVERY = 300;
constexpr const char* PLACES[2] = {"teleport_player 40 13 -60 90", "teleport_player -360 13 -60 90"};

// The human pass table's slots, each timed by a wrapper of its own.
constexpr world_pass_fn human_pass_table::*SLOTS[] = {
    &human_pass_table::players_update,  &human_pass_table::npcs_think,  &human_pass_table::hazards,
    &human_pass_table::players_rig,     &human_pass_table::npcs_rig,    &human_pass_table::locomotion,
    &human_pass_table::root_motion,     &human_pass_table::controllers, &human_pass_table::post_physics,
    &human_pass_table::players_weapons, &human_pass_table::attachments};
constexpr int SLOT_COUNT = static_cast<int>(sizeof SLOTS / sizeof SLOTS[0]);
world_pass_fn g_saved[SLOT_COUNT] = {};
double g_humans = 0.0;

// The population manager's service slots, each timed the same way.
using population_slot = void (*)();
constexpr population_slot ambient_population_services::*POPULATION_SLOTS[] = {
    &ambient_population_services::preload_humans,        &ambient_population_services::preload_vehicles,
    &ambient_population_services::viewer_update,         &ambient_population_services::despawn_pass,
    &ambient_population_services::walk_distances_update, &ambient_population_services::culling_update,
    &ambient_population_services::peds_update,           &ambient_population_services::vehicles_update};
constexpr int POPULATION_SLOT_COUNT = static_cast<int>(sizeof POPULATION_SLOTS / sizeof POPULATION_SLOTS[0]);
population_slot g_population_saved[POPULATION_SLOT_COUNT] = {};
double g_population = 0.0;  // this frame's time in the manager's passes

template <int I>
void timed_population_slot() {
  const double t0 = bench_thread_seconds();
  if (g_population_saved[I]) g_population_saved[I]();
  g_population += bench_thread_seconds() - t0;
}
template <int... I>
void wrap_population(std::integer_sequence<int, I...>) {
  ambient_population_services& table = ambient_population_services_get();
  ((g_population_saved[I] = table.*POPULATION_SLOTS[I], table.*POPULATION_SLOTS[I] = timed_population_slot<I>), ...);
}
void unwrap_population() {
  ambient_population_services& table = ambient_population_services_get();
  for (int i = 0; i < POPULATION_SLOT_COUNT; ++i) table.*POPULATION_SLOTS[i] = g_population_saved[i];
}

template <int I>
void timed_slot(float dt) {
  const double t0 = bench_thread_seconds();
  if (g_saved[I]) g_saved[I](dt);
  g_humans += bench_thread_seconds() - t0;
}
template <int... I>
void wrap_slots(std::integer_sequence<int, I...>) {
  human_pass_table& table = human_pass_table_get();
  ((g_saved[I] = table.*SLOTS[I], table.*SLOTS[I] = timed_slot<I>), ...);
}
void unwrap_slots() {
  human_pass_table& table = human_pass_table_get();
  for (int i = 0; i < SLOT_COUNT; ++i) table.*SLOTS[i] = g_saved[i];
}

struct findings {
  bool ok = false;
  int frames = 0;
  int spawned = 0;
  int refused = 0;
  int cars_removed = 0;
  int peds_spawned = 0;
  int peds_culled = 0;
  double passes_seconds = 0.0;
  double passes_p99 = 0.0;
  double passes_max = 0.0;
  double humans_seconds = 0.0;  // the characters' own passes
  double rest_seconds = 0.0;    // the rest of the frames
};
findings g_found;
std::vector<double> g_samples;
double g_frame_start = -1.0;

void measure(float) {
  const uint32_t frame = frame_timer_get().frame_count + 1;
  if (frame % MOVE_EVERY == 2) console_execute(PLACES[(frame / MOVE_EVERY) % 2]);
  // The manager's passes of the frame before this observer ran.
  const double spent = g_population;
  g_population = 0.0;
  if (frame == WARM_FRAMES) {
    wrap_population(std::make_integer_sequence<int, POPULATION_SLOT_COUNT>{});
    wrap_slots(std::make_integer_sequence<int, SLOT_COUNT>{});
    g_humans = 0.0;
    g_frame_start = bench_thread_seconds();
  }
  if (frame <= WARM_FRAMES || frame > WARM_FRAMES + MEASURED_FRAMES) return;
  ++g_found.frames;
  g_samples.push_back(spent);
  g_found.passes_seconds += spent;
  if (frame == WARM_FRAMES + MEASURED_FRAMES) {
    g_found.rest_seconds = bench_thread_seconds() - g_frame_start - g_found.passes_seconds;
    g_found.humans_seconds = g_humans;
    unwrap_slots();
    unwrap_population();
    g_found.passes_p99 = bench_percentile(g_samples, 0.99);
    g_found.passes_max = bench_percentile(g_samples, 1.0);
    const ambient_vehicle_stats& v = ambient_vehicles_stats();
    const ambient_culling_stats& c = ambient_culling_stats_get();
    g_found.spawned = v.spawned;
    g_found.refused = v.refused;
    g_found.cars_removed = c.cars_destroyed + c.cars_faded + v.surplus_removed;
    g_found.peds_spawned = ambient_population_counts_get().peds_spawned;
    g_found.peds_culled = ambient_population_counts_get().peds_culled;
    g_found.ok = true;
  }
}

void run_here() {
  g_samples.clear();
  g_samples.reserve(MEASURED_FRAMES);
  bench_game_run("bench ambient population", measure, WARM_FRAMES + MEASURED_FRAMES + 2, 33333);
}

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_AMBIENT_POPULATION_SESSION_FD", "ambient_population_in_the_game",
                                run_here);
}

void ambient_population_in_the_game(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok || f.frames <= 0) {
    state.SkipWithError("the ambient population's session did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.passes_seconds);
  state.counters["frames"] = f.frames;
  state.counters["cars_spawned"] = f.spawned;
  state.counters["cars_refused"] = f.refused;
  state.counters["cars_removed"] = f.cars_removed;
  state.counters["peds_spawned"] = f.peds_spawned;
  state.counters["peds_culled"] = f.peds_culled;
  state.counters["passes_ms_mean"] = 1000.0 * f.passes_seconds / f.frames;
  state.counters["passes_ms_p99"] = 1000.0 * f.passes_p99;
  state.counters["passes_ms_max"] = 1000.0 * f.passes_max;
  state.counters["humans_ms_mean"] = 1000.0 * f.humans_seconds / f.frames;
  state.counters["rest_ms_mean"] = 1000.0 * f.rest_seconds / f.frames;
  state.counters["passes_over_humans"] = f.humans_seconds > 0.0 ? f.passes_seconds / f.humans_seconds : 0.0;
  state.counters["passes_over_rest"] = f.rest_seconds > 0.0 ? f.passes_seconds / f.rest_seconds : 0.0;
}
BENCHMARK(ambient_population_in_the_game)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
