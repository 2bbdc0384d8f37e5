// Four demo walkers walking, against posing the same four rigs alone (the anchor). The demo level
// runs headless for 60 frames; then the level's walker and three more of the row "demo_walker" (the
// class pool holds four) stand in a row on the demo ground, each with its stick held forward, and
// 600 frames of 1/30 s follow. Each frame, timed on the thread's CPU clock: ours is every walker's
// step before the physics step (the rig's update and pose, the controls and locomotion, the chassis
// and part bodies' drive, the foot body) and after it (the ground probe, both feet's rays, plant
// tests and leg IK, the pose rebuilt with the overrides); the peer poses the same four rigs again
// (pose and matrices, the animation layer alone). The physics step between them is not timed.
// The session runs once, in a fresh copy of this program (the game starts once per process); its
// findings come back through a pipe.
//
// Figures: see the closing note of the branch that added it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/gameplay.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/anim/anim_pose.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "tests/app/shell_fixture.h"
#include "vehicles/vehicle_update.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t LEVEL_FRAMES = 60;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float FRAME = 1.0f / 30.0f;
constexpr int WALKERS = 4;
constexpr float ROW_X = 60.0f, ROW_Z = -130.0f, SPACING_X = 16.0f;
constexpr float GROUND_Y = 10.0f;  // the demo site's ground where no terrain answers
constexpr int32_t WALK_MS = 10 * 60 * 1000;
// Somebody sits in each walker (a handle no object has), so that none lowers itself to rest.
constexpr object_handle BENCH_DRIVER = 0x8800fffe;

struct findings {
  bool ok = false;
  int walkers = 0;
  float walked = 0.0f;  // the least distance a walker covered
  int feet_weighted = 0;
  bench_side_figures side;
};
findings g_found;
bool g_measured = false;

std::vector<walker*> gather_walkers() {
  world* w = &world_main();
  std::vector<walker*> walkers;
  for (int i = 0; i < w->object_count; ++i)
    if (walker* k = walker_from_object(w->objects[i])) walkers.push_back(k);
  while (static_cast<int>(walkers.size()) < WALKERS) {
    prop_block block;
    float xyz[3] = {ROW_X, GROUND_Y, ROW_Z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("demo_walker", &block, pk_vehicle_type);
    walker* k = walker_from_object(object_create(w, object_type_id("walker"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!k) break;
    walkers.push_back(k);
  }
  return walkers;
}

bool place(const std::vector<walker*>& walkers) {
  for (size_t i = 0; i < walkers.size(); ++i) {
    walker* k = walkers[i];
    const float x = ROW_X + static_cast<float>(i) * SPACING_X;
    float y = GROUND_Y;
    if (!terrain_height_at(x, ROW_Z, false, &y, nullptr)) y = GROUND_Y;
    k->set_transform(vector3{x, y, ROW_Z}, matrix33{}, true);
    if (!k->model_active && !k->stream_in_out(true)) return false;
    if (!k->model_active) return false;
    k->set_transform(vector3{x, y, ROW_Z}, matrix33{}, true);
    k->driver_handle = BENCH_DRIVER;
    walker_reset_controls(k, 2, 0);
    if (!walker_walk_for(k, 1.0f, 0.0f, WALK_MS, 0)) return false;
  }
  return true;
}

// The peer: the same rigs posed again, pose and matrices, with the overrides they hold.
void pose_again(const std::vector<walker*>& walkers) {
  for (walker* k : walkers)
    if (anim_player_compute_pose(k->rig_id, k->pose_local, nullptr, 0) > 0)
      anim_player_build_matrices(k->rig_id, k->pose_local, nullptr, 0);
}

void measure(float) {
  if (g_measured || frame_timer_get().frame_count + 1 < LEVEL_FRAMES) return;
  g_measured = true;
  const std::vector<walker*> walkers = gather_walkers();
  if (walkers.empty() || !place(walkers)) return;
  g_found.walkers = static_cast<int>(walkers.size());
  std::vector<vector3> starts;
  for (walker* k : walkers) starts.push_back(k->position);
  std::vector<double> ours, peer;
  for (int frame = 0; frame < FRAMES; ++frame) {
    const double t0 = bench_thread_seconds();
    for (walker* k : walkers) {
      // The driver's stick each frame (the held one takes its place), as the player's controls give it.
      walker_set_move_input(k, 0.0f, 0.0f);
      vehicle_update_hooks_get().rig_update(k, FRAME);
      walker_pre_physics_update(k, FRAME);
    }
    const double t1 = bench_thread_seconds();
    physics_world_step();
    const double t2 = bench_thread_seconds();
    for (walker* k : walkers) walker_post_physics_update(k, FRAME);
    const double t3 = bench_thread_seconds();
    pose_again(walkers);
    const double t4 = bench_thread_seconds();
    ours.push_back((t1 - t0) + (t3 - t2));
    peer.push_back(t4 - t3);
    game_clock_advance(FRAME_US, FRAME_US);
  }
  g_found.walked = 1e9f;
  for (size_t i = 0; i < walkers.size(); ++i) {
    g_found.walked = std::min(g_found.walked, vector3_distance(walkers[i]->position, starts[i]));
    for (const walker_leg& leg : walkers[i]->legs) g_found.feet_weighted += leg.ik_weight > 0.0f;
  }
  g_found.side = bench_side_figures_of(ours, peer);
  for (walker* k : walkers) k->driver_handle = OBJECT_HANDLE_NONE;
  g_found.ok = true;
}

void run_here() { bench_game_run("bench walkers", measure, LEVEL_FRAMES, FRAME_US); }

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_WALKERS_SESSION_FD", "walker_steps_against_posing", run_here);
}

void walker_steps_against_posing(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok) {
    state.SkipWithError("the walker session did not run (the demo level or its walkers did not build)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.side.ours_median);
  state.counters["walkers"] = f.walkers;
  state.counters["least_walked_m"] = f.walked;
  state.counters["feet_weighted"] = f.feet_weighted;
  bench_side_figures_report(state, f.side);
}
BENCHMARK(walker_steps_against_posing)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
