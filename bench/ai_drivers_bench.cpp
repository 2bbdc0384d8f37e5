// AI drivers in the running game. The demo level runs headless at 1/30 s frames; after 60 frames
// cars of the demo car's row are created along the demo roads (as many as the game's automobile
// pool holds, up to 100), a soldier seated in each, and each is sent along the roads to the far
// end of the eastern road with `drive_to`'s order. Then 600 frames run with the physics step and
// the vehicle model: route progress, steer target, speed plan, pedals, avoidance probes and
// junctions every frame. The driving layer's own time (the vehicles' AI pass with its
// housekeeping and junction membership, and every car's drive step) is timed on the thread's CPU
// clock by wrapping its two vehicle hooks, and so is the whole frame (from one checkpoint pass to
// the next). The figures: the driving layer's mean per frame and per car, and the whole frame's.
//
// Figures: see the closing note of the branch that added it.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/driving/drive_request.h"
#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/human.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t WARM_FRAMES = 60;
constexpr uint32_t MEASURED_FRAMES = 600;
constexpr int CARS_WANTED = 100;

struct findings {
  bool ok = false;
  int cars = 0;
  int driving_at_end = 0;
  double layer_seconds = 0.0;  // the driving layer over the measured frames
  double frame_seconds = 0.0;  // whole frames over the same
  int frames = 0;
};
findings g_found;

double g_layer = 0.0;
double g_frame_start = -1.0;
std::vector<object_handle> g_cars;

void (*g_vehicles_pass)() = nullptr;
void (*g_follow)(vehicle*) = nullptr;

void timed_vehicles_pass() {
  const double t0 = bench_thread_seconds();
  if (g_vehicles_pass) g_vehicles_pass();
  g_layer += bench_thread_seconds() - t0;
}

void timed_follow(vehicle* v) {
  const double t0 = bench_thread_seconds();
  if (g_follow) g_follow(v);
  g_layer += bench_thread_seconds() - t0;
}

object_handle place(const char* class_name, const char* key_text, const prop_key& key, const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(key_text, &block, key);
  object* made = object_create(&world_main(), object_type_id(class_name), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

// Cars in rows along the western road (facing east) and the eastern road south of the junction
// (facing north), 9 m apart, two lanes.
void make_cars() {
  matrix33 east;
  east.forward = {1, 0, 0};
  east.right = {0, 0, -1};
  const matrix33 north;
  for (int i = 0; i < CARS_WANTED; ++i) {
    const bool west = i % 2 == 0;
    const int k = i / 2;
    const float lane = (k % 2 == 0) ? -1.8f : 1.8f;
    const float along = 9.0f * static_cast<float>(k / 2);
    const vector3 at =
        west ? vector3{20.0f + along, 11.0f, -110.0f + lane} : vector3{125.0f + lane, 11.0f, -125.0f - along};
    if (along > 95.0f && west) continue;
    const object_handle car = place("automobile", "demo_car", pk_vehicle_type, at);
    vehicle* v = vehicle_from_handle(car);
    if (!v) break;
    v->set_transform(at, west ? east : north, true);
    human* driver = human_from_handle(place("npc", "zvk_demo_guard", pk_npc_type, at + vector3{0, 0, 3}));
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    if (!driver || !human_enter_vehicle(driver, v, &request)) continue;
    if (drive_order_give(v, {125.0f, 10.0f, -40.0f}, true)) g_cars.push_back(car);
  }
}

void measure(float) {
  const uint32_t frame = frame_timer_get().frame_count + 1;
  if (frame == WARM_FRAMES) {
    make_cars();
    vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
    g_vehicles_pass = hooks.vehicles_pass;
    g_follow = hooks.drive_follow_path;
    hooks.vehicles_pass = timed_vehicles_pass;
    hooks.drive_follow_path = timed_follow;
    g_found.cars = static_cast<int>(g_cars.size());
    g_layer = 0.0;
    g_frame_start = bench_thread_seconds();
    return;
  }
  if (frame <= WARM_FRAMES || frame > WARM_FRAMES + MEASURED_FRAMES) return;
  ++g_found.frames;
  if (frame == WARM_FRAMES + MEASURED_FRAMES) {
    g_found.frame_seconds = bench_thread_seconds() - g_frame_start;
    g_found.layer_seconds = g_layer;
    for (object_handle h : g_cars) {
      const drive_order* o = drive_order_of(h);
      if (o && o->result == DRIVE_REQUEST_DRIVING) ++g_found.driving_at_end;
    }
    vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
    hooks.vehicles_pass = g_vehicles_pass;
    hooks.drive_follow_path = g_follow;
    g_found.ok = g_found.cars > 0;
  }
}

void run_here() {
  g_cars.clear();
  bench_game_run("bench ai drivers", measure, WARM_FRAMES + MEASURED_FRAMES + 2, 33333);
}

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_AI_DRIVERS_SESSION_FD", "ai_drivers_in_the_game", run_here);
}

void ai_drivers_in_the_game(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok || f.frames <= 0) {
    state.SkipWithError("the AI drivers' session did not run (no car was made)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.layer_seconds);
  state.counters["cars"] = f.cars;
  state.counters["driving_at_end"] = f.driving_at_end;
  state.counters["frames"] = f.frames;
  state.counters["layer_ms_per_frame"] = 1000.0 * f.layer_seconds / f.frames;
  state.counters["layer_us_per_car_frame"] = f.cars ? 1e6 * f.layer_seconds / f.frames / f.cars : 0.0;
  state.counters["frame_ms"] = 1000.0 * f.frame_seconds / f.frames;
}
BENCHMARK(ai_drivers_in_the_game)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
