// The road network's queries against plain computations on the same data.
// "roads_find_near": path_road_find_near at 10,000 points among 322 roads of 8 nodes within 30 m;
// the anchor ("roads_brute_force") computes every road's nearest parameter and distance at every
// point. "navpoints_graph_search": the navpoint search from corner to corner of a grid of 3,248
// linked navpoints; the anchor ("navpoints_dijkstra") is a plain Dijkstra over the same links with a
// binary heap and adjacency arrays.
// Measured (side by side, load about 19): find_near answers the 10,000 points in about 170 ms
// against 1,430 ms for the brute force (ratio 8.4; both find 9,961 roads): the boxes leave most roads
// out before any curve is evaluated. The navpoint search takes about 550 us against 345 us for the
// plain Dijkstra (ratio 0.63; both paths 113 navpoints): on a grid the straight-line heuristic ties
// across the whole front, and every step reads the large navpoint objects where the anchor reads
// packed adjacency arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <queue>
#include <vector>

#include "ai/navigation/navpoint_search.h"
#include "base/message.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "game/road_network_wiring.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_pools.h"
#include "world/zone_grid.h"

namespace {

constexpr int ROADS = PATH_ROAD_CAPACITY;
constexpr int ROAD_NODES = 8;
constexpr int POINTS = 10000;
constexpr float RADIUS = 30.0f;
constexpr int GRID = 57;  // 3,249 navpoints of the pool of 3,272
constexpr float SPACING = 4.0f;

uint32_t next(uint32_t* state) { return *state = *state * 1664525u + 1013904223u; }
float unit(uint32_t* state) { return static_cast<float>(next(state) >> 8) / 16777216.0f; }

void add_buffer(prop_block* block, const prop_key& key, const std::vector<uint8_t>& bytes) {
  prop_record* r = prop_block_add(block, key, static_cast<uint16_t>(bytes.size()), PROP_TYPE_BUFFER);
  if (r) memcpy(prop_record_value(r), bytes.data(), bytes.size());
}

void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putf(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(out, v);
}

struct road_world {
  std::vector<object_path_road*> roads;
  std::vector<vector3> points;
  std::vector<navpoint*> grid;
  std::vector<std::vector<std::pair<int, float>>> links;  // the anchor's adjacency
  bool ready = false;

