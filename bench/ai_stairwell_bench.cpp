// The stairwell search (`navpoint_path_find_stairwell`: the uniform-cost search over navpoint links
// on the shared navpoint heap, then the scan of the path for a pair of stairs navpoints) over a
// generated three-floor building of 404 navpoints (three floors of 11 x 12 path navpoints, each
// linked to its four neighbours, and two flights of four stairs navpoints), from a corner of the
// ground floor to the far corner of the top floor, against a textbook Dijkstra on the same graph
// (`std::priority_queue`, a `std::vector` of costs, the same path scan) as the anchor. Both must
// find the same stairwell.
//
// Figures (default preset, the shared 8-core machine under a load of about 19, five repetitions):
// the stairwell search about 67,000 a second (14.9 us median CPU), the textbook Dijkstra about
// 222,000 (4.5 us); ratio ours / anchor 0.30. Both find the same stairwell. The navpoints are whole
// level objects (the search state lives in them, so the shared heap needs no clearing), and every
// relaxation touches one; the anchor walks compact arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "ai/combat/hold_position_actions.h"
#include "ai/navigation/nav_search_scratch.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr int FLOORS = 3;
constexpr int COLUMNS = 11;
constexpr int ROWS = 12;
constexpr int PER_FLOOR = COLUMNS * ROWS;
constexpr int FLIGHT = 4;
constexpr int POINTS = FLOORS * PER_FLOOR + (FLOORS - 1) * FLIGHT;
constexpr float SPACING = 1.5f;
constexpr float FLOOR_HEIGHT = 3.0f;

struct building_graph {
  std::unique_ptr<navpoint[]> points{new navpoint[POINTS]};

  building_graph() {
    for (int f = 0; f < FLOORS; ++f)
      for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c) {
          navpoint& p = points[at(f, r, c)];
          p.navpoint_type = NAVPOINT_PATH;
          p.position = vector3{c * SPACING, f * FLOOR_HEIGHT, r * SPACING};
          if (c > 0) link(at(f, r, c), at(f, r, c - 1));
          if (r > 0) link(at(f, r, c), at(f, r - 1, c));
        }
    // A flight from the far corner of each floor to the near corner of the next one's last row.
    for (int f = 0; f + 1 < FLOORS; ++f) {
      const int first = FLOORS * PER_FLOOR + f * FLIGHT;
      const vector3 bottom = points[at(f, ROWS - 1, COLUMNS - 1)].position;
      const vector3 top = points[at(f + 1, ROWS - 1, f % 2 == 0 ? 0 : COLUMNS - 1)].position;
      for (int i = 0; i < FLIGHT; ++i) {
        navpoint& s = points[first + i];
        s.navpoint_type = NAVPOINT_STAIRS;
        s.position = bottom + (top - bottom) * ((i + 1.0f) / (FLIGHT + 1.0f));
        link(first + i, i == 0 ? at(f, ROWS - 1, COLUMNS - 1) : first + i - 1);
      }
      link(first + FLIGHT - 1, at(f + 1, ROWS - 1, f % 2 == 0 ? 0 : COLUMNS - 1));
    }
  }
  static int at(int f, int r, int c) { return f * PER_FLOOR + r * COLUMNS + c; }
  void link(int a, int b) {
    points[a].links[points[a].link_count++] = &points[b];
    points[b].links[points[b].link_count++] = &points[a];
  }
  navpoint* start() { return &points[at(0, 0, 0)]; }
  navpoint* goal() { return &points[at(FLOORS - 1, 0, COLUMNS - 1)]; }
};

// The anchor: Dijkstra over an adjacency list built once from the same links.
struct textbook {
  std::vector<std::vector<std::pair<int, float>>> edges;
  std::vector<float> cost;
  std::vector<int> parent;
  const building_graph& graph;

  explicit textbook(const building_graph& g) : edges(POINTS), cost(POINTS), parent(POINTS), graph(g) {
    for (int i = 0; i < POINTS; ++i)
      for (int k = 0; k < g.points[i].link_count; ++k) {
        const int j = static_cast<int>(g.points[i].links[k] - g.points.get());
        edges[i].push_back({j, vector3_distance(g.points[i].position, g.points[j].position)});
      }
  }
  // The stairwell pair nearest the start on the cheapest path, as indices; false without one.
  bool find(int start, int goal, int* a, int* b) {
    std::fill(cost.begin(), cost.end(), std::numeric_limits<float>::max());
    std::fill(parent.begin(), parent.end(), -1);
    using item = std::pair<float, int>;
    std::priority_queue<item, std::vector<item>, std::greater<item>> open;
    cost[start] = 0.0f;
    open.push({0.0f, start});
    while (!open.empty()) {
      const auto [c, n] = open.top();
      open.pop();
      if (c > cost[n]) continue;
      if (n == goal) break;
      for (const auto& [m, w] : edges[n])
        if (c + w < cost[m]) {
          cost[m] = c + w;
          parent[m] = n;
          open.push({cost[m], m});
        }
    }
    bool found = false;
    for (int at = goal; at != start && parent[at] >= 0; at = parent[at]) {
      const uint8_t kind = graph.points[at].navpoint_type;
      if (graph.points[parent[at]].navpoint_type == kind && (kind == NAVPOINT_STAIRS || kind == NAVPOINT_LADDER)) {
        *a = parent[at];
        *b = at;
        found = true;
      }
    }
    return found;
  }
};

void ai_stairwell_search(benchmark::State& state) {
  building_graph g;
  nav_search_state_reset();
  navpoint* a = nullptr;
  navpoint* b = nullptr;
  for (auto _ : state) {
    node_heap_claim("bench");
    const bool found = navpoint_path_find_stairwell(&a, &b, g.start(), g.goal(), node_heap_begin());
    node_heap_release();
    benchmark::DoNotOptimize(found);
  }
  textbook anchor(g);
  int ia = -1;
  int ib = -1;
  const bool same =
      anchor.find(0, static_cast<int>(g.goal() - g.points.get()), &ia, &ib) && a == &g.points[ia] && b == &g.points[ib];
  state.counters["same_stairwell"] = same ? 1.0 : 0.0;
  state.SetItemsProcessed(state.iterations());
}

void ai_stairwell_textbook_dijkstra(benchmark::State& state) {
  building_graph g;
  textbook anchor(g);
  const int goal = static_cast<int>(g.goal() - g.points.get());
  int a = -1;
  int b = -1;
  for (auto _ : state) benchmark::DoNotOptimize(anchor.find(0, goal, &a, &b));
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(ai_stairwell_search)->Unit(benchmark::kMicrosecond);
BENCHMARK(ai_stairwell_textbook_dijkstra)->Unit(benchmark::kMicrosecond);
