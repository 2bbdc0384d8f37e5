// The vehicle frame of a fleet: the demo level runs headless (null render device) for 60 frames;
// then 50 demo cars (the level's own and new ones of the row "demo_car"; the benchmark program
// registers the automobile class with room for 128, bench_main.cpp) stand in a grid of 24 m in the
// middle of the demo territory, each with a demo guard put straight into the driver's seat, and
// drive by the game's scripted inputs: a fixed throttle and a steering swept between a fifth to one
// side and full lock to the other (alternating sides from car to car), so that they run loops
// around their places. After 90 frames of warm-up, 600 frames of 1/30 s are timed on the thread's
// CPU clock: the interaction pass, the vehicles' pass before the step, the physics step (the
// vehicle model's wheel casts, sub-stepped suspension and drive train), the vehicles' pass after
// it (sync, parts, lights, tyre effects and tracks) and the render synchronisation of the moved
// objects to the null device. The same run at 32 cars (the game's own pool), 10 and 1.
// Anchor, in the same frames (the two in turn, the first one first on even frames): as many of
// Bullet's own raycast vehicles (btRaycastVehicle) in a Bullet world of their own on the same
// ground (the demo territory's height-field shape), with the demo car's chassis box, mass and
// centre of mass, wheel places and radius, spring, damping and tyre friction, stepped alone (the
// physics floor). Bullet's vehicle has no engine or gears: each rear wheel gets a constant force
// near the game's engine at the same throttle in second gear, and the steering the same sweep.
// Counters: the game's frame (mean and 99th percentile, ms, against the 4 ms and 6 ms budget), its
// parts (mean, ms), the anchor's step (mean, ms), the game's frame / the anchor's step, what the
// cars did (mean distance and top speed of each fleet, drivers seated, wheels touching at the end),
// the automobile capacity registered, the physics memory used before and after the fleet came (its
// soft limit is 18 MB: above it the kit's allocations are refused and every refusal prints its
// warning and runs the emergency release), and the load.
//
// Measured (five runs on 15 shared cores at load 11-17; min / median): 50 cars 1.26 / 1.34 ms a
// frame on average, 1.81 / 2.43 ms at the 99th percentile (the step 0.92 / 0.97 ms of it, the pass
// after the step 0.25 ms, the others below 0.06 ms each), Bullet's step 0.36 ms: the frame 3.5 / 3.7
// times the anchor. 32 cars: 0.79 / 0.84 ms, p99 0.96 / 1.26 ms, 3.6 / 3.7 times. Before the list
// children refused against the ground skipped their triangles, the same runs gave 2.77 / 2.90 ms
// (p99 3.22 / 3.80 ms, the step 2.48 ms, 7.7 / 8.0 times the anchor) with the same distances driven.
// Callgrind now: the wheels' rays and the vehicle model take about 45 % of the step, collision
// detection as much, the solver 6 %; the riders' seated-pose check no longer searches the animation
// state names every frame.
// With 10 cars and 1 (three runs at load 33 to 40, min / median): 10 cars 0.42 / 0.45 ms a frame,
// the step 0.27 / 0.28 ms (3.6 / 3.7 times Bullet's 0.073 / 0.076 ms), the pass after it 0.11 /
// 0.12 ms, the pass before 0.024 ms: the frame 5.7 / 5.8 times the anchor. 1 car: 0.235 ms, the step
// 0.13 ms, 21 times Bullet's 0.011 ms. The level's own bodies (its parked cars, the walker, the
// flyer and the humans) cost the step about 0.12 ms with no car of the fleet, and the walker's
// ground probe (a sphere cast against the terrain's triangles) 0.05 ms of the pass after it: the
// frame cannot come within twice the anchor below some 30 cars. A car costs the step 19 us
// against Bullet's 8: the demo car's shape is a list of 12 part shapes (boxes, hulls and wheel
// cylinders) that Bullet's compound algorithm tests one by one against the terrain, where the anchor
// has one box; the vehicle model takes the rest, about as much as Bullet's whole step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/frame_timer.h"
#include "bench/bench_bullet_vehicles.h"
#include "bench/bench_demo_car_bullet.h"
#include "bench/bench_game_run.h"
#include "bench/bench_paired.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "bench/boarding_bench_characters.h"
#include "characters/human.h"
#include "physics/physics_memory.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_local.h"
#include "render/scene/game_camera.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/vehicle_update.h"
#include "world/level/terrain.h"
#include "world/object_moved.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t LEVEL_FRAMES = 60;
constexpr int WARM_FRAMES = 90;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float FRAME = 1.0f / 30.0f;
constexpr int COLUMNS = 10;
constexpr float CENTRE_X = 250.0f, CENTRE_Z = -250.0f;  // the demo zone's middle
constexpr float SPACING = 24.0f;
constexpr float GROUND_Y = 10.0f;  // where no ground answers
constexpr float DROP = 0.6f;       // the chassis origin above the ground at the start
constexpr float CAMERA_HEIGHT = 30.0f;
constexpr float THROTTLE = 0.5f;
constexpr float SWEEP_SECONDS = 6.0f;
constexpr float SWEEP_MID = 0.4f, SWEEP_HALF = 0.6f;  // from -0.2 to 1.0
constexpr int32_t DRIVE_MS = 10 * 60 * 1000;
constexpr double BUDGET_MS = 4.0, BUDGET_P99_MS = 6.0;
constexpr float PI = 3.14159265f;

