// The cruising traffic's far-point search (`road_search_far_point`: the nearest road position by
// road distance more than 300 m from the player, expanding nothing beyond 500 m from the start)
// from 100 seeded starts over a generated network of 322 roads: a 13 x 13 lattice 50 m apart whose
// 312 edges are roads of 4 nodes joined at every crossing, and 10 dead-end spurs. The anchor is a
// plain Dijkstra with `std::priority_queue` over adjacency arrays of the same road graph, stopping
// at the same rule. Both must find a destination for the same starts.
//
// Figures: see the closing note of the branch's report (the machine was shared and loaded).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <queue>
#include <vector>

#include "ai/civilian/ambient_road_routes.h"
#include "base/message.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "game/road_network_wiring.h"
#include "world/level_objects/path_road.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_pools.h"
#include "world/zone_grid.h"

namespace {

// The crossings span SPACING * 12 = 600 m a side with the player at the centre. A corner lies
// about 424 m from the player and the middle of a side about 300 m, so destinations are found only
// near the rim. Shrinking the lattice or the spacing can leave the searches with nothing to find.
constexpr int LATTICE = 13;
constexpr float SPACING = 50.0f;
constexpr int NODES = 4;
constexpr int SPURS = 10;
constexpr int STARTS = 100;

// Steps the state in place and returns the new value. The unsigned product wraps, so a given seed
// yields the same sequence on every run.
uint32_t next(uint32_t* state) { return *state = *state * 1664525u + 1013904223u; }

// The record is reserved at its full size first and the bytes are copied into it afterwards. The
// size is passed as 16 bits, so a buffer must stay below 65,536 bytes; a road's are 16 and 112.
// When no record is returned, nothing is written.
void add_buffer(prop_block* block, const prop_key& key, const std::vector<uint8_t>& bytes) {
  prop_record* r = prop_block_add(block, key, static_cast<uint16_t>(bytes.size()), PROP_TYPE_BUFFER);
  if (r) memcpy(prop_record_value(r), bytes.data(), bytes.size());
}
// Low byte first whatever the host's order: 4 becomes 04 00 00 00.
void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putf(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(out, v);
}

struct edge {
  int to;
  float cost;
};

// Node ids tie the two searches together: `points` and `graph` are indexed by road index * NODES +
// node, and `junctions` by road index, all in the order of `roads`.
struct network {
  std::vector<object_path_road*> roads;
  // Owns the arrays that the road objects point into, so it must not be resized once the
  // constructor has handed those pointers out.
  std::vector<std::vector<path_road_junction>> junctions;
  std::vector<std::vector<edge>> graph;  // the anchor's: node id = road * NODES + node
  std::vector<vector3> points;
  std::vector<road_position> starts;
  vector3 player;
  bool ready = false;

