// NPC drivers' drive request in the running game. The demo level runs headless at 1/30 s frames;
// after 60 frames 32 cars of the demo car's row are made on the western demo road (four lanes,
// eight rows), a soldier seated in each, and each is sent to the far end of the eastern road along
// the roads. For 600 frames every car's drive step (the vehicles' hook before the physics step)
// calls `npc_vehicle_drive_to`: the drive retry, arrival, the first plan through the planning-turn
// queue (one car plans at a time), the replans, the braking plan, the stuck test and the route
// follower. Only those calls are timed, on the thread's CPU clock.
// Anchor, in a session of its own with the same cars, starts and goals: the route follower alone
// (`vehicle_ai_follow_route`, the pure pursuit along the route through the car's setters). A car
// without a route yet gets it from the drive request first, untimed, so both follow the same
// routes; from then on only its follower runs, timed the same way.
// The figures: both per-frame costs (all 32 cars), per car, and their ratio.
//
// The demo roads stand in for a generated network: two roads meeting at one junction, which every
// car turns at.
//
// Measured (default preset, 15 cores shared at a load of about 19, two runs): the drive request
// 556 / 476 us a frame for the 32 cars (17.4 / 14.9 us a car), the route follower alone 520 / 525
// us (16.2 / 16.4 us a car); request over follower 1.07 / 0.91. The follower is nearly all of the
// request's cost; the two sessions' cars drive apart (the request replans on the last road), so
// the ratio moves either side of 1 with the load. 493 of the request's calls answered arrived (the
// first cars reach the goal within the 20 s); 27 and 28 cars still drove a route at the end.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/civilian/vehicle_driving.h"
#include "ai/driving/drive_request.h"
#include "ai/vehicle_drive_services.h"
#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_place.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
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
constexpr int CARS_WANTED = 32;
constexpr int ROWS = 8;
const vector3 GOAL{125.0f, 10.0f, -40.0f};

enum drive_mode : int { MODE_REQUEST, MODE_FOLLOWER };

template <int Mode>
struct findings {
  bool ok = false;
  int cars = 0;
  int frames = 0;
  int arrived = 0;       // requests that answered arrived (the request's session)
  int failed = 0;        // requests that answered failed
  int with_route = 0;    // cars driving a route at the end
  double seconds = 0.0;  // the timed calls over the measured frames
};
findings<MODE_REQUEST> g_request;
findings<MODE_FOLLOWER> g_follower;

int g_mode = MODE_REQUEST;
double g_seconds = 0.0;
int g_arrived = 0;
int g_failed = 0;
bool g_measuring = false;
std::vector<object_handle> g_cars;
std::vector<object_handle> g_drivers;
void (*g_saved_follow)(vehicle*) = nullptr;

// Cars in four lanes 3.6 m apart along the western road, facing east from x 20 toward the
// junction, 9 m apart.
void make_cars() {
  matrix33 east;
  east.forward = {1, 0, 0};
  east.right = {0, 0, -1};
  for (int i = 0; i < CARS_WANTED; ++i) {
    const int lane = i % 4;
    const int row = i / 4;
    if (row >= ROWS) break;
    const vector3 at{20.0f + 9.0f * static_cast<float>(row), 11.0f, -110.0f - 5.4f + 3.6f * static_cast<float>(lane)};
    const object_handle car = bench_place("automobile", "demo_car", pk_vehicle_type, at);
    vehicle* v = vehicle_from_handle(car);
    if (!v) break;
    v->set_transform(at, east, true);
    npc* driver = npc_from_handle(bench_place("npc", "zvk_demo_guard", pk_npc_type, at + vector3{0, 0, 3}));
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    if (!driver || !human_enter_vehicle(driver, v, &request)) continue;
    g_cars.push_back(car);
    g_drivers.push_back(driver->handle);
  }
}

npc* driver_of(const vehicle* v) {
  for (size_t i = 0; i < g_cars.size(); ++i)
    if (g_cars[i] == v->handle) return npc_from_handle(g_drivers[i]);
  return nullptr;
}

