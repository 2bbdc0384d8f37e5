// 1,000 seeded start and goal pairs on each of two foot meshes (the demo zone's, 31,210 cells, and
// a generated grid of four stitched zones, 105,400 cells: bench/nav_grid_scene.h) and three bands
// of distance (5 to 25 m, 25 to 100 m, 100 to 250 m): the walking route (`nav_cell_path_find`: the
// search, smoothing and the corner pass) against Detour's `findPath` plus `findStraightPath` on
// the same triangles, and the raw search (`nav_cell_search`: placing the ends, the backward A* and
// the raw ring) against `findPath` alone. Both sides run in turn in every round. "differ" counts
// the pairs where one finds a route and the other does not; "length_ratio" is the sum of our route
// lengths over Detour's straight paths' (pairs both found); "ring_hash" sums the bits of every
// waypoint of ours, so a change that moves any waypoint shows (compare it in --benchmark_format=json).
// "ours_nodes" and "peer_nodes" are the nodes a search makes, on average.
//
// Figures (default preset, the shared 15-core machine; ratio = Detour's time / ours, min and median
// of 5 rounds, load average at the end; same pairs and paths before and after, ring_hash unchanged):
//
//   row                 before (load 22-25)   after (load 58-60)   after (load 72-88)
//   route demo 5-25 m   0.43 / 0.43           0.63 / 0.63          0.65 / 0.59
//   route demo 25-100   0.55 / 0.57           0.83 / 0.86          0.86 / 0.83
//   route demo 100-250  0.64 / 0.66           1.20 / 1.13          1.12 / 1.08
//   route grid 5-25 m   0.51 / 0.51           0.71 / 0.77          0.68 / 0.69
//   route grid 25-100   0.60 / 0.62           0.87 / 0.79          0.85 / 0.88
//   route grid 100-250  0.73 / 0.79           1.14 / 1.08          1.13 / 1.12
//   raw demo 5-25 m     0.46 / 0.47           0.60 / 0.59          0.63 / 0.66
//   raw demo 25-100     0.60 / 0.61           0.84 / 0.91          0.91 / 0.92
//   raw demo 100-250    0.71 / 0.71           1.38 / 1.23          1.11 / 1.19
//   raw grid 5-25 m     0.54 / 0.57           0.91 / 0.87          0.88 / 0.86
//   raw grid 25-100     0.76 / 0.70           1.19 / 1.15          1.20 / 1.17
//   raw grid 100-250    0.79 / 0.82           1.27 / 1.26          1.16 / 1.29
//
// Route lengths are 0.974-0.993 of Detour's; "differ" is 0 up to 100 m (14 and 21 pairs past it,
// where one side's node store or our budget runs out). Nodes per search, ours / Detour's: demo 43 /
// 36, 309 / 280, 1575 / 1492; grid 104 / 89, 996 / 940, 3268 / 3178. At 5-25 m the A* itself runs
// at Detour's findPath speed (perf: 25.5% against 25.9% of the samples); the rest of ours is the
// raw ring (a terrain height for every waypoint: 17% of our time on the demo), placing the ends
// (8%), the budget (4%) and, for the route, the smoothing's move probes.
#include <DetourNavMeshQuery.h>
#include <DetourNode.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_waypoints.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"
#include "bench/nav_grid_scene.h"

