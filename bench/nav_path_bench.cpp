// 1,000 seeded start and goal pairs on the demo zone's foot mesh, 5 to 25 m apart (within the
// search budget's reach): the walking route (`nav_cell_path_find`: the search, smoothing and the
// corner pass) against Detour's `findPath` plus `findStraightPath` on the same triangles, and the
// raw search (`nav_cell_search`: placing the ends, the backward A* and the raw ring) against
// `findPath` alone. Both must find a path for the same pairs ("differ" counts the pairs where one
// finds a route and the other does not).
//
// Figures (default preset, the shared 8-core machine under a load of about 23, five rounds of
// each): 1,000 pairs, both find a route for all of them ("differ" 0). The route 90,000 a second
// against Detour's findPath + findStraightPath at 192,000 (ratio ours / peer 0.47 median); the raw
// search 79,000 a second against findPath at 153,000 (0.52). Before, both ran at about 1,300 a
// second (0.007): perf showed nearly all of a search's time in the kernel, the temporary pool
// giving its pages back (madvise) when each search released its scratch and faulting them in again
// at the next. The scratch now releases the pool keeping its pages.
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_waypoints.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"

namespace {

using nav_bench::nav_scene;
constexpr int SCENE_POINTS = 100000;  // the scene the navigation benchmarks share
constexpr int PAIRS = 1000;
constexpr float PAIR_MIN = 5.0f;
constexpr float PAIR_MAX = 25.0f;
constexpr int PEER_PATH_MAX = 512;
constexpr int PAIR_LOOK_AHEAD = 64;

struct pair_index {
  int start, goal;
};

// Each point with the first of the next points that lies within the range.
std::vector<pair_index> make_pairs(const nav_scene& s) {
  std::vector<pair_index> pairs;
  for (int i = 0; i < SCENE_POINTS && static_cast<int>(pairs.size()) < PAIRS; ++i) {
    for (int j = i + 1; j < std::min(SCENE_POINTS, i + PAIR_LOOK_AHEAD); ++j) {
      const float d = vector3_distance_xz(s.points[i], s.points[j]);
      if (d < PAIR_MIN || d > PAIR_MAX) continue;
      pairs.push_back({i, j});
      break;
    }
  }
  return pairs;
}

bool ours_route(const nav_scene& s, const pair_index& p) {
  nav_cell_search_options options;
  nav_path_point* ring = nav_cell_path_find(s.points[p.start], s.points[p.goal], nav_cell_to_handle(s.cells[p.start]),
                                            nav_cell_to_handle(s.cells[p.goal]), options);
  const bool found = ring != nullptr;
  nav_path_clear(&ring);
  return found;
}

bool ours_raw(const nav_scene& s, const pair_index& p) {
  nav_cell_search_options options;
  nav_cell_search_record record;
  nav_cell_search(&record, s.points[p.start], s.points[p.goal], nav_cell_to_handle(s.cells[p.start]),
                  nav_cell_to_handle(s.cells[p.goal]), options);
  nav_path_clear(&record.ring);
  return record.status == NAV_SEARCH_FOUND;
}

bool peer_route(const nav_scene& s, const pair_index& p, bool straight) {
  dtPolyRef path[PEER_PATH_MAX];
  int count = 0;
  const vector3 &a = s.points[p.start], &b = s.points[p.goal];
  s.query->findPath(s.refs[p.start], s.refs[p.goal], &a.x, &b.x, &s.filter, path, &count, PEER_PATH_MAX);
  if (count <= 0 || path[count - 1] != s.refs[p.goal]) return false;
  if (!straight) return true;
  float points[PEER_PATH_MAX * 3];
  unsigned char flags[PEER_PATH_MAX];
  dtPolyRef refs[PEER_PATH_MAX];
  int straight_count = 0;
  s.query->findStraightPath(&a.x, &b.x, path, count, points, flags, refs, &straight_count, PEER_PATH_MAX);
  return straight_count > 0;
}

template <typename fn>
int run_all(const std::vector<pair_index>& pairs, fn route, std::vector<bool>* found) {
  int count = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const bool f = route(pairs[i]);
    count += f;
    if (found) (*found)[i] = f;
  }
  return count;
}

template <typename ours_fn, typename peer_fn>
void compare(benchmark::State& state, ours_fn ours, peer_fn peer) {
  nav_scene& s = nav_bench::nav_bench_scene(SCENE_POINTS);
  if (!s.ok) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  const std::vector<pair_index> pairs = make_pairs(s);
  std::vector<bool> ours_found(pairs.size()), peer_found(pairs.size());
  const int ours_count = run_all(
      pairs, [&](const pair_index& p) { return ours(s, p); }, &ours_found);
  const int peer_count = run_all(
      pairs, [&](const pair_index& p) { return peer(s, p); }, &peer_found);
  int differ = 0;
  for (size_t i = 0; i < pairs.size(); ++i) differ += ours_found[i] != peer_found[i];
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state,
        [&] {
          run_all(
              pairs, [&](const pair_index& p) { return ours(s, p); }, nullptr);
        },
        [&] {
          run_all(
              pairs, [&](const pair_index& p) { return peer(s, p); }, nullptr);
        });
  sides.report(state);
  const double ours_s = bench_side_by_side::median(sides.ours), peer_s = bench_side_by_side::median(sides.peer);
  state.counters["pairs"] = static_cast<double>(pairs.size());
  state.counters["ours_found"] = ours_count;
  state.counters["peer_found"] = peer_count;
  state.counters["differ"] = differ;
  state.counters["ours_per_s"] = ours_s > 0.0 ? static_cast<double>(pairs.size()) / ours_s : 0.0;
  state.counters["peer_per_s"] = peer_s > 0.0 ? static_cast<double>(pairs.size()) / peer_s : 0.0;
}

void nav_cell_path_find_vs_detour_find_path_and_straight_path(benchmark::State& state) {
  compare(state, ours_route, [](const nav_scene& s, const pair_index& p) { return peer_route(s, p, true); });
}
BENCHMARK(nav_cell_path_find_vs_detour_find_path_and_straight_path)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void nav_cell_raw_search_vs_detour_find_path(benchmark::State& state) {
  compare(state, ours_raw, [](const nav_scene& s, const pair_index& p) { return peer_route(s, p, false); });
}
BENCHMARK(nav_cell_raw_search_vs_detour_find_path)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
