// AI drivers on a synthetic road network. The demo level runs headless at 1/30 s frames; the
// level's own characters go, and at frame 58 a flat ground 1024 m across and a grid of eight
// roads on it (four east-west and four north-south, 100 m apart, bounding 3 x 3 blocks: twelve
// junctions and four corners, bench/bench_road_grid.h) are made in the world with the road
// objects' own properties. At frame 60, 100 cars of the demo car's row stand along the roads,
// every other one facing the other way (the benchmark program registers the automobile class with
// room for 128, bench_main.cpp; the game's own pool is smaller), a demo civilian is seated in each,
// and each is sent along the roads to the middle of a block's side more than 150 m away with
// `drive_to`'s order; a car that arrives is sent on to the next one (its own fixed sequence). After
// 60 frames of warm-up, 600 frames run with the physics step and the vehicle model: route progress,
// steer target, speed plan, pedals, avoidance probes and junctions every frame. The driving
// layer's own time (the vehicles' AI pass with its housekeeping and junction membership, and
// every car's drive step with its planning) is timed on the thread's CPU clock by wrapping its two
// vehicle hooks, and so is the whole frame (from one checkpoint pass to the next).
// Anchor, in the same frames: as many of Bullet's own raycast vehicles (btRaycastVehicle) with the
// demo car's chassis box and wheel geometry, at the same starting places on the same ground (the
// flat height field's own Bullet shape), driven by scripted inputs (a constant drive force and a
// slow steering sweep) and stepped alone once a frame; its time is taken out of the whole frame's.
// The figures: the driving layer's mean per frame and per car, the whole frame's, the anchor's
// step and the ratio of the whole frame to the anchor; and what the cars did, so that the figures
// mean something: the distance they covered, the destinations reached, the junction records in
// use and how many cars were held at a junction (in its record, not first, below 1 m/s); and the
// hash of the cars' places at the end, the same bits for two builds that drive alike.
// The thread's CPU clock is a system call read twice a span (101 spans a frame), so the layer is
// also given with an empty span's mean taken out of every span (layer_net_ms_per_frame).
// Measured on the default build (15 cores shared with other builds and tests, load 8 to 18): 100
// cars, all still under orders at the end, 161.5 m a car over the 600 frames, 7 destinations
// reached, 12 junction records in use at most, 14.8 cars held at a junction on average (the four
// inner junctions queue up; over 2400 frames the traffic keeps flowing, 72 destinations reached).
// The driving layer 1.36 to 1.81 ms a frame (1.24 to 1.68 ms without the clock's share; 13.6 to
// 18.1 us a car), the whole frame 6.4 to 9.2 ms, the anchor's step 0.82 to 1.16 ms: the frame 7.8
// to 9.4 times the anchor. Within the 2 ms budget in every run.
// Before the driver was looked up once per vehicle test and order update and the chase action's
// row found once (two binaries run in turn, six pairs): the layer 1.44 to 1.89 ms (1.34 to 1.74
// ms without the clock), about 1.78 times the anchor's step against 1.57 to 1.74 after; the same
// hash (461f62a2). The machine's noise is as large as the gain.
// Where the layer's time goes (perf, call graphs): the avoidance 33 % (the probe's box query of the
// humans, which adds and removes a proxy in the spatial index's sweep, 13 %; the vehicle mesh's
// nearest cell for a pushed target 5 %), route progress and its two tracks 29 % (the spline's
// nearest-parameter search 24 %), the clock 14 %, junction membership 4.5 %, pedals 3.5 %.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ai/driving/drive_request.h"
#include "ai/driving/junctions.h"
#include "base/frame_timer.h"
#include "base/message.h"
#include "bench/bench_demo_car_bullet.h"
#include "bench/bench_game_run.h"
#include "bench/bench_place.h"
#include "bench/bench_road_grid.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/human.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/rigid_body.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

namespace grid = bench_road_grid;

