// AI drivers in the running game. The demo level runs headless at 1/30 s frames; after 60 frames
// 100 cars of the demo car's row are created along the demo roads and the ground beside them (the
// benchmark program registers the automobile class with room for 128, bench_main.cpp; the game's
// own pool is smaller), a soldier seated in each, and each is sent along the roads to the far end
// of the eastern road with `drive_to`'s order. Then 600 frames run with the physics step and the
// vehicle model: route progress, steer target, speed plan, pedals, avoidance probes and junctions
// every frame. The driving layer's own time (the vehicles' AI pass with its housekeeping and
// junction membership, and every car's drive step) is timed on the thread's CPU clock by wrapping
// its two vehicle hooks, and so is the whole frame (from one checkpoint pass to the next).
// Anchor, in the same frames: as many of Bullet's own raycast vehicles (btRaycastVehicle) with the
// demo car's chassis box and wheel geometry, at the same starting places on the same ground (the
// demo territory's height field), driven by scripted inputs (a constant drive force and a slow
// steering sweep) and stepped alone once a frame; its time is taken out of the whole frame's.
// The figures: the driving layer's mean per frame and per car, the whole frame's, the anchor's
// step and the ratio of the whole frame to the anchor.
//
// The demo roads stand in for a synthetic network of loops: two roads meeting at one junction,
// which every car crosses or turns at.
//
// The level's own characters are taken away first, so that the drivers fit the pool of 100 NPCs;
// the last two drivers still find the inventory pool full (their rifles), so 98 cars drive.
// Measured on the default build (15 cores shared, load 15): 98 cars, 94 still driving at the
// end; the driving layer 3.29 ms a frame (33.5 us a car), the whole frame 17.8 ms, the anchor's
// step 1.35 ms: the frame 13.2 times the anchor.
// After the nearest-parameter search skipped far segments and read its segment once, and the
// route's track shared the position's search and skipped entries out of its range (two binaries
// run in turn, three runs each, load 4 to 13): the driving layer 2.85 to 3.29 ms a frame before,
// 2.01 to 2.63 ms after (about 0.78 of it; 2.27 ms at load 4, 23.1 us a car), the same 94 cars
// driving at the end. With 100 cars the kit's physics memory passes its
// soft limit (its warnings print), as the vehicle frame benchmark notes for its fleet.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/driving/drive_request.h"
#include "base/frame_timer.h"
#include "bench/bench_demo_car_bullet.h"
#include "bench/bench_game_run.h"
#include "bench/bench_place.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/human.h"
#include "characters/npc.h"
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
  double layer_seconds = 0.0;   // the driving layer over the measured frames
  double frame_seconds = 0.0;   // whole frames over the same (the anchor's steps taken out)
  double anchor_seconds = 0.0;  // the anchor's steps over the same
  int anchor_cars = 0;
  int frames = 0;
};
findings g_found;

double g_layer = 0.0;
double g_frame_start = -1.0;
std::vector<object_handle> g_cars;

constexpr float FRAME = 1.0f / 30.0f;
// The anchor's inputs: a quarter of the demo car's engine in second gear on each rear wheel (450 N m,
// second gear 2.1, primary 3.5, over the radius, half to each), and a steering sweep of a tenth of
// the lock to each side over 8 s.
constexpr float ANCHOR_FORCE = 0.25f * 450.0f * 2.1f * 3.5f / demo_car_bullet::RADIUS * 0.5f;
constexpr float ANCHOR_STEER = 0.1f, ANCHOR_SWEEP_SECONDS = 8.0f;
std::unique_ptr<bullet_vehicles> g_anchor;
int g_anchor_frame = 0;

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

// Cars in four lanes 3.6 m apart along the western road (facing east, from x 20 toward the
// junction) and along the eastern road south of the junction (facing north), 9 m apart.
constexpr int WEST_ROWS = 11;