namespace {

constexpr int SCENE_POINTS = 100000;  // the scene the navigation benchmarks share
constexpr int PAIRS = 1000;
constexpr int PEER_PATH_MAX = 1024;
constexpr int PEER_NODES = 4096;  // our node store's size
constexpr int PAIR_LOOK_AHEAD = 256;

struct band {
  float low, high;
  const char* name;
};
constexpr band BANDS[] = {{5.0f, 25.0f, "5-25 m"}, {25.0f, 100.0f, "25-100 m"}, {100.0f, 250.0f, "100-250 m"}};

// One mesh as both sides see it: our points and cells, Detour's polygons and its query.
struct path_scene {
  bool ok = false;
  const char* name = "";
  const std::vector<vector3>* points = nullptr;
  std::vector<nav_handle> handles;
  const std::vector<dtPolyRef>* refs = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
};

path_scene make_scene(const char* name, const dtNavMesh* detour, const std::vector<vector3>& points,
                      const std::vector<nav_cell*>& cells, const std::vector<dtPolyRef>& refs) {
  path_scene s;
  s.name = name;
  s.points = &points;
  s.refs = &refs;
  for (const nav_cell* c : cells) s.handles.push_back(nav_cell_to_handle(c));
  s.query = dtAllocNavMeshQuery();
  s.ok = !dtStatusFailed(s.query->init(detour, PEER_NODES));
  return s;
}

path_scene& scene_of(int mesh) {
  if (mesh == 0) {
    static path_scene demo = [] {
      nav_bench::nav_scene& s = nav_bench::nav_bench_scene(SCENE_POINTS);
      return s.ok ? make_scene("demo", s.detour, s.points, s.cells, s.refs) : path_scene{};
    }();
    return demo;
  }
  static path_scene grid = [] {
    nav_bench::nav_grid_scene& s = nav_bench::nav_bench_grid_scene(SCENE_POINTS);
    return s.ok ? make_scene("grid", s.detour, s.points, s.cells, s.refs) : path_scene{};
  }();
  return grid;
}

struct pair_index {
  int start, goal;
};

// Each point with the first of the next points whose distance lies in the band.
std::vector<pair_index> make_pairs(const path_scene& s, const band& b) {
  std::vector<pair_index> pairs;
  const std::vector<vector3>& p = *s.points;
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n && static_cast<int>(pairs.size()) < PAIRS; ++i) {
    for (int j = i + 1; j < std::min(n, i + PAIR_LOOK_AHEAD); ++j) {
      const float d = vector3_distance_xz(p[i], p[j]);
      if (d < b.low || d > b.high) continue;
      pairs.push_back({i, j});
      break;
    }
  }
  return pairs;
}

// What one answer came to: found, its length and the bits of its points.
struct answer {
  bool found = false;
  double length = 0.0;
  uint32_t hash = 0;
};

answer ring_answer(const nav_path_point* ring) {
  answer a;
  a.found = ring != nullptr;
  if (!ring) return a;
  const nav_path_point* w = ring;
  do {
    uint32_t bits[3];
    std::memcpy(bits, &w->position, sizeof bits);
    a.hash = a.hash * 31u + bits[0] * 7u + bits[1] * 13u + bits[2];
    if (w->next != ring) a.length += vector3_distance(w->position, w->next->position);
    w = w->next;
  } while (w != ring);
  return a;
}

answer ours_route(const path_scene& s, const pair_index& p, bool keep) {
  nav_cell_search_options options;
  nav_path_point* ring =
      nav_cell_path_find((*s.points)[p.start], (*s.points)[p.goal], s.handles[p.start], s.handles[p.goal], options);
  answer a;
  a.found = ring != nullptr;
  if (keep) a = ring_answer(ring);
  nav_path_clear(&ring);
  return a;
}

answer ours_raw(const path_scene& s, const pair_index& p, bool keep) {
  nav_cell_search_options options;
  nav_cell_search_record record;
  nav_cell_search(&record, (*s.points)[p.start], (*s.points)[p.goal], s.handles[p.start], s.handles[p.goal], options);
  answer a;
  a.found = record.status == NAV_SEARCH_FOUND;
  if (keep && a.found) a = ring_answer(record.ring);
  nav_path_clear(&record.ring);
  return a;
}