constexpr uint32_t CLEAR_FRAME = 55;    // the level's own characters go
constexpr uint32_t NETWORK_FRAME = 58;  // the ground and the roads come
constexpr uint32_t CARS_FRAME = 60;     // the cars and their drivers come
constexpr uint32_t WARM_FRAMES = 300;   // the cars have set off
constexpr uint32_t MEASURED_FRAMES = 600;
constexpr int CARS_WANTED = 100;
constexpr float FRAME = 1.0f / 30.0f;
constexpr float HELD_SPEED = 1.0f;  // a car in a junction's record, not first, below this: held

struct findings {
  bool ok = false;
  int cars = 0;
  int driving_at_end = 0;
  int frames = 0;
  double layer_seconds = 0.0;   // the driving layer over the measured frames
  double frame_seconds = 0.0;   // whole frames over the same (the anchor's steps taken out)
  double anchor_seconds = 0.0;  // the anchor's steps over the same
  // The thread clock's own share of a timed span (an empty span's mean) and the layer's spans: the
  // clock is a system call, read twice for every car every frame.
  double clock_seconds = 0.0;
  long spans = 0;
  int anchor_cars = 0;
  // What the cars did over the measured frames.
  double distance = 0.0;          // metres across the ground, all cars
  int cars_moved = 0;             // cars that covered 100 m or more
  int arrivals = 0;               // destinations reached (each car then gets the next)
  int failures = 0;               // orders that ended without a route
  double junction_records = 0.0;  // junction records in use, summed over the frames
  int junction_records_max = 0;
  int junctions_seen = 0;  // distinct junctions whose record was used
  double held = 0.0;       // cars held at a junction, summed over the frames
  int held_max = 0;
  int cars_held = 0;             // cars held at a junction at least once
  uint32_t end_hash = 0;         // the bits of every car's place at the end (FNV-1a)
  double anchor_distance = 0.0;  // metres, all the anchor's cars
  int anchor_on_ground = 0;      // the anchor's cars still on the ground at the end
};
findings g_found;

struct car_state {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 last;
  double distance = 0.0;
  uint32_t order = 0;  // destinations given
  bool held = false;
};
std::vector<car_state> g_cars;
grid::network g_network;
std::set<std::pair<object_handle, int>> g_junctions_seen;

double g_layer = 0.0;
long g_spans = 0;  // timed spans of the driving layer over the measured frames
double g_frame_start = -1.0;

// The anchor's inputs: a quarter of the demo car's engine in second gear on each rear wheel (450 N m,
// second gear 2.1, primary 3.5, over the radius, half to each), and a steering sweep of a tenth of
// the lock to each side over 8 s.
constexpr float ANCHOR_FORCE = 0.25f * 450.0f * 2.1f * 3.5f / demo_car_bullet::RADIUS * 0.5f;
constexpr float ANCHOR_STEER = 0.1f, ANCHOR_SWEEP_SECONDS = 8.0f;
std::unique_ptr<bullet_vehicles> g_anchor;
std::vector<btVector3> g_anchor_last;
int g_anchor_frame = 0;

void (*g_vehicles_pass)() = nullptr;
void (*g_follow)(vehicle*) = nullptr;

void timed_vehicles_pass() {
  const double t0 = bench_thread_seconds();
  if (g_vehicles_pass) g_vehicles_pass();
  g_layer += bench_thread_seconds() - t0;
  ++g_spans;
}

void timed_follow(vehicle* v) {
  const double t0 = bench_thread_seconds();
  if (g_follow) g_follow(v);
  g_layer += bench_thread_seconds() - t0;
  ++g_spans;
}

// An empty span's mean on the thread's CPU clock.
double clock_cost() {
  constexpr int N = 20000;
  double sum = 0.0;
  for (int i = 0; i < N; ++i) {
    const double t0 = bench_thread_seconds();
    sum += bench_thread_seconds() - t0;
  }
  return sum / N;
}

