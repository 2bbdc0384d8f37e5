// 100,000 seeded points and moves on the demo zone's foot mesh (demo_08_08, the guard's zone,
// loaded with its terrain through its zone object): the nearest cell of each point
// (`nav_find_nearest_cell`, the 0.5 box about the terrain height, any cell, outside allowed) and a
// fanned move probe from each (`nav_move_probe_fan`: the straight probe and two turns of 15 and
// 30 degrees each way, five probes) against Detour's `findNearestPoly` and `raycast` (one ray) on
// the same triangles, built into a `dtNavMesh` with `dtCreateNavMeshData` (three-vertex polygons,
// the cells' own neighbours, vertices quantised at 1 cm) as the anchors. Every point lies inside a
// walkable cell, 2 cm or more from its edges (closer, the quantised copy may hold it in the
// neighbour), and both name the same triangle for each (counted: "differ" must be 0).
//
// Closing note (default preset, the shared 8-core machine under a load of 18 to 22, five rounds of
// each): the nearest cell 260,000 to 340,000 queries a second against Detour's 580,000 to 900,000
// (ratio peer / ours 0.36 to 0.45; both name the same triangle for all 100,000 points); the fanned
// probe 80,000 to 97,000 a second against 1.1 to 1.5 million rays (ratio 0.05 to 0.085), each fan
// being five probes that walk the cells one by one and move their ends into their cells. The
// cell queries first visited every triangle of the mesh (a first run did not end its 500,000
// nearest-cell queries in ten minutes); they now walk the mesh's own tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"

namespace {

using nav_bench::nav_scene;
constexpr int POINTS = 100000;
constexpr float FAN_ANGLE = 0.5235988f;  // 30 degrees

nav_scene& scene() { return nav_bench::nav_bench_scene(POINTS); }

int run_ours_nearest(nav_scene& s, std::vector<nav_cell*>* out) {
  int found = 0;
  for (int i = 0; i < POINTS; ++i) {
    nav_cell* c = nav_find_nearest_cell(s.points[i], NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
    found += c != nullptr;
    if (out) (*out)[i] = c;
  }
  return found;
}

int run_peer_nearest(nav_scene& s, std::vector<dtPolyRef>* out) {
  const float half[3] = {0.5f, 5.0f, 0.5f};
  int found = 0;
  for (int i = 0; i < POINTS; ++i) {
    dtPolyRef ref = 0;
    float nearest[3];
    s.query->findNearestPoly(&s.points[i].x, half, &s.filter, &ref, nearest);
    found += ref != 0;
    if (out) (*out)[i] = ref;
  }
  return found;
}

float run_ours_probes(nav_scene& s) {
  float total = 0.0f;
  for (int i = 0; i < POINTS; ++i) {
    nav_move_request rq;
    rq.start = s.points[i];
    rq.start_cell = s.cells[i];
    rq.dx = s.moves[i].x;
    rq.dz = s.moves[i].z;
    rq.fan_count = 2;
    rq.fan_angle = FAN_ANGLE;
    rq.flags = NAV_MOVE_IGNORE_DETOURS;
    nav_move_result r;
    nav_move_probe_fan(&r, rq);
    total += r.distance;
  }
  return total;
}

float run_peer_rays(nav_scene& s) {
  float total = 0.0f;
  dtPolyRef path[256];
  for (int i = 0; i < POINTS; ++i) {
    const vector3 end = s.points[i] + s.moves[i];
    float t = 0.0f, normal[3];
    int count = 0;
    s.query->raycast(s.refs[i], &s.points[i].x, &end.x, &s.filter, &t, normal, path, &count, 256);
    total += std::fmin(t, 1.0f);
  }
  return total;
}

void report_rates(benchmark::State& state, const bench_side_by_side& sides) {
  sides.report(state);
  const double ours = bench_side_by_side::median(sides.ours), peer = bench_side_by_side::median(sides.peer);
  state.counters["ours_per_s"] = ours > 0.0 ? POINTS / ours : 0.0;
  state.counters["peer_per_s"] = peer > 0.0 ? POINTS / peer : 0.0;
}

void nav_nearest_cell_vs_detour_find_nearest_poly(benchmark::State& state) {
  nav_scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  // Both name the same triangle for every point.
  std::vector<nav_cell*> ours(POINTS);
  std::vector<dtPolyRef> peer(POINTS);
  run_ours_nearest(s, &ours);
  run_peer_nearest(s, &peer);
  int differ = 0;
  for (int i = 0; i < POINTS; ++i) differ += !ours[i] || peer[i] != s.refs[i] || ours[i] != s.cells[i];
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { run_ours_nearest(s, nullptr); }, [&] { run_peer_nearest(s, nullptr); });
  report_rates(state, sides);
  state.counters["differ"] = differ;
  state.counters["cells"] = static_cast<double>(s.mesh->cells.size());
}
BENCHMARK(nav_nearest_cell_vs_detour_find_nearest_poly)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void nav_move_probe_fan_vs_detour_raycast(benchmark::State& state) {
  nav_scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  float ours_distance = 0.0f, peer_fraction = 0.0f;
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { ours_distance = run_ours_probes(s); }, [&] { peer_fraction = run_peer_rays(s); });
  report_rates(state, sides);
  state.counters["ours_mean_m"] = ours_distance / POINTS;
  state.counters["peer_mean_t"] = peer_fraction / POINTS;
}
BENCHMARK(nav_move_probe_fan_vs_detour_raycast)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