answer peer_answer(const path_scene& s, const pair_index& p, bool straight) {
  dtPolyRef path[PEER_PATH_MAX];
  int count = 0;
  const vector3 &a = (*s.points)[p.start], &b = (*s.points)[p.goal];
  const dtPolyRef goal = (*s.refs)[p.goal];
  s.query->findPath((*s.refs)[p.start], goal, &a.x, &b.x, &s.filter, path, &count, PEER_PATH_MAX);
  answer out;
  if (count <= 0 || path[count - 1] != goal) return out;
  if (!straight) {
    out.found = true;
    return out;
  }
  float points[PEER_PATH_MAX * 3];
  unsigned char flags[PEER_PATH_MAX];
  dtPolyRef refs[PEER_PATH_MAX];
  int straight_count = 0;
  s.query->findStraightPath(&a.x, &b.x, path, count, points, flags, refs, &straight_count, PEER_PATH_MAX);
  out.found = straight_count > 0;
  for (int i = 1; i < straight_count; ++i) {
    const float* q = points + 3 * i;
    out.length += vector3_distance({q[-3], q[-2], q[-1]}, {q[0], q[1], q[2]});
  }
  return out;
}

answer ours_or_peer(const path_scene& s, const pair_index& p, bool route, bool peer, bool keep) {
  if (peer) return peer_answer(s, p, route);
  return route ? ours_route(s, p, keep) : ours_raw(s, p, keep);
}

// Benchmark arguments: the mesh (0 demo, 1 grid), the band (0 to 2).
void compare(benchmark::State& state, bool route) {
  path_scene& s = scene_of(static_cast<int>(state.range(0)));
  const band& b = BANDS[state.range(1)];
  if (!s.ok) {
    state.SkipWithError("the mesh did not load");
    return;
  }
  state.SetLabel(std::string(s.name) + " " + b.name);
  const std::vector<pair_index> pairs = make_pairs(s, b);
  int ours_found = 0, peer_found = 0, differ = 0;
  double ours_length = 0.0, peer_length = 0.0;
  uint32_t hash = 0;
  double ours_nodes = 0, peer_nodes = 0;
  for (const pair_index& p : pairs) {
    const answer o = ours_or_peer(s, p, route, false, true);
    ours_nodes += nav_search_scratch_get().node_count;
    const answer q = ours_or_peer(s, p, route, true, true);
    peer_nodes += s.query->getNodePool()->getNodeCount();
    ours_found += o.found;
    peer_found += q.found;
    differ += o.found != q.found;
    hash = hash * 1000003u + o.hash;
    if (o.found && q.found) {
      ours_length += o.length;
      peer_length += q.length;
    }
  }
  auto run_side = [&](bool peer) {
    for (const pair_index& p : pairs) benchmark::DoNotOptimize(ours_or_peer(s, p, route, peer, false).found);
  };
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { run_side(false); }, [&] { run_side(true); });
  sides.report(state);
  const double ours_s = bench_side_by_side::median(sides.ours), peer_s = bench_side_by_side::median(sides.peer);
  state.counters["ours_nodes"] = ours_nodes / pairs.size();
  state.counters["peer_nodes"] = peer_nodes / pairs.size();
  state.counters["pairs"] = static_cast<double>(pairs.size());
  state.counters["ours_found"] = ours_found;
  state.counters["peer_found"] = peer_found;
  state.counters["differ"] = differ;
  state.counters["ring_hash"] = static_cast<double>(hash);
  if (route && peer_length > 0.0) state.counters["length_ratio"] = ours_length / peer_length;
  state.counters["ours_per_s"] = ours_s > 0.0 ? static_cast<double>(pairs.size()) / ours_s : 0.0;
  state.counters["peer_per_s"] = peer_s > 0.0 ? static_cast<double>(pairs.size()) / peer_s : 0.0;
}

void mesh_and_band_args(benchmark::internal::Benchmark* b) {
  for (int mesh = 0; mesh < 2; ++mesh)
    for (int band = 0; band < 3; ++band) b->Args({mesh, band});
}

void nav_cell_path_find_vs_detour_find_path_and_straight_path(benchmark::State& state) { compare(state, true); }
BENCHMARK(nav_cell_path_find_vs_detour_find_path_and_straight_path)
    ->Apply(mesh_and_band_args)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void nav_cell_raw_search_vs_detour_find_path(benchmark::State& state) { compare(state, false); }
BENCHMARK(nav_cell_raw_search_vs_detour_find_path)
    ->Apply(mesh_and_band_args)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
