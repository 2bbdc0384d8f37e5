// The flight on foot: 100 civilians scattered 8 to 30 m round one explosion on the demo zone's
// foot mesh, each starting a new leg every 2 s (every 60th frame, staggered) for 600 frames at 30
// frames a second. A leg is what "flee!" does when its leg ends: the retreat candidates of the
// combat probes from the NPC away from the blast (candidate 0 the jittered escape fan of seven move
// probes from the NPC's foot cell, then the fixed turns) until one is usable, and the catch-breath
// push; the civilian then stands at the leg's point for its next leg. The anchor replays the same
// legs as one `nav_move_probe_fan` each, with the request of the straight escape from the same
// start cell (recorded from an untimed run), and nothing else.
//
// Measured once on the sanitizer build (Debug -O1 with ASan/UBSan) on the shared 8-core machine
// at a load average of 37: 1000 legs (941 found a usable candidate), 51 us a leg against 4.3 us for
// the anchor's single probe, a ratio of 11.8 (the fan alone is seven probes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/civilian/flee_on_foot.h"
#include "ai/combat/combat_probes.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "base/random.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_zone_load.h"
#include "characters/teams.h"
#include "world/nav_zones.h"

namespace {

constexpr int CIVILIANS = 100;
constexpr int FRAMES = 600;
constexpr int LEG_FRAMES = 60;  // 2 s at 30 frames a second
constexpr float NEAR = 8.0f, FAR = 30.0f;
constexpr float LEG_STEP = 2.0f, LEG_REACH = 20.0f;  // the flight's walk step and probe reach
constexpr uint32_t SEED = 11;
const vector3 BLAST_NEAR{45.0f, 10.0f, -110.0f};  // the demo zone's open ground west of the player start

struct flee_scene {
  obj_zone zone;
  world_zone* objects_zone = nullptr;
  vector3 blast;
  std::vector<npc*> civilians;
  std::vector<vector3> starts;
  std::vector<nav_move_request> anchor_requests;  // one per leg, in the order the legs ran
  int legs = 0;
  int usable = 0;  // legs that found a usable candidate
  bool ready = false;
};

vector3 flat_away(const vector3& from, const vector3& point) {
  vector3 d{point.x - from.x, 0.0f, point.z - from.z};
  const float l = std::sqrt(d.x * d.x + d.z * d.z);
  return l > 1e-4f ? d * (1.0f / l) : vector3{1.0f, 0.0f, 0.0f};
}

// One leg of civilian n: the candidates until one is usable (or none is left), the catch-breath
// push, and the civilian moved to the leg's point. The anchor's request is recorded when asked.
bool leg(flee_scene& s, npc* n, std::vector<nav_move_request>* record) {
  const vector3 away = flat_away(s.blast, n->position);
  if (record) {
    nav_move_request r;
    r.flags = 1;
    nav_handle handle = NAV_HANDLE_NONE;
    r.start_cell = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr);
    r.start = r.start_cell ? nav_cell_clamp_point(r.start_cell, n->position) : n->position;
    r.dx = away.x * LEG_REACH;
    r.dz = away.z * LEG_REACH;
    record->push_back(r);
  }
  vector3 direction, point;
  uint64_t cell = 0;
  bool found = false;
  for (int k = 0; k < RETREAT_CANDIDATES && !found; ++k) {
    const int r = ai_retreat_candidate(n, away, k, LEG_STEP, LEG_REACH, &direction, &point, &cell);
    if (r == PROBE_NONE) break;
    found = r == PROBE_FOUND;
  }
  ai_catch_breath_push(n);
  if (found) n->position = point;
  return found;
}

// The 600 frames; each civilian starts from its place. The count of usable legs.
int run_flight(flee_scene& s, std::vector<nav_move_request>* record) {
  random_seed(SEED);
  for (size_t i = 0; i < s.civilians.size(); ++i) s.civilians[i]->position = s.starts[i];
  int usable = 0;
  for (int frame = 0; frame < FRAMES; ++frame)
    for (size_t i = 0; i < s.civilians.size(); ++i)
      if ((frame + static_cast<int>(i)) % LEG_FRAMES == 0) usable += leg(s, s.civilians[i], record) ? 1 : 0;
  return usable;
}