void make_cars(std::vector<vector3>* starts) {
  matrix33 east;
  east.forward = {1, 0, 0};
  east.right = {0, 0, -1};
  const matrix33 north;
  for (int i = 0; i < CARS_WANTED; ++i) {
    const int lane = i % 4;
    const int row = i / 4;
    const float offset = -5.4f + 3.6f * static_cast<float>(lane);
    const bool west = row < WEST_ROWS;
    const float along = 9.0f * static_cast<float>(west ? row : row - WEST_ROWS);
    const vector3 at =
        west ? vector3{20.0f + along, 11.0f, -110.0f + offset} : vector3{125.0f + offset, 11.0f, -125.0f - along};
    const object_handle car = bench_place("automobile", "demo_car", pk_vehicle_type, at);
    vehicle* v = vehicle_from_handle(car);
    if (!v) break;
    v->set_transform(at, west ? east : north, true);
    human* driver = human_from_handle(bench_place("npc", "zvk_demo_guard", pk_npc_type, at + vector3{0, 0, 3}));
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    if (!driver || !human_enter_vehicle(driver, v, &request)) continue;
    if (!drive_order_give(v, {125.0f, 10.0f, -40.0f}, true)) continue;
    g_cars.push_back(car);
    starts->push_back(at);
  }
}

// The anchor's fleet at the cars' starting places on the demo ground; null when the ground is not
// there.
std::unique_ptr<bullet_vehicles> make_anchor(const std::vector<vector3>& starts) {
  std::vector<btCollisionShape*> ground;
  btVector3 origin;
  if (!demo_car_bullet::ground(&ground, &origin)) return nullptr;
  auto fleet = std::make_unique<bullet_vehicles>(demo_car_bullet::spec());
  for (btCollisionShape* shape : ground) fleet->add_ground(shape, origin);
  for (const vector3& p : starts) fleet->add_car(btVector3(p.x, p.y + demo_car_bullet::CENTRE_OF_MASS_Y, p.z));
  return fleet;
}

// One step of the anchor under its scripted inputs; its time.
double step_anchor() {
  if (!g_anchor) return 0.0;
  const float phase = 2.0f * 3.14159265f * static_cast<float>(g_anchor_frame++) * FRAME / ANCHOR_SWEEP_SECONDS;
  for (size_t k = 0; k < g_anchor->cars.size(); ++k)
    g_anchor->drive(k, ANCHOR_STEER * std::sin(phase + 0.7f * static_cast<float>(k)), demo_car_bullet::MAX_ANGLE,
                    demo_car_bullet::FULL_ANGLE_SPEED, ANCHOR_FORCE);
  const double t0 = bench_thread_seconds();
  g_anchor->world.stepSimulation(FRAME, 0, FRAME);
  return bench_thread_seconds() - t0;
}

// The level's own characters (the guards, the patrol) are taken away a few frames before the cars
// come, so that the 100 drivers fit the pool of 100 NPCs.
constexpr uint32_t CLEAR_FRAME = WARM_FRAMES - 5;

void clear_level_npcs() {
  std::vector<object_handle> handles;
  npcs_for_each([](npc* n, void* out) { static_cast<std::vector<object_handle>*>(out)->push_back(n->handle); },
                &handles);
  for (object_handle h : handles)
    if (object* o = object_from_handle(h)) object_destroy(o, &world_main(), false);
}

void measure(float) {
  const uint32_t frame = frame_timer_get().frame_count + 1;
  if (frame == CLEAR_FRAME) clear_level_npcs();
  if (frame == WARM_FRAMES) {
    std::vector<vector3> starts;
    make_cars(&starts);
    g_anchor = make_anchor(starts);
    g_found.anchor_cars = g_anchor ? static_cast<int>(g_anchor->cars.size()) : 0;
    g_found.anchor_seconds = 0.0;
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
  g_found.anchor_seconds += step_anchor();
  if (frame == WARM_FRAMES + MEASURED_FRAMES) {
    g_found.frame_seconds = bench_thread_seconds() - g_frame_start - g_found.anchor_seconds;
    g_anchor.reset();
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
  state.counters["anchor_cars"] = f.anchor_cars;
  state.counters["anchor_ms"] = 1000.0 * f.anchor_seconds / f.frames;
  state.counters["frame_over_anchor"] = f.anchor_seconds > 0.0 ? f.frame_seconds / f.anchor_seconds : 0.0;
}
BENCHMARK(ai_drivers_in_the_game)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