// The destinations: the middle of every block's side, 24 road points.
std::vector<vector3> destinations() {
  std::vector<vector3> out;
  for (int r = 0; r < grid::ROADS; ++r)
    for (int b = 0; b < grid::LINES - 1; ++b)
      out.push_back(grid::node_point(r, b * grid::NODES_PER_BLOCK + grid::NODES_PER_BLOCK / 2));
  return out;
}

// The next destination of a car: one of the block sides more than 150 m from it, picked in a fixed
// sequence of its own.
vector3 next_destination(car_state* c, const vector3& from) {
  static const std::vector<vector3> points = destinations();
  for (;;) {
    const uint32_t pick = (c->handle * 2654435761u + 40503u * ++c->order) % static_cast<uint32_t>(points.size());
    if (vector3_distance_xz(points[pick], from) > 150.0f) return points[pick];
  }
}

// Cars along every road, 17 m apart in each block (away from the crossings), every other one the
// other way, each on the right of its way 2 m from the middle; the roads take turns.
void make_cars(std::vector<vector3>* starts) {
  for (int i = 0; i < CARS_WANTED; ++i) {
    const int road = i % grid::ROADS, slot = i / grid::ROADS;
    const int block = slot % (grid::LINES - 1), within = slot / (grid::LINES - 1);
    const float along =
        grid::BLOCK * static_cast<float>(block) + 16.0f + 0.25f * (grid::BLOCK - 32.0f) * static_cast<float>(within);
    const bool back = (slot + road) % 2 != 0;
    matrix33 facing;
    facing.forward = grid::road_direction(road) * (back ? -1.0f : 1.0f);
    facing.right = {facing.forward.z, 0.0f, -facing.forward.x};
    const vector3 on_road = grid::node_point(road, 0) + grid::road_direction(road) * along;
    const vector3 at = on_road + facing.right * 2.0f + vector3{0.0f, 0.6f, 0.0f};
    const object_handle car = bench_place("automobile", "demo_car", pk_vehicle_type, at);
    vehicle* v = vehicle_from_handle(car);
    if (!v) {
      fprintf(stderr, "ai drivers: car %d was not made: %s\n", i, thread_scratch_text());
      break;
    }
    v->set_transform(at, facing, true);
    human* driver = human_from_handle(bench_place("npc", "zvk_demo_civilian", pk_npc_type, at + facing.right * 3.0f));
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    if (!driver || !human_enter_vehicle(driver, v, &request)) {
      fprintf(stderr, "ai drivers: car %d has no driver: %s\n", i, thread_scratch_text());
      continue;
    }
    car_state c;
    c.handle = car;
    c.last = at;
    g_cars.push_back(c);
    starts->push_back(at);
  }
}