// The demo car's Bullet form and constants (bench/bench_demo_car_bullet.h).
using namespace demo_car_bullet;
// 450 N m at the throttle, second gear 2.1, primary 3.5, over the radius, half to each rear wheel.
constexpr float DRIVE_FORCE = THROTTLE * 450.0f * 2.1f * 3.5f / RADIUS * 0.5f;

// What a session found (plain data: it crosses the pipe).
struct frame_findings {
  bool ok = false;
  int cars = 0;
  int capacity = 0;  // the automobile class's registered pool
  int drivers = 0;   // cars whose seated driver is the guard put in
  int touching = 0;  // wheels on the ground after the last frame
  double mean_ms = 0.0, p99_ms = 0.0, max_ms = 0.0;
  double interaction_ms = 0.0, before_ms = 0.0, step_ms = 0.0, after_ms = 0.0, render_ms = 0.0;
  double anchor_ms = 0.0, anchor_p99_ms = 0.0;
  double distance = 0.0, top_speed = 0.0, anchor_distance = 0.0, anchor_top_speed = 0.0;
  double moved_objects = 0.0;                              // rendered per frame, mean
  double physics_mb_before = 0.0, physics_mb_after = 0.0;  // the kit's memory used, without and with the fleet
  double load = 0.0;
};

// The two sessions' findings are two types: each session runs once per process.
template <int CARS>
struct session_findings : frame_findings {};

float sweep(int car, int frame) {
  const float side = car % 2 ? -1.0f : 1.0f;
  const float phase = 0.7f * static_cast<float>(car);
  return side *
         (SWEEP_MID + SWEEP_HALF * std::sin(2.0f * PI * static_cast<float>(frame) * FRAME / SWEEP_SECONDS + phase));
}

vector3 grid_place(int k, int count) {
  const int rows = (count + COLUMNS - 1) / COLUMNS;
  const float x = CENTRE_X + (static_cast<float>(k % COLUMNS) - (COLUMNS - 1) * 0.5f) * SPACING;
  const float z = CENTRE_Z + (static_cast<float>(k / COLUMNS) - static_cast<float>(rows - 1) * 0.5f) * SPACING;
  float y = GROUND_Y;
  if (!terrain_height_at(x, z, false, &y, nullptr)) y = GROUND_Y;
  return {x, y + DROP, z};
}

