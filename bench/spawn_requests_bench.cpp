// Spawn requests against plain creation (the anchor). The demo level runs headless for 60 frames;
// then 2,000 human requests of four demo guards each run at points among the level's navpoints
// and round the house (the mesh search and the spot tests find the places), each request's
// characters destroyed after it; and 500 vehicle requests of the demo car run with the road
// placement at points along the demo roads, each car destroyed after it. The peer creates the same
// characters and cars with object_create at the places the requests found, with no search and no
// test. Timed on the thread's CPU clock; the ratios ours / peer are the figures.
//
// Figures: see the closing note of the branch that added it.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/population/human_spawn.h"
#include "ai/population/vehicle_spawn.h"
#include "base/frame_timer.h"
#include "base/random.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_tables.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t LEVEL_FRAMES = 60;
constexpr int HUMAN_REQUESTS = 2000;
constexpr int MEMBERS = 4;
constexpr int VEHICLE_REQUESTS = 500;

// Times are sums of seconds over a whole pass, not per request. `ok` stays false unless at least
// one character and one car were made, and the benchmark reports nothing but an error without it.
struct findings {
  bool ok = false;
  int humans_made = 0;
  int cars_made = 0;
  double human_ours = 0.0, human_peer = 0.0;
  double car_ours = 0.0, car_peer = 0.0;
};
findings g_found;
// Set before any measuring starts, so later frames return at once even when the guard or the car
// is not found.
bool g_measured = false;

// Held by value because the object it is read from is destroyed straight after; the peer pass
// needs the place long after that.
struct placed {
  vector3 position;
  matrix33 orientation;
};

// Runs the pending deletions at once instead of leaving them to the frame: thousands of objects
// are made inside one call of `measure`. Callers keep it outside the timed stretch.
void destroy_now(object_handle h) {
  world& w = world_main();
  object_destroy_by_handle(h, &w, false);
  world_run_pending(&w, PENDING_DELETE);
}

// The eight fixed points run from x = 52 to x = 66 in steps of 2, so the list is never empty and
// the modulo in `measure_humans` has a divisor even in a level with no navpoints.
std::vector<vector3> human_points() {
  std::vector<vector3> points;
  world& w = world_main();
  const world_object_list& navpoints = w.type_lists[NAVPOINT_TYPE];
  for (int i = 0; i < navpoints.count; ++i) points.push_back(w.objects[navpoints.items[i]]->position);
  for (int i = 0; i < 8; ++i) points.push_back(vector3{52.0f + 2.0f * i, 10.0f, -60.0f});
  return points;
}

// Can come back empty, unlike `human_points`: with no roads, or roads without nodes, there is
// nothing to add.
std::vector<vector3> road_points() {
  std::vector<vector3> points;
  world& w = world_main();
  const world_object_list& roads = w.type_lists[PATH_ROAD_TYPE];
  for (int i = 0; i < roads.count; ++i) {
    const object_path_road* road = path_road_from_object(w.objects[roads.items[i]]);
    for (int n = 0; road && n < road->node_count; ++n) points.push_back(road->nodes[n].position);
  }
  return points;
}