  // Builds a straight road from a to b by filling a property block and creating the object from
  // it, as a level would. The result can be null, which the constructor checks after all roads are
  // made.
  object_path_road* make_road(world* w, world_zone* zone, const vector3& a, const vector3& b) {
    std::vector<uint8_t> layout, data;
    put32(&layout, NODES);
    put32(&layout, 0);
    put32(&layout, 0);
    put32(&layout, 0xffffffffu);
    // Four nodes make three gaps, so a 50 m road has a node every 16.67 m and its last node falls
    // on b.
    const vector3 step = (b - a) * (1.0f / (NODES - 1));
    for (int n = 0; n < NODES; ++n) {
      const vector3 p = a + step * static_cast<float>(n);
      // Seven floats a node: the position, a level vector along the road, and a constant.
      for (float v : {p.x, p.y, p.z, step.x / 2.121f, 0.0f, step.z / 2.121f, 4.0f}) putf(&data, v);
    }
    prop_block block;
    const float xyz[3] = {a.x, a.y, a.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    add_buffer(&block, pk_path_road_struct, layout);
    add_buffer(&block, pk_path_road_data, data);
    return path_road_from_object(
        object_create(w, object_type_id("object_path_road"), &block, zone, OBJECT_HANDLE_NONE));
  }

  // Every early return leaves `ready` false, which the benchmark tests before it searches. The
  // wiring, the hooks and the emptied spline pool come before the first road is created.
  network() {
    if (!bench_wiring_install() || !world_module_init()) {
      fprintf(stderr, "road routes: %s\n", thread_scratch_text());
      return;
    }
    road_network_wiring_install_hooks();
    road_splines_pool().reset();
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_07_07");
    const vector3 centre = zone_center_from_name("bench_07_07");
    const vector3 corner = centre - vector3{SPACING * (LATTICE - 1) / 2, 0.0f, SPACING * (LATTICE - 1) / 2};
    auto lattice = [&](int x, int z) { return corner + vector3{x * SPACING, 0.0f, z * SPACING}; };
    // Kept parallel to `roads`: `first` is the lattice point of node 0 and `second` that of the
    // last node.
    std::vector<std::pair<int, int>> ends;  // each road's lattice points (index x + z * LATTICE), -1 none
    for (int z = 0; z < LATTICE; ++z)
      for (int x = 0; x < LATTICE; ++x) {
        if (x + 1 < LATTICE) {
          roads.push_back(make_road(w, zone, lattice(x, z), lattice(x + 1, z)));
          ends.push_back({x + z * LATTICE, x + 1 + z * LATTICE});
        }
        if (z + 1 < LATTICE) {
          roads.push_back(make_road(w, zone, lattice(x, z), lattice(x, z + 1)));
          ends.push_back({x + z * LATTICE, x + (z + 1) * LATTICE});
        }
      }
    // One sequence places the spurs and then picks the starts, so changing SPURS also changes the
    // starts.
    uint32_t state = 4242;
    for (int s = 0; s < SPURS; ++s) {
      const int x = static_cast<int>(next(&state) % LATTICE), z = static_cast<int>(next(&state) % LATTICE);
      roads.push_back(make_road(w, zone, lattice(x, z), lattice(x, z) + vector3{20.0f, 0.0f, 20.0f}));
      ends.push_back({x + z * LATTICE, -1});
    }
    // All roads are checked here because the loops below dereference them unconditionally.
    for (object_path_road* r : roads)
      if (!r) {
        fprintf(stderr, "road routes: %s\n", thread_scratch_text());
        return;
      }
    // Junctions: every road end meets every other road end at the same lattice point.
    const int count = static_cast<int>(roads.size());
    junctions.resize(static_cast<size_t>(count));
    graph.resize(static_cast<size_t>(count * NODES));
    for (int i = 0; i < count; ++i) {
      for (int n = 0; n < NODES; ++n) points.push_back(roads[static_cast<size_t>(i)]->nodes[n].position);
      // Consecutive nodes are linked both ways at their straight-line distance.
      for (int n = 0; n + 1 < NODES; ++n) {
        const float d = vector3_distance(roads[static_cast<size_t>(i)]->nodes[n].position,
                                         roads[static_cast<size_t>(i)]->nodes[n + 1].position);
        graph[static_cast<size_t>(i * NODES + n)].push_back({i * NODES + n + 1, d});
        graph[static_cast<size_t>(i * NODES + n + 1)].push_back({i * NODES + n, d});
      }
    }
    // Visits every ordered pair, so each meeting is recorded once from either side. Road 0 has
    // ends {0, 1} and road 2 has {1, 2}: they match at a = 1, b = 0, which gives road 0 a junction
    // from its node 3 to node 0 of road 2, and the graph a free edge from id 3 to id 8.
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j) {
        if (i == j) continue;
        const int ei[2] = {ends[static_cast<size_t>(i)].first, ends[static_cast<size_t>(i)].second};
        const int ej[2] = {ends[static_cast<size_t>(j)].first, ends[static_cast<size_t>(j)].second};
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b) {
            // The sign test keeps the loose ends of two spurs, both -1, from being joined.
            if (ei[a] < 0 || ei[a] != ej[b]) continue;
            const uint16_t here = static_cast<uint16_t>(a == 0 ? 0 : NODES - 1);
            const uint16_t there = static_cast<uint16_t>(b == 0 ? 0 : NODES - 1);
            junctions[static_cast<size_t>(i)].push_back({roads[static_cast<size_t>(j)]->handle, here, there});
            graph[static_cast<size_t>(i * NODES + here)].push_back({j * NODES + there, 0.0f});
          }
      }
    // The pointers are taken only after every list is complete, since a later push_back could move
    // its storage.
    for (int i = 0; i < count; ++i) {
      roads[static_cast<size_t>(i)]->junctions = junctions[static_cast<size_t>(i)].data();
      roads[static_cast<size_t>(i)]->junction_count = static_cast<int32_t>(junctions[static_cast<size_t>(i)].size());
    }
    player = centre;
    // Starts are drawn with replacement, so one may occur more than once.
    while (static_cast<int>(starts.size()) < STARTS) {
      const int r = static_cast<int>(next(&state) % static_cast<uint32_t>(count));
      starts.push_back({roads[static_cast<size_t>(r)], static_cast<int>(next(&state) % NODES)});
    }
    ready = true;
  }

