// The flee point search of the threatened civilians (`nav_search_acceptable_point`: best-first over
// the foot cells, cost plus the threat rating, to the nearest cell the rating accepts) from 100
// seeded start cells of the demo zone's foot mesh, each with 15 threats seeded within 20 m of it,
// against a brute-force pass that rates every cell of the mesh and keeps the acceptable one nearest
// the start in a straight line (the anchor). The counters give how often both find a point and
// the mean distance of their points from the start; the side-by-side counters give each side's
// time for the 100 searches and the ratio anchor / ours.
//
// Measured once on the sanitizer build (Debug -O1 with ASan/UBSan) on the shared 8-core machine at
// a load average of 23: the 100 searches took 6.4 ms (median of 20 rounds; 64 us a search) against
// 539 ms for the anchor, a ratio of 84; both found a point from all 100 starts, ours 34.6 m from the
// start on average (nearest by walked cost) and the anchor's 32.3 m (nearest in a straight line).
// Measured on the default preset (15 cores at a load of 23 to 25, two runs): 2.30 and 2.66 ms for
// the 100 searches (median of 20 rounds; 23 and 27 us a search, about 40,000 searches a second)
// against 185 and 222 ms for the anchor, ratios 81 and 84.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/civilian/threatened_civilians.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "base/random.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "bench/nav_zone_load.h"
#include "physics/physics_world.h"
#include "world/nav_mesh_records.h"
#include "world/nav_zones.h"

namespace {

constexpr int STARTS = 100;
constexpr float THREAT_SPREAD = 20.0f;

struct flee_scene {
  obj_zone zone;
  bool ok = false;
  nav_mesh* mesh = nullptr;
  std::vector<nav_cell*> starts;
  std::vector<threat_positions> threats;

  flee_scene() {
    bench_wiring_install();
    physics_world_init();
    if (!nav_bench_load_zone(zone, "demo_08_08", 0x08ff0002)) return;
    mesh = zone.nav.meshes[NAV_MESH_FOOT];
    if (!mesh || mesh->cells.empty()) return;
    zone.nav.zone_index = mesh->cells[0].zone_index;
    random_seed(7);
    while (static_cast<int>(starts.size()) < STARTS) {
      nav_cell* c = &mesh->cells[random_uint() % mesh->cells.size()];
      if (c->flags & NAV_CELL_BLOCKED) continue;
      threat_positions t;
      for (int k = 0; k < THREAT_POSITIONS_MAX; ++k) {
        const float a = random_unit_float() * 6.2831853f;
        const float r = random_unit_float() * THREAT_SPREAD;
        t.points[t.count++] = nav_cell_center(c) + vector3{std::cos(a) * r, 0.0f, std::sin(a) * r};
      }
      starts.push_back(c);
      threats.push_back(t);
    }
    ok = true;
  }
};

flee_scene& scene() {
  static flee_scene s;
  return s;
}

// The anchor: every open cell rated, the acceptable one nearest the start (not the start) kept.
bool anchor_flee_point(nav_cell* start, flee_rating rating, const void* context, vector3* out) {
  const vector3 from = nav_cell_center(start);
  float best = -1.0f;
  for (nav_cell& c : scene().mesh->cells) {
    if (&c == start || (c.flags & NAV_CELL_BLOCKED)) continue;
    const vector3 centre = nav_cell_center(&c);
    if (rating(centre, context) > 0.0f) continue;
    const float d = vector3_distance_squared(centre, from);
    if (best < 0.0f || d < best) {
      best = d;
      *out = centre;
    }
  }
  return best >= 0.0f;
}

// One pass of a search over the 100 starts: how many found a point and their mean distance.
template <bool (*SEARCH)(nav_cell*, flee_rating, const void*, vector3*)>
int search_all(double* distance) {
  flee_scene& s = scene();
  int found = 0;
  for (int i = 0; i < STARTS; ++i) {
    vector3 p;
    if (!SEARCH(s.starts[i], threat_rating, &s.threats[i], &p)) continue;
    ++found;
    if (distance) *distance += vector3_distance(p, nav_cell_center(s.starts[i]));
  }
  return found;
}

// Both sides alternate within each round (thread CPU time); ours is the round's time.
void ai_flee_point_search(benchmark::State& state) {
  if (!scene().ok) {
    state.SkipWithError("the demo zone's foot mesh did not load");
    return;
  }
  double ours_distance = 0.0, anchor_distance = 0.0;
  const int ours_found = search_all<nav_search_acceptable_point>(&ours_distance);
  const int anchor_found = search_all<anchor_flee_point>(&anchor_distance);
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [] { benchmark::DoNotOptimize(search_all<nav_search_acceptable_point>(nullptr)); },
        [] { benchmark::DoNotOptimize(search_all<anchor_flee_point>(nullptr)); });
  sides.report(state);
  state.SetItemsProcessed(state.iterations() * STARTS);
  state.counters["found"] = ours_found;
  state.counters["anchor_found"] = anchor_found;
  state.counters["mean_distance"] = ours_found > 0 ? ours_distance / ours_found : 0.0;
  state.counters["anchor_mean_distance"] = anchor_found > 0 ? anchor_distance / anchor_found : 0.0;
}

}  // namespace

BENCHMARK(ai_flee_point_search)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
