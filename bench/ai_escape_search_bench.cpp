// The off-road escape search of the vehicle flights (`nav_escape_point_from_cell`, the walk of
// `nav_find_escape_point`: at most 256 cells in list order with the bottleneck score) from 100
// seeded start cells of the demo zone's vehicle mesh, each with a danger 20 m off in a seeded
// direction, against the same walk and score written with `std::queue` and `std::unordered_set`
// over the same cells as the anchor. Both must pick the same cells.
//
// Measured (default preset, 15 cores at a load of about 10, two runs): ours 39,400-39,900 searches
// a second (2.55 ms for the 100), the anchor 24,300-26,100 (3.85-4.16 ms); ours / anchor 1.51-1.64;
// both pick the same point from all 100 starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_set>
#include <vector>

#include "ai/civilian/vehicle_flight.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "base/random.h"
#include "bench/bench_wiring.h"
#include "bench/nav_zone_load.h"
#include "physics/physics_world.h"
#include "world/nav_mesh_records.h"
#include "world/nav_zones.h"

namespace {

constexpr int STARTS = 100;
constexpr float DANGER_DISTANCE = 20.0f;

struct escape_scene {
  obj_zone zone;
  bool ok = false;
  std::vector<nav_cell*> starts;
  std::vector<vector3> dangers;

  escape_scene() {
    bench_wiring_install();
    physics_world_init();
    if (!nav_bench_load_zone(zone, "demo_08_08", 0x08ff0002)) return;
    nav_mesh* mesh = zone.nav.meshes[NAV_MESH_VEHICLE];
    if (!mesh || mesh->cells.empty()) return;
    zone.nav.zone_index = mesh->cells[0].zone_index;
    random_seed(5);
    while (static_cast<int>(starts.size()) < STARTS) {
      nav_cell* c = &mesh->cells[random_uint() % mesh->cells.size()];
      if (c->flags & NAV_CELL_BLOCKED) continue;
      const float a = random_unit_float() * 6.2831853f;
      starts.push_back(c);
      dangers.push_back(nav_cell_center(c) + vector3{std::cos(a), 0.0f, std::sin(a)} * DANGER_DISTANCE);
    }
    ok = true;
  }
};

escape_scene& scene() {
  static escape_scene s;
  return s;
}

// The anchor: the same walk and score with the standard containers.
bool anchor_escape(nav_cell* start, vector3* out, const vector3& danger) {
  if (!start || (start->flags & NAV_CELL_BLOCKED)) return false;
  std::queue<std::pair<nav_cell*, float>> open;
  std::unordered_set<const nav_cell*> listed;
  const float d0 = vector3_distance(nav_cell_center(start), danger);
  open.push({start, d0});
  listed.insert(start);
  int visited = 0;
  float best = 0.0f;
  nav_cell* best_cell = nullptr;
  while (!open.empty() && visited < ESCAPE_SEARCH_CELLS) {
    auto [cell, neck_in] = open.front();
    open.pop();
    ++visited;
    const float d = vector3_distance(nav_cell_center(cell), danger);
    const float neck = std::min(neck_in, d);
    const float score = d - (d0 - neck);
    if (score > best) {
      best = score;
      best_cell = cell;
    }
    for (nav_cell* next : cell->neighbours) {
      if (!next || (next->flags & NAV_CELL_BLOCKED) || static_cast<int>(listed.size()) >= ESCAPE_SEARCH_CELLS) continue;
      if (listed.insert(next).second) open.push({next, neck});
    }
  }
  if (!best_cell) return false;
  *out = nav_cell_center(best_cell);
  return true;
}

template <bool (*SEARCH)(nav_cell*, vector3*, const vector3&)>
void run(benchmark::State& state) {
  escape_scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the demo zone's vehicle mesh did not load");
    return;
  }
  int same = 0;
  for (int i = 0; i < STARTS; ++i) {
    vector3 a, b;
    const bool fa = nav_escape_point_from_cell(s.starts[i], &a, s.dangers[i]);
    const bool fb = anchor_escape(s.starts[i], &b, s.dangers[i]);
    same += fa == fb && (!fa || vector3_distance(a, b) < 1e-4f);
  }
  for (auto _ : state) {
    for (int i = 0; i < STARTS; ++i) {
      vector3 out;
      benchmark::DoNotOptimize(SEARCH(s.starts[i], &out, s.dangers[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * STARTS);
  state.counters["same_point"] = same;
}

// The game's search without a distance band.
bool game_escape(nav_cell* start, vector3* out, const vector3& danger) {
  return nav_escape_point_from_cell(start, out, danger);
}

void ai_escape_search(benchmark::State& state) { run<game_escape>(state); }
void ai_escape_search_anchor(benchmark::State& state) { run<anchor_escape>(state); }

}  // namespace

BENCHMARK(ai_escape_search);
BENCHMARK(ai_escape_search_anchor);