int request(npc* n, vehicle* v) {
  npc_drive_options o;
  o.use_road = true;
  return npc_vehicle_drive_to(n, v, GOAL, o);
}

// The drive step of the measured cars; any other car keeps the game's own.
void drive_step(vehicle* v) {
  npc* n = g_measuring ? driver_of(v) : nullptr;
  if (!n) {
    if (g_saved_follow) g_saved_follow(v);
    return;
  }
  if (g_mode == MODE_FOLLOWER && v->ai_drive.mode != AI_DRIVE_MODE_ON) {
    request(n, v);  // the route first, untimed
    return;
  }
  const double t0 = bench_thread_seconds();
  if (g_mode == MODE_FOLLOWER) {
    vehicle_ai_follow_route(v);
  } else {
    const int answer = request(n, v);
    g_arrived += answer == DRIVE_REQUEST_ARRIVED ? 1 : 0;
    g_failed += answer == DRIVE_REQUEST_FAILED ? 1 : 0;
  }
  g_seconds += bench_thread_seconds() - t0;
}

template <int Mode>
void measure_into(findings<Mode>* f) {
  const uint32_t frame = frame_timer_get().frame_count + 1;
  if (frame == WARM_FRAMES) {
    make_cars();
    vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
    g_saved_follow = hooks.drive_follow_path;
    hooks.drive_follow_path = drive_step;
    f->cars = static_cast<int>(g_cars.size());
    g_seconds = 0.0;
    g_measuring = true;
    return;
  }
  if (frame <= WARM_FRAMES || frame > WARM_FRAMES + MEASURED_FRAMES) return;
  ++f->frames;
  if (frame == WARM_FRAMES + MEASURED_FRAMES) {
    g_measuring = false;
    vehicle_ai_hooks_get().drive_follow_path = g_saved_follow;
    f->seconds = g_seconds;
    f->arrived = g_arrived;
    f->failed = g_failed;
    for (object_handle h : g_cars)
      if (const vehicle* v = vehicle_from_handle(h)) f->with_route += v->ai_drive.mode == AI_DRIVE_MODE_ON ? 1 : 0;
    f->ok = f->cars > 0;
  }
}

void measure_request(float) { measure_into(&g_request); }
void measure_follower(float) { measure_into(&g_follower); }

void run_request() {
  g_mode = MODE_REQUEST;
  bench_game_run("bench npc drive request", measure_request, WARM_FRAMES + MEASURED_FRAMES + 2, 33333);
}
void run_follower() {
  g_mode = MODE_FOLLOWER;
  bench_game_run("bench npc route follower", measure_follower, WARM_FRAMES + MEASURED_FRAMES + 2, 33333);
}

template <int Mode>
void report(benchmark::State& state, const findings<Mode>& f) {
  if (!f.ok || f.frames <= 0) {
    state.SkipWithError("the drivers' session did not run (no car was made)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.seconds);
  state.counters["cars"] = f.cars;
  state.counters["frames"] = f.frames;
  state.counters["with_route_at_end"] = f.with_route;
  state.counters["us_per_frame"] = 1e6 * f.seconds / f.frames;
  state.counters["us_per_car_frame"] = f.cars ? 1e6 * f.seconds / f.frames / f.cars : 0.0;
}

void npc_vehicle_drive_to_32_cars(benchmark::State& state) {
  const auto& f =
      bench_session_findings(g_request, "ZVK_BENCH_NPC_DRIVE_SESSION_FD", "npc_vehicle_drive_to_32_cars", run_request);
  report(state, f);
  state.counters["arrived"] = f.arrived;
  state.counters["failed"] = f.failed;
}
BENCHMARK(npc_vehicle_drive_to_32_cars)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void route_follower_32_cars(benchmark::State& state) {
  const auto& f =
      bench_session_findings(g_follower, "ZVK_BENCH_NPC_FOLLOW_SESSION_FD", "route_follower_32_cars", run_follower);
  report(state, f);
}
BENCHMARK(route_follower_32_cars)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