// The anchor's fleet at the cars' starting places on the same flat ground.
std::unique_ptr<bullet_vehicles> make_anchor(const std::vector<vector3>& starts) {
  btCollisionShape* ground = g_network.ground_bullet();
  if (!ground) return nullptr;
  auto fleet = std::make_unique<bullet_vehicles>(demo_car_bullet::spec());
  fleet->add_ground(ground, btVector3(grid::GROUND_MIN, grid::GROUND_Y, grid::GROUND_MIN));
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

void anchor_track(bool measured) {
  if (!g_anchor) return;
  g_anchor_last.resize(g_anchor->bodies.size());
  for (size_t k = 0; k < g_anchor->bodies.size(); ++k) {
    const btVector3 p = g_anchor->bodies[k]->getCenterOfMassPosition();
    if (measured && g_anchor->bodies[k]->getInvMass() > 0.0f)
      g_found.anchor_distance += btVector3(p.x() - g_anchor_last[k].x(), 0.0f, p.z() - g_anchor_last[k].z()).length();
    g_anchor_last[k] = p;
  }
}

// The level's own characters (the guards, the patrol) and vehicles go, so that the drivers fit the NPC
// pool and the cars the vehicles' tables.
void clear_level_npcs() {
  std::vector<object_handle> handles;
  npcs_for_each([](npc* n, void* out) { static_cast<std::vector<object_handle>*>(out)->push_back(n->handle); },
                &handles);
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (vehicle* v = vehicle_from_object(w.objects[i])) handles.push_back(v->handle);
  for (object_handle h : handles)
    if (object* o = object_from_handle(h)) object_destroy(o, &world_main(), false);
}

// The player waits in the middle of the middle block, out of the traffic's way, so that every car
// and driver is within the streaming radius round him.
void place_player() {
  if (player* p = local_player_get()) {
    human_place(p, {0.0f, grid::GROUND_Y + 0.1f, 0.0f}, matrix33{});
    p->hit_points = static_cast<float>(p->max_hit_points);
  }
}

// Every frame once the cars are there: a car that arrived gets its next destination; the distances,
// the junction records and the cars held at them are counted over the measured frames.
void cars_update(bool measured) {
  int held = 0;
  for (car_state& c : g_cars) {
    vehicle* v = vehicle_from_handle(c.handle);
    if (!v) continue;
    if (measured) c.distance += vector3_distance_xz(v->position, c.last);
    c.last = v->position;
    const drive_order* o = drive_order_of(c.handle);
    if (!o) {
      // A driver boarding a car away from the player takes its seat a few frames later.
      drive_order_give(v, next_destination(&c, v->position), true);
    } else if (o->result == DRIVE_REQUEST_ARRIVED) {
      if (measured) ++g_found.arrivals;
      drive_order_give(v, next_destination(&c, v->position), true);
    } else if (o->result == DRIVE_REQUEST_FAILED && measured) {
      ++g_found.failures;
      drive_order_give(v, next_destination(&c, v->position), true);
    }
    if (measured && v->ai_drive.junction_index >= 0 && !road_junction_is_first(v) && v->speed < HELD_SPEED) {
      ++held;
      c.held = true;
    }
  }
  if (!measured) return;
  g_found.held += held;
  g_found.held_max = std::max(g_found.held_max, held);
  const int used = road_junction_used_count();
  g_found.junction_records += used;
  g_found.junction_records_max = std::max(g_found.junction_records_max, used);
  for (int i = 0; i < ROAD_JUNCTIONS; ++i)
    if (const road_junction* j = road_junction_get(i)) g_junctions_seen.insert({j->road_a, j->node_a});
}

void measure(float) {
  const uint32_t frame = frame_timer_get().frame_count + 1;
  if (frame == CLEAR_FRAME) clear_level_npcs();
  if (frame == NETWORK_FRAME) {
    if (!g_network.make(&world_main())) fprintf(stderr, "ai drivers: no road grid: %s\n", thread_scratch_text());
    place_player();
  }
  if (frame == CARS_FRAME && g_network.roads[grid::ROADS - 1]) {
    std::vector<vector3> starts;
    make_cars(&starts);
    g_anchor = make_anchor(starts);
    g_found.anchor_cars = g_anchor ? static_cast<int>(g_anchor->cars.size()) : 0;
    g_found.cars = static_cast<int>(g_cars.size());
    return;
  }
  if (frame <= CARS_FRAME || frame > WARM_FRAMES + MEASURED_FRAMES) return;
  const bool measured = frame > WARM_FRAMES;
  if (frame == WARM_FRAMES) {
    vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
    g_vehicles_pass = hooks.vehicles_pass;
    g_follow = hooks.drive_follow_path;
    hooks.vehicles_pass = timed_vehicles_pass;
    hooks.drive_follow_path = timed_follow;
    g_found.clock_seconds = clock_cost();
    g_layer = 0.0;
    g_spans = 0;
    g_found.anchor_seconds = 0.0;
    g_frame_start = bench_thread_seconds();
  }
  cars_update(measured);
  anchor_track(measured);
  const double anchor = step_anchor();
  if (!measured) return;
  ++g_found.frames;
  g_found.anchor_seconds += anchor;
  if (frame == WARM_FRAMES + MEASURED_FRAMES) {
    g_found.frame_seconds = bench_thread_seconds() - g_frame_start - g_found.anchor_seconds;
    g_found.layer_seconds = g_layer;
    g_found.spans = g_spans;
    anchor_track(true);
    for (size_t k = 0; g_anchor && k < g_anchor->bodies.size(); ++k)
      if (g_anchor->bodies[k]->getInvMass() > 0.0f &&
          g_anchor->bodies[k]->getCenterOfMassPosition().y() > grid::GROUND_Y - 2.0f)
        ++g_found.anchor_on_ground;
    g_anchor.reset();
    g_network.release();
    uint32_t hash = 2166136261u;
    for (const car_state& c : g_cars) {
      if (const vehicle* v = vehicle_from_handle(c.handle))
        for (float x : {v->position.x, v->position.y, v->position.z}) {
          uint32_t bits;
          memcpy(&bits, &x, sizeof bits);
          for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 16777619u;
        }
      g_found.distance += c.distance;
      if (c.distance >= 100.0) ++g_found.cars_moved;
      if (c.held) ++g_found.cars_held;
      const drive_order* o = drive_order_of(c.handle);
      if (o && o->result != DRIVE_REQUEST_FAILED) ++g_found.driving_at_end;
    }
    g_found.end_hash = hash;
    g_found.junctions_seen = static_cast<int>(g_junctions_seen.size());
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
    state.SkipWithError("the AI drivers' session did not run (no road grid or no car was made)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.layer_seconds);
  // Two builds that drive the cars alike end with the same places, bit for bit.
  fprintf(stderr, "ai drivers: the cars' places at the end hash to %08x\n", f.end_hash);
  const double frames = f.frames;
  state.counters["cars"] = f.cars;
  state.counters["driving_at_end"] = f.driving_at_end;
  state.counters["frames"] = f.frames;
  state.counters["layer_ms_per_frame"] = 1000.0 * f.layer_seconds / frames;
  state.counters["layer_us_per_car_frame"] = f.cars ? 1e6 * f.layer_seconds / frames / f.cars : 0.0;
  // The same with the clock's own share taken out of every span.
  const double net = f.layer_seconds - f.clock_seconds * static_cast<double>(f.spans);
  state.counters["layer_net_ms_per_frame"] = 1000.0 * net / frames;
  state.counters["clock_us_per_span"] = 1e6 * f.clock_seconds;
  state.counters["frame_ms"] = 1000.0 * f.frame_seconds / frames;
  state.counters["anchor_cars"] = f.anchor_cars;
  state.counters["anchor_ms"] = 1000.0 * f.anchor_seconds / frames;
  state.counters["frame_over_anchor"] = f.anchor_seconds > 0.0 ? f.frame_seconds / f.anchor_seconds : 0.0;
  state.counters["mean_m_per_car"] = f.cars ? f.distance / f.cars : 0.0;
  state.counters["cars_moved_100m"] = f.cars_moved;
  state.counters["arrivals"] = f.arrivals;
  state.counters["failed_orders"] = f.failures;
  state.counters["junction_records_mean"] = f.junction_records / frames;
  state.counters["junction_records_max"] = f.junction_records_max;
  state.counters["junctions_used"] = f.junctions_seen;
  state.counters["held_mean"] = f.held / frames;
  state.counters["held_max"] = f.held_max;
  state.counters["cars_held"] = f.cars_held;
  state.counters["anchor_m_per_car"] = f.anchor_cars ? f.anchor_distance / f.anchor_cars : 0.0;
  state.counters["anchor_on_ground"] = f.anchor_on_ground;
  state.counters["load"] = bench_load_average();
}
BENCHMARK(ai_drivers_in_the_game)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