// The level's cars and new ones up to `count` (fewer when the class's pool is full).
std::vector<automobile*> gather_cars(int count) {
  world* w = &world_main();
  std::vector<automobile*> cars;
  for (int i = 0; i < w->object_count && static_cast<int>(cars.size()) < count; ++i)
    if (automobile* a = automobile_from_object(w->objects[i])) cars.push_back(a);
  while (static_cast<int>(cars.size()) < count) {
    prop_block block;
    const vector3 at = grid_place(static_cast<int>(cars.size()), count);
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("demo_car", &block, pk_vehicle_type);
    automobile* a =
        automobile_from_object(object_create(w, object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    if (!a) break;
    cars.push_back(a);
  }
  return cars;
}

// Each car at its grid place, streamed in, its engine running, a driver put in its seat and its
// scripted drive started.
bool place(const std::vector<automobile*>& cars) {
  const int count = static_cast<int>(cars.size());
  for (int k = 0; k < count; ++k) {
    automobile* a = cars[static_cast<size_t>(k)];
    const vector3 at = grid_place(k, count);
    if (!a->model_present && !a->stream_in_out(true)) return false;
    if (a->body == BODY_NONE) return false;
    physkit_body_set_transform(a->body, at, matrix33{});
    physkit_body_set_linear_velocity(a->body, vector3{});
    physkit_body_set_angular_velocity(a->body, vector3{});
    a->set_transform(at, matrix33{}, false);
    a->start_engine(false);
    human* driver = boarding_bench::make_guard(at + vector3{2.5f, 0.0f, 0.0f}, a);
    const vehicle_enter_request request{0, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
    if (driver && human_enter_vehicle(driver, a, &request)) {
      const int index = vehicle_get_seat_index(driver, &a->interaction);
      if (index >= 0 && a->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
        vehicle_occupant_update_action(&a->interaction, index);
    }
    if (!automobile_drive_for(a, THROTTLE, 0.0f, sweep(k, 0), DRIVE_MS, 0)) return false;
  }
  game_camera_record& camera = game_camera();
  camera.position = vector3{CENTRE_X, GROUND_Y + CAMERA_HEIGHT, CENTRE_Z};
  camera.orientation = matrix33{};
  return true;
}

// The scripted drive's steering of the frame.
void steer(const std::vector<automobile*>& cars, int frame) {
  for (size_t k = 0; k < cars.size(); ++k) {
    hk_custom_vehicle_instance* i = cars[k]->physics_built ? cars[k]->physics.instance : nullptr;
    if (!i) continue;
    for (automobile_scripted_input& s : i->scripted)
      if (s.active) s.steering = sweep(static_cast<int>(k), frame);
  }
}

int seated_drivers(const std::vector<automobile*>& cars) {
  int n = 0;
  for (automobile* a : cars)
    for (const vehicle_occupant& o : a->interaction.occupants)
      if (o.human != OBJECT_HANDLE_NONE && o.role == OCCUPANT_SEATED && o.human == a->driver_handle) ++n;
  return n;
}

// ---- the game's frame ----

struct game_frame {
  const std::vector<automobile*>& cars;
  std::vector<vector3> last;
  std::vector<double> totals;
  double interaction = 0.0, before = 0.0, step_time = 0.0, after = 0.0, render = 0.0;
  double distance = 0.0, top_speed = 0.0, moved = 0.0;
  int frame = 0;
  bool timing = false;

  explicit game_frame(const std::vector<automobile*>& c) : cars(c) {
    for (automobile* a : cars) last.push_back(a->position);
  }

  void step() {
    steer(cars, frame++);
    const double t0 = bench_thread_seconds();
    vehicles_interaction_pass(FRAME);
    const double t1 = bench_thread_seconds();
    vehicles_pre_physics_pass(FRAME);
    const double t2 = bench_thread_seconds();
    physics_world_step();
    const double t3 = bench_thread_seconds();
    vehicles_post_physics_pass(FRAME);
    const double t4 = bench_thread_seconds();
    const int moved_now = objects_moved_count();
    objects_moved_pass(FRAME);
    const double t5 = bench_thread_seconds();
    game_clock_advance(FRAME_US, FRAME_US);
    if (!timing) return;
    interaction += t1 - t0;
    before += t2 - t1;
    step_time += t3 - t2;
    after += t4 - t3;
    render += t5 - t4;
    moved += moved_now;
    totals.push_back(t5 - t0);
    for (size_t k = 0; k < cars.size(); ++k) {
      distance += static_cast<double>(vector3_length(cars[k]->position - last[k]));
      top_speed = std::max(top_speed, static_cast<double>(std::fabs(cars[k]->speed)));
      last[k] = cars[k]->position;
    }
  }
};

// ---- the anchor: Bullet's raycast vehicles ----

struct bullet_fleet {
  bullet_vehicles fleet{demo_car_bullet::spec()};
  std::vector<btVector3> last;
  std::vector<double> totals;
  double distance = 0.0, top_speed = 0.0;
  int frame = 0;
  bool timing = false;

  // The ground's Bullet shapes (shared with the game's kit world, which keeps them) at `origin`;
  // a car at each chassis origin of `at`.
  bullet_fleet(const std::vector<btCollisionShape*>& ground, const btVector3& origin, const std::vector<vector3>& at) {
    for (btCollisionShape* shape : ground) fleet.add_ground(shape, origin);
    for (const vector3& p : at) fleet.add_car(btVector3(p.x, p.y + CENTRE_OF_MASS_Y, p.z));
    last = fleet.positions();
  }

  void step() {
    for (size_t k = 0; k < fleet.cars.size(); ++k)
      fleet.drive(k, sweep(static_cast<int>(k), frame), MAX_ANGLE, FULL_ANGLE_SPEED, DRIVE_FORCE);
    ++frame;
    const double t0 = bench_thread_seconds();
    fleet.world.stepSimulation(FRAME, 0, FRAME);
    const double t1 = bench_thread_seconds();
    if (!timing) return;
    totals.push_back(t1 - t0);
    for (size_t k = 0; k < fleet.cars.size(); ++k) {
      const btVector3 p = fleet.position(k);
      distance += static_cast<double>((p - last[k]).length());
      top_speed = std::max(top_speed, static_cast<double>(std::fabs(fleet.cars[k]->getCurrentSpeedKmHour() / 3.6f)));
      last[k] = p;
    }
  }
};

double physics_used_mb() {
  physics_memory_figures figures;
  physics_memory_get_figures(&figures);
  return static_cast<double>(figures.used) / (1024.0 * 1024.0);
}

// ---- the sessions ----

template <int CARS>
session_findings<CARS> g_found;
template <int CARS>
bool g_measured = false;

template <int CARS>
void measure(float) {
  if (g_measured<CARS> || frame_timer_get().frame_count + 1 < LEVEL_FRAMES) return;
  g_measured<CARS> = true;
  frame_findings& found = g_found<CARS>;
  if (const object_type_slot* slot = object_type_registry_find(object_type_id("automobile")))
    found.capacity = slot->max_count;
  found.physics_mb_before = physics_used_mb();
  const std::vector<automobile*> cars = gather_cars(CARS);
  found.cars = static_cast<int>(cars.size());
  std::vector<btCollisionShape*> ground;
  btVector3 origin;
  if (static_cast<int>(cars.size()) != CARS || !place(cars) || !demo_car_bullet::ground(&ground, &origin)) return;
  std::vector<vector3> starts;
  for (automobile* a : cars) starts.push_back(a->position);
  game_frame game(cars);
  auto anchor = std::make_unique<bullet_fleet>(ground, origin, starts);
  double game_seconds = 0.0, anchor_seconds = 0.0;
  bench_paired_steps(game, *anchor, WARM_FRAMES, &game_seconds, &anchor_seconds, [] {});
  game.timing = anchor->timing = true;
  game.last.clear();
  for (automobile* a : cars) game.last.push_back(a->position);
  anchor->last = anchor->fleet.positions();
  bench_paired_steps(game, *anchor, FRAMES, &game_seconds, &anchor_seconds, [] {});
  found.drivers = seated_drivers(cars);
  found.physics_mb_after = physics_used_mb();
  for (automobile* a : cars) {
    const hk_custom_vehicle_instance* i = a->physics_built ? a->physics.instance : nullptr;
    for (int w = 0; i && w < i->wheel_count(); ++w) found.touching += i->wheel(w).contact_body != KIT_NO_OBJECT;
  }
  const double per_frame = 1e3 / FRAMES;
  found.mean_ms = bench_mean(game.totals) * 1e3;
  found.p99_ms = bench_percentile(game.totals, 0.99) * 1e3;
  found.max_ms = *std::max_element(game.totals.begin(), game.totals.end()) * 1e3;
  found.interaction_ms = game.interaction * per_frame;
  found.before_ms = game.before * per_frame;
  found.step_ms = game.step_time * per_frame;
  found.after_ms = game.after * per_frame;
  found.render_ms = game.render * per_frame;
  found.moved_objects = game.moved / FRAMES;
  found.anchor_ms = bench_mean(anchor->totals) * 1e3;
  found.anchor_p99_ms = bench_percentile(anchor->totals, 0.99) * 1e3;
  found.distance = game.distance / CARS;
  found.top_speed = game.top_speed;
  found.anchor_distance = anchor->distance / CARS;
  found.anchor_top_speed = anchor->top_speed;
  found.load = bench_load_average();
  found.ok = true;
}

template <int CARS>
void run_here() {
  bench_game_run("bench vehicle frame", measure<CARS>, LEVEL_FRAMES, FRAME_US);
}

template <int CARS>
void vehicle_frame(benchmark::State& state, const char* fd_variable, const char* filter) {
  const frame_findings& f = bench_session_findings(g_found<CARS>, fd_variable, filter, run_here<CARS>);
  if (!f.ok) {
    state.SkipWithError("the vehicle frame session did not run (the demo level, its cars or its ground did not build)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.mean_ms * 1e-3);
  state.counters["cars"] = f.cars;
  state.counters["automobile_capacity"] = f.capacity;
  state.counters["drivers_seated"] = f.drivers;
  state.counters["wheels_touching"] = f.touching;
  state.counters["frame_mean_ms"] = f.mean_ms;
  state.counters["frame_p99_ms"] = f.p99_ms;
  state.counters["frame_max_ms"] = f.max_ms;
  state.counters["mean_over_budget"] = f.mean_ms / BUDGET_MS;
  state.counters["p99_over_budget"] = f.p99_ms / BUDGET_P99_MS;
  state.counters["interaction_ms"] = f.interaction_ms;
  state.counters["before_ms"] = f.before_ms;
  state.counters["step_ms"] = f.step_ms;
  state.counters["after_ms"] = f.after_ms;
  state.counters["render_ms"] = f.render_ms;
  state.counters["moved_objects"] = f.moved_objects;
  state.counters["bullet_step_mean_ms"] = f.anchor_ms;
  state.counters["bullet_step_p99_ms"] = f.anchor_p99_ms;
  state.counters["frame_over_bullet"] = f.anchor_ms > 0.0 ? f.mean_ms / f.anchor_ms : 0.0;
  state.counters["step_over_bullet"] = f.anchor_ms > 0.0 ? f.step_ms / f.anchor_ms : 0.0;
  state.counters["distance_m"] = f.distance;
  state.counters["top_speed"] = f.top_speed;
  state.counters["bullet_distance_m"] = f.anchor_distance;
  state.counters["bullet_top_speed"] = f.anchor_top_speed;
  state.counters["physics_mb_before"] = f.physics_mb_before;
  state.counters["physics_mb_after"] = f.physics_mb_after;
  state.counters["load"] = f.load;
}

void vehicles_frame_50_cars(benchmark::State& state) {
  vehicle_frame<50>(state, "ZVK_BENCH_VEHICLE_FRAME_50_FD", "vehicles_frame_50_cars");
}
void vehicles_frame_32_cars(benchmark::State& state) {
  vehicle_frame<32>(state, "ZVK_BENCH_VEHICLE_FRAME_32_FD", "vehicles_frame_32_cars");
}
void vehicles_frame_10_cars(benchmark::State& state) {
  vehicle_frame<10>(state, "ZVK_BENCH_VEHICLE_FRAME_10_FD", "vehicles_frame_10_cars");
}
void vehicles_frame_1_car(benchmark::State& state) {
  vehicle_frame<1>(state, "ZVK_BENCH_VEHICLE_FRAME_1_FD", "vehicles_frame_1_car");
}
BENCHMARK(vehicles_frame_50_cars)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(vehicles_frame_32_cars)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(vehicles_frame_10_cars)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(vehicles_frame_1_car)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