  road_world() {
    if (!bench_wiring_install() || !world_module_init()) {
      fprintf(stderr, "roads: %s\n", thread_scratch_text());
      return;
    }
    road_network_wiring_install_hooks();
    road_splines_pool().reset();
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_07_07");
    const vector3 centre = zone_center_from_name("bench_07_07");
    uint32_t state = 777;
    // Roads of 8 nodes, 10 m apart, wandering from random starts across the zone.
    for (int r = 0; r < ROADS; ++r) {
      std::vector<uint8_t> layout, data;
      put32(&layout, ROAD_NODES);
      put32(&layout, 0);
      put32(&layout, 0);
      put32(&layout, 0xffffffffu);
      vector3 at = centre + vector3{(unit(&state) - 0.5f) * 450.0f, 0.0f, (unit(&state) - 0.5f) * 450.0f};
      float heading = unit(&state) * 6.2832f;
      for (int n = 0; n < ROAD_NODES; ++n) {
        const vector3 step{std::cos(heading) * 10.0f, 0.0f, std::sin(heading) * 10.0f};
        for (float v : {at.x, at.y, at.z, step.x / 2.121f, 0.0f, step.z / 2.121f, 4.0f}) putf(&data, v);
        at += step;
        heading += (unit(&state) - 0.5f) * 0.6f;
      }
      prop_block block;
      const float xyz[3] = {at.x, at.y, at.z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      add_buffer(&block, pk_path_road_struct, layout);
      add_buffer(&block, pk_path_road_data, data);
      object_path_road* road =
          path_road_from_object(object_create(w, object_type_id("object_path_road"), &block, zone, OBJECT_HANDLE_NONE));
      if (!road) {
        fprintf(stderr, "roads: %s\n", thread_scratch_text());
        return;
      }
      roads.push_back(road);
    }
    for (int i = 0; i < POINTS; ++i)
      points.push_back(centre + vector3{(unit(&state) - 0.5f) * 480.0f, 0.0f, (unit(&state) - 0.5f) * 480.0f});
    // The navpoint grid: each links its left and upper neighbour.
    const vector3 corner = centre - vector3{GRID * SPACING / 2, 0, GRID * SPACING / 2};
    links.resize(GRID * GRID);
    for (int z = 0; z < GRID; ++z)
      for (int x = 0; x < GRID; ++x) {
        prop_block block;
        const vector3 p = corner + vector3{x * SPACING, 0.0f, z * SPACING + 0.3f * std::sin(x * 0.7f)};
        const float xyz[3] = {p.x, p.y, p.z};
        prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
        std::vector<uint8_t> data, handles;
        for (int32_t v : {3, static_cast<int>(NAVPOINT_PATH), 0}) put32(&data, static_cast<uint32_t>(v));
        putf(&data, 0.5f);
        putf(&data, 10.0f);
        put32(&data, 0);
        put32(&data, 0);
        add_buffer(&block, pk_navpoint_data, data);
        const int me = z * GRID + x;
        if (x > 0) put32(&handles, grid[static_cast<size_t>(me - 1)]->handle);
        if (z > 0) put32(&handles, grid[static_cast<size_t>(me - GRID)]->handle);
        if (!handles.empty()) add_buffer(&block, pk_obj_links, handles);
        navpoint* n =
            navpoint_from_object(object_create(w, object_type_id("navpoint"), &block, zone, OBJECT_HANDLE_NONE));
        if (!n) {
          fprintf(stderr, "navpoints: %s\n", thread_scratch_text());
          return;
        }
        grid.push_back(n);
        for (int other : {x > 0 ? me - 1 : -1, z > 0 ? me - GRID : -1}) {
          if (other < 0) continue;
          const float d = vector3_distance(p, grid[static_cast<size_t>(other)]->position);
          links[static_cast<size_t>(me)].push_back({other, d});
          links[static_cast<size_t>(other)].push_back({me, d});
        }
      }
    ready = true;
  }
};

road_world& fixture() {
  static road_world instance;
  return instance;
}

size_t find_near_all(const road_world& f) {
  size_t found = 0;
  for (const vector3& p : f.points) {
    vector3 nearest;
    float param;
    found += path_road_find_near(p, false, &nearest, &param, RADIUS, false, nullptr, nullptr, false) != nullptr;
  }
  return found;
}

size_t brute_force_all(const road_world& f) {
  size_t found = 0;
  for (const vector3& p : f.points) {
    float best = RADIUS * RADIUS;
    bool any = false;
    for (const object_path_road* r : f.roads) {
      vector3 nearest;
      path_road_find_nearest_param(r, p, &nearest, false);
      const float d = vector3_distance_squared(p, nearest);
      if (d < best) {
        best = d;
        any = true;
      }
    }
    found += any;
  }
  return found;
}

int plain_dijkstra(const road_world& f, int from, int to) {
  std::vector<float> cost(f.links.size(), 3.4e38f);
  std::vector<int> previous(f.links.size(), -1);
  using entry = std::pair<float, int>;
  std::priority_queue<entry, std::vector<entry>, std::greater<>> open;
  cost[static_cast<size_t>(from)] = 0.0f;
  open.push({0.0f, from});
  while (!open.empty()) {
    const auto [c, at] = open.top();
    open.pop();
    if (at == to) break;
    if (c > cost[static_cast<size_t>(at)]) continue;
    for (const auto& [other, d] : f.links[static_cast<size_t>(at)])
      if (c + d < cost[static_cast<size_t>(other)]) {
        cost[static_cast<size_t>(other)] = c + d;
        previous[static_cast<size_t>(other)] = at;
        open.push({c + d, other});
      }
  }
  int steps = 0;
  for (int at = to; at >= 0; at = previous[static_cast<size_t>(at)]) ++steps;
  return steps;
}

void bm_roads_find_near(benchmark::State& state) {
  road_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no roads");
  bench_side_by_side sides;
  size_t near = 0, brute = 0;
  for (auto _ : state)
    sides.round(
        state, [&] { near = find_near_all(f); }, [&] { brute = brute_force_all(f); });
  sides.report(state);
  state.counters["found"] = static_cast<double>(near);
  state.counters["found_brute_force"] = static_cast<double>(brute);
}

void bm_navpoints_graph_search(benchmark::State& state) {
  road_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no navpoints");
  bench_side_by_side sides;
  navpoint* path[GRID * 4];
  int ours = 0, peer = 0;
  const int last = GRID * GRID - 1;
  for (auto _ : state)
    sides.round(
        state, [&] { ours = navpoint_graph_search(f.grid.front(), f.grid.back(), path, GRID * 4); },
        [&] { peer = plain_dijkstra(f, 0, last); });
  sides.report(state);
  state.counters["steps"] = ours;
  state.counters["steps_dijkstra"] = peer;
}

BENCHMARK(bm_roads_find_near)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_navpoints_graph_search)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