void run_anchor(const flee_scene& s) {
  for (const nav_move_request& r : s.anchor_requests) {
    if (!r.start_cell) continue;
    nav_move_result result;
    nav_move_probe_fan(&result, r);
    benchmark::DoNotOptimize(result);
  }
}

flee_scene& scene() {
  static flee_scene s;
  static bool tried = false;
  if (tried) return s;
  tried = true;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "flee bench tables", 8};
  if (!ai_bench_world_init(&tables) || !nav_bench_load_zone(s.zone, "demo_08_08", 0x08ff0003)) {
    std::fprintf(stderr, "flee bench: %s\n", thread_scratch_text());
    return s;
  }
  // The zone's meshes join the navigation queries' zone list.
  nav_mesh* foot = s.zone.nav.meshes[NAV_MESH_FOOT];
  if (foot && !foot->cells.empty()) s.zone.nav.zone_index = foot->cells[0].zone_index;
  if (!foot || !nav_zone_attach(&s.zone.nav)) {
    std::fprintf(stderr, "flee bench: the foot mesh did not attach: %s\n", thread_scratch_text());
    return s;
  }
  vector3 origin;
  s.objects_zone = ai_bench_zone(&world_main(), &origin);
  nav_handle handle = NAV_HANDLE_NONE;
  if (!s.objects_zone ||
      !nav_find_nearest_cell(BLAST_NEAR, NAV_MESH_FOOT, &handle, true, NAV_AVOID_BLOCKED, &s.blast)) {
    std::fprintf(stderr, "flee bench: no foot mesh at the blast\n");
    return s;
  }
  uint32_t seed = SEED;
  int off_mesh = 0, unmade = 0;
  for (int tries = 0; static_cast<int>(s.civilians.size()) < CIVILIANS && tries < 20 * CIVILIANS; ++tries) {
    const float angle = ai_bench_unit(seed) * 6.2831853f;
    const float distance = NEAR + ai_bench_unit(seed) * (FAR - NEAR);
    const vector3 wanted = s.blast + vector3{std::sin(angle) * distance, 0.0f, std::cos(angle) * distance};
    vector3 at;
    nav_cell* cell = nav_find_nearest_cell(wanted, NAV_MESH_FOOT, &handle, false, NAV_AVOID_BLOCKED, &at);
    if (!cell) {
      ++off_mesh;
      continue;
    }
    npc* n = ai_bench_place_npc(&world_main(), s.objects_zone, "korid", at, angle);
    if (!n || !n->ai_info) {
      ++unmade;
      continue;
    }
    n->team = TEAM_CIVILIAN;
    s.civilians.push_back(n);
    s.starts.push_back(at);
  }
  if (s.civilians.size() != CIVILIANS) {
    std::fprintf(stderr, "flee bench: %zu civilians placed (%d points off the mesh, %d not made: %s)\n",
                 s.civilians.size(), off_mesh, unmade, thread_scratch_text());
    return s;
  }
  s.usable = run_flight(s, &s.anchor_requests);
  s.legs = static_cast<int>(s.anchor_requests.size());
  s.ready = s.legs > 0;
  return s;
}

void ai_flee_legs(benchmark::State& state) {
  flee_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("the demo zone's foot mesh or the civilians did not load");
    return;
  }
  std::vector<double> ours, peer;
  int usable = 0;
  for (auto _ : state) {
    double t0 = bench_thread_seconds();
    usable = run_flight(s, nullptr);
    ours.push_back(bench_thread_seconds() - t0);
    t0 = bench_thread_seconds();
    run_anchor(s);
    peer.push_back(bench_thread_seconds() - t0);
  }
  const bench_side_figures f = bench_side_figures_of(ours, peer);
  state.counters["legs"] = s.legs;
  state.counters["usable_legs"] = usable;
  state.counters["same_as_recorded"] = usable == s.usable;
  state.counters["leg_us"] = f.ours_median * 1e6 / s.legs;
  state.counters["anchor_leg_us"] = f.peer_median * 1e6 / s.legs;
  state.counters["ratio"] = f.peer_median > 0.0 ? f.ours_median / f.peer_median : 0.0;
  state.counters["load"] = f.load;
}
BENCHMARK(ai_flee_legs)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