  // Maps node 2 of road 5 to 22, and a road outside the network to -1. The scan is linear, so the
  // benchmark converts its starts before timing.
  int id_of(const road_position& p) const {
    for (size_t i = 0; i < roads.size(); ++i)
      if (roads[i] == p.road) return static_cast<int>(i) * NODES + p.node;
    return -1;
  }
};

// Built on the first call and kept until the process ends; later calls reuse the same world and
// roads.
network& net() {
  static network n;
  return n;
}

// The anchor: Dijkstra with the standard priority queue, the same stop and expansion rules.
int anchor_far_point(const network& n, int start) {
  std::vector<float> cost(n.points.size(), INFINITY);
  std::vector<uint8_t> closed(n.points.size(), 0);
  using item = std::pair<float, int>;
  // `std::greater` turns the queue into a min-heap on cost, with ties going to the lower node id.
  std::priority_queue<item, std::vector<item>, std::greater<item>> open;
  const vector3 origin = n.points[static_cast<size_t>(start)] + vector3{0.0f, 1.0f, 0.0f};
  cost[static_cast<size_t>(start)] = 0.0f;
  open.push({0.0f, start});
  while (!open.empty()) {
    const auto [c, at] = open.top();
    open.pop();
    // A cheaper route pushes a second entry rather than changing the first, so outdated entries
    // surface here and are dropped.
    if (closed[static_cast<size_t>(at)]) continue;
    closed[static_cast<size_t>(at)] = 1;
    const vector3& p = n.points[static_cast<size_t>(at)];
    // Tested when a node is taken off the queue, not when it is pushed: only then is its cost
    // final, which makes the first far node the nearest by road. The start itself may qualify.
    if (vector3_distance_squared(p, n.player) > ROAD_ROUTE_FAR_FROM_PLAYER_SQUARED) return at;
    // A straight-line limit, unlike the road costs. It follows the far test, so a node beyond it
    // can still be the destination but leads no further.
    if (vector3_distance_squared(p, origin) > ROAD_ROUTE_EXPAND_LIMIT_SQUARED) continue;
    for (const edge& e : n.graph[static_cast<size_t>(at)]) {
      const float nc = c + e.cost;
      if (!closed[static_cast<size_t>(e.to)] && nc < cost[static_cast<size_t>(e.to)]) {
        cost[static_cast<size_t>(e.to)] = nc;
        open.push({nc, e.to});
      }
    }
  }
  return -1;
}

void BM_ambient_road_far_point(benchmark::State& state) {
  network& n = net();
  if (!n.ready) {
    state.SkipWithError("the road network was not built");
    return;
  }
  std::vector<int> anchor_starts;
  for (const road_position& s : n.starts) anchor_starts.push_back(n.id_of(s));
  bench_side_by_side timing;
  int found_ours = 0, found_anchor = 0;
  for (auto _ : state) {
    // Reset each round, so the totals compared after the loop are those of the last round.
    found_ours = found_anchor = 0;
    timing.round(
        state,
        [&] {
          for (const road_position& s : n.starts)
            found_ours += road_search_far_point(s, nullptr, n.player).road != nullptr;
        },
        [&] {
          for (int s : anchor_starts) found_anchor += anchor_far_point(n, s) >= 0;
        });
  }
  if (found_ours != found_anchor) state.SkipWithError("the two searches disagree on the starts with a destination");
  state.counters["found"] = found_ours;
  state.counters["roads"] = static_cast<double>(n.roads.size());
  timing.report(state);
}
// One iteration is a round of 100 searches a side, so its time covers the whole batch and not a
// single search.
BENCHMARK(BM_ambient_road_far_point)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace
