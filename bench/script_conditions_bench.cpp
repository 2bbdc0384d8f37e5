// The mission scripts' world queries in the running demo: 500 waiting scripts, loaded once the level
// has run for 60 frames, whose conditions ask all five of "player_in_radius" (of the house, the
// tower's trigger region, the demo car or the guard, a quarter-metre radius), "player_in_trigger_region"
// (the tower's), "npc_is_alive" (the guard), "vehicle_is_functional" (the demo car) and
// "player_in_building" (the demo house) under an "or" that stays false, so every script stays
// waiting; script_process evaluates them, against the same five queries written as plain C++ over
// the same objects with the same short cuts (the anchor). Both sides run in the same rounds on the
// thread's CPU clock (bench_side_by_side.h).
//
// Measured (RelWithDebInfo, three cores at a load of about 16, median of 200 rounds): 426 us a
// frame against 377 us for the plain queries (ours over the anchor 1.13). The 500 ray casts of the
// building test make most of both; the node trees, their virtual calls and the argument reads add
// about 0.1 us a script.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/casts.h"
#include "script/script_load.h"
#include "script/script_player_functions.h"
#include "script/script_runtime.h"
#include "script/script_table.h"
#include "tools/script_writer.h"
#include "vehicles/vehicle.h"
#include "world/human_actor.h"
#include "world/level_objects/trigger_region.h"
#include "world/world.h"

namespace {

constexpr uint32_t LEVEL_FRAMES = 60;
constexpr int64_t FRAME_US = 33333;
constexpr int SCRIPTS = 500;
constexpr int ROUNDS = 200;
constexpr float RADIUS = 0.25f;
constexpr object_handle HOUSE = 0x88000010;
constexpr object_handle TOWER_TRIGGER = 0x88000103;
constexpr object_handle DEMO_CAR = 0x88000034;

struct findings {
  bool ok = false;
  int loaded = 0;
  int still_waiting = 0;  // of the bench's scripts after the rounds
  int plain_holding = 0;  // conditions the anchor found true (0 expected)
  bench_side_figures side;
};
findings g_found;
bool g_measured = false;

// The objects of each script's radius test, in turn.
object_handle g_near[SCRIPTS];
object_handle g_guard = OBJECT_HANDLE_NONE;

std::string object_arg(object_handle handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%x", handle);
  return script_writer::arg("object", text);
}

std::string conditions() {
  const object_handle around[] = {HOUSE, TOWER_TRIGGER, DEMO_CAR, g_guard};
  script_writer w;
  for (int i = 0; i < SCRIPTS; ++i) {
    g_near[i] = around[i % 4];
    const std::string radius = script_writer::arg("number", std::to_string(RADIUS).c_str());
    const std::string any =
        script_writer::function("player_in_radius", object_arg(g_near[i]) + radius) +
        script_writer::function("player_in_trigger_region", object_arg(TOWER_TRIGGER)) +
        script_writer::function("not", script_writer::function("npc_is_alive", object_arg(g_guard))) +
        script_writer::function("not", script_writer::function("vehicle_is_functional", object_arg(DEMO_CAR))) +
        script_writer::function("player_in_building", object_arg(HOUSE));
    w.begin_script(script_writer::function("or", any).c_str());
    w.action("post_message", script_writer::arg("string", "never"));
    w.end_script();
  }
  return w.text();
}

// ---- the anchor: the same queries in plain code ----

bool plain_in_radius(const object* p, object_handle handle, float radius) {
  const object* o = object_from_handle(handle);
  if (!o) return false;
  const float dx = o->position.x - p->position.x, dz = o->position.z - p->position.z;
  return std::sqrt(dx * dx + dz * dz) < radius;
}

bool plain_in_trigger_region(const object* p, object_handle handle) {
  const trigger_region* r = trigger_region_from_handle(handle);
  return trigger_region_is_on(r) && trigger_region_contains_point(r, p->position);
}

bool plain_npc_alive(object_handle handle) {
  npc* n = npc_from_handle(handle);
  return n && !n->is_dead();
}

bool plain_vehicle_functional(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && !v->is_dead() && !(v->veh_flags & VEH_F_ON_FIRE) && !vehicle_is_overturned(v->handle);
}

bool skip_player(object* obj, void* p) { return obj != p; }

bool plain_in_building(object* p, object_handle building) {
  physics_ray_request r;
  r.from = p->position + vector3{0.0f, SCRIPT_BUILDING_RAY_LENGTH, 0.0f};
  r.to = p->position;
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = skip_player;
  r.filter_data = p;
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits) && hits.count() > 0 && hits[0].object == building;
}

int plain_conditions() {
  object* p = local_player_get();
  int holding = 0;
  for (int i = 0; p && i < SCRIPTS; ++i)
    holding += plain_in_radius(p, g_near[i], RADIUS) || plain_in_trigger_region(p, TOWER_TRIGGER) ||
               !plain_npc_alive(g_guard) || !plain_vehicle_functional(DEMO_CAR) || plain_in_building(p, HOUSE);
  benchmark::DoNotOptimize(holding);
  return holding;
}

// The first living non-player character of the world's list (the guard beside the player start).
object_handle first_npc() {
  for (int i = 0; i < human_count(); ++i) {
    const human_actor* h = human_at(i);
    if (h && h->subtype == OBJECT_SUBTYPE_NPC && h->hit_points > 0.0f) return h->handle;
  }
  return OBJECT_HANDLE_NONE;
}

void measure(float) {
  if (g_measured || frame_timer_get().frame_count + 1 < LEVEL_FRAMES) return;
  g_measured = true;
  g_guard = first_npc();
  if (!local_player_get() || g_guard == OBJECT_HANDLE_NONE || !object_from_handle(HOUSE) ||
      !trigger_region_from_handle(TOWER_TRIGGER) || !vehicle_from_handle(DEMO_CAR))
    return;
  const int before = script_table_count(SCRIPT_LIST_WAITING);
  g_found.loaded = script_load_text(conditions().c_str(), "bench_conditions.scriptx");
  if (g_found.loaded != SCRIPTS) return;
  std::vector<double> ours, peer;
  for (int round = 0; round < ROUNDS; ++round) {
    const double t0 = bench_thread_seconds();
    script_process();
    const double t1 = bench_thread_seconds();
    g_found.plain_holding += plain_conditions();
    const double t2 = bench_thread_seconds();
    ours.push_back(t1 - t0);
    peer.push_back(t2 - t1);
  }
  g_found.still_waiting = script_table_count(SCRIPT_LIST_WAITING) - before;
  g_found.side = bench_side_figures_of(ours, peer);
  g_found.ok = true;
}

void run_here() { bench_game_run("bench script conditions", measure, LEVEL_FRAMES, FRAME_US); }

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_SCRIPT_CONDITIONS_SESSION_FD", "script_conditions_against_plain",
                                run_here);
}

void script_conditions_against_plain(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok) {
    state.SkipWithError(
        "the session did not run (no player, guard, house, trigger region or car, or a script "
        "did not load)");
    return;
  }
  if (f.still_waiting != SCRIPTS || f.plain_holding != 0) {
    state.SkipWithError("a condition held: the scripts and the anchor did not ask every query");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.side.ours_median);
  state.counters["scripts"] = f.loaded;
  bench_side_figures_report_ours_over_peer(state, f.side);
}
BENCHMARK(script_conditions_against_plain)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