// If either property cannot be added, creation is skipped and the handle is OBJECT_HANDLE_NONE;
// the block is freed on both paths.
object_handle create_npc(const char* type, const placed& at) {
  prop_block block;
  object* o = nullptr;
  if (prop_block_make_transform(at.position, &block, at.orientation, nullptr) &&
      prop_block_add_string(type, &block, pk_npc_type))
    o = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// The car's type goes in as its table row, stored as the bytes of an `int32_t`, where `create_npc`
// passes a name.
object_handle create_car(int32_t row, const placed& at) {
  prop_block block;
  object* o = nullptr;
  if (prop_block_make_transform(at.position, &block, at.orientation, nullptr) &&
      prop_block_set_value(&block, pk_type.hash, &row, sizeof row))
    o = object_create(&world_main(), object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// Two passes: the requests run first and leave their places in `found`, then the peer creates one
// character at each. At most 2,000 x 4 = 8,000 places; a request that makes fewer members still
// adds its full time to `ours`.
void measure_humans(const character_info* guard) {
  const std::vector<vector3> points = human_points();
  std::vector<placed> found;
  double ours = 0.0;
  // A fixed seed starts the requests from the same random state in every run; the car requests
  // carry on from wherever the humans leave it.
  random_seed(5);
  for (int i = 0; i < HUMAN_REQUESTS; ++i) {
    human_spawn_request r;
    human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
    r.position = points[static_cast<size_t>(i) % points.size()];
    for (int m = 0; m < MEMBERS; ++m) human_spawn_request_add(&r, guard);
    // Only the run itself is between the two clock reads; filling in the request is left out.
    const double t0 = bench_thread_seconds();
    human_spawn_request_run(&r);
    ours += bench_thread_seconds() - t0;
    for (int m = 0; m < r.member_count; ++m) {
      const object* o = object_from_handle(r.members[m].object);
      if (!o) continue;
      found.push_back({o->position, o->orientation});
      ++g_found.humans_made;
      // The place is copied first, since `o` must not be used once its object is gone.
      destroy_now(o->handle);
    }
  }
  double peer = 0.0;
  for (const placed& p : found) {
    const double t0 = bench_thread_seconds();
    const object_handle h = create_npc(guard->name, p);
    peer += bench_thread_seconds() - t0;
    destroy_now(h);
  }
  g_found.human_ours = ours;
  g_found.human_peer = peer;
}

void measure_cars(const vehicle_info* car) {
  const std::vector<vector3> points = road_points();
  // Guards the modulo below; `cars_made` then stays 0 and the whole session counts as failed.
  if (points.empty()) return;
  std::vector<placed> found;
  double ours = 0.0;
  for (int i = 0; i < VEHICLE_REQUESTS; ++i) {
    vehicle_spawn_request r;
    vehicle_spawn_request_init(&r);
    r.vehicle_type = car;
    r.position = points[static_cast<size_t>(i) % points.size()];
    r.flags = VEHICLE_SPAWN_ROAD | VEHICLE_SPAWN_ROAD_OR_DIRECT;
    const double t0 = bench_thread_seconds();
    const int answer = vehicle_spawn_request_run(&r);
    ours += bench_thread_seconds() - t0;
    // A refused request has already added its time to `ours`, but gives the peer no place to
    // create at.
    if (answer != 0) continue;
    const object* o = object_from_handle(r.vehicle);
    if (!o) continue;
    found.push_back({o->position, o->orientation});
    ++g_found.cars_made;
    destroy_now(o->handle);
  }
  const int32_t row = vehicle_info_index(car);
  double peer = 0.0;
  for (const placed& p : found) {
    const double t0 = bench_thread_seconds();
    const object_handle h = create_car(row, p);
    peer += bench_thread_seconds() - t0;
    destroy_now(h);
  }
  g_found.car_ours = ours;
  g_found.car_peer = peer;
}

// Called with the frame's time, which it ignores; does its work once, when `frame_count` reaches
// 59, and both passes finish within that call.
void measure(float) {
  if (g_measured || frame_timer_get().frame_count + 1 < LEVEL_FRAMES) return;
  g_measured = true;
  const character_info* guard = character_info_find("zvk_demo_guard");
  const vehicle_info* car = vehicle_info_find("demo_car");
  if (!guard || !car) return;
  measure_humans(guard);
  measure_cars(car);
  g_found.ok = g_found.humans_made > 0 && g_found.cars_made > 0;
}

void run_here() { bench_game_run("bench spawn requests", measure, LEVEL_FRAMES, 33333); }

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_SPAWN_REQUESTS_SESSION_FD", "spawn_requests_against_creation",
                                run_here);
}

void spawn_requests_against_creation(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok) {
    state.SkipWithError("the spawn request session did not run (no guard, car, place or request answered 0)");
    return;
  }
  // The work is already done, so the loop only hands over the stored seconds of our side; the
  // peer's time shows up only through the ratios.
  for (auto _ : state) state.SetIterationTime(f.human_ours + f.car_ours);
  state.counters["humans_made"] = f.humans_made;
  state.counters["cars_made"] = f.cars_made;
  // Above 1 means a request costs more than bare creation: 3.0 s against 1.5 s gives 2.0. A peer
  // time of zero gives 0 rather than a division by zero.
  state.counters["human_ratio"] = f.human_peer > 0.0 ? f.human_ours / f.human_peer : 0.0;
  state.counters["car_ratio"] = f.car_peer > 0.0 ? f.car_ours / f.car_peer : 0.0;
  state.counters["human_ours_s"] = f.human_ours;
  state.counters["car_ours_s"] = f.car_ours;
}
// One iteration is enough, as further ones would repeat the same stored figure.
BENCHMARK(spawn_requests_against_creation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
