// The cover node search: 100 soldiers on a navigation mesh of 4 m squares over 120 x 120 m with
// nine buildings of 12 x 12 m cut out of it, each building a mover with an inside of nine linked
// navpoints entered by two doors on the mesh and four cover nodes at its windows reached over those
// navpoints; 264 more cover nodes lie scattered on the open mesh (300 in all). Each soldier searches
// once against a threat point 25 m off (the frame budget lifted), against a brute-force anchor that
// rates every node within the query radius and keeps the nearest protecting one by straight-line
// distance (no walk round the buildings, no danger cost, no reachability). "ai_cover_search_fight"
// then runs the search under the budget of 3 over a 600-frame fight in which every soldier asks
// each frame, and reports the mean and the largest time of a frame's searches. Times are the
// thread's own CPU time (the machine is shared).
// Measured once on the sanitizer build (Debug -O1 with ASan/UBSan) on the shared 8-core machine at a
// load average of about 30: about 15,400 searches a second against 79,400 for the anchor (ratio
// 5.2 in the anchor's favour); every soldier found a node, one of them inside a building through a
// door (the anchor, blind to walls and walks, picks six there). The fight: 193 us a frame on the
// mean, 5.3 ms at the most.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/combat/cover_search.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "bench/ai_bench_nav_zone.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "game/road_network_wiring.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/nav_grid.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/nav_hooks.h"
#include "world/object_attach.h"

namespace {

constexpr int SOLDIERS = 100;
constexpr int NODES = 300;
constexpr int FIGHT_FRAMES = 600;
constexpr float HALF_SPAN = 60.0f;
constexpr float DESIRED = 20.0f;
constexpr float THREAT_OFFSET = 25.0f;
constexpr float STEP = 4.0f;                    // the mesh's squares
constexpr int SQUARES = 30;                     // a side
constexpr int BUILDING_SQUARES = 3;             // a building's side in squares (12 m)
constexpr int BUILDING_FIRST[3] = {4, 13, 22};  // the first square of each row and column of buildings
constexpr int WINDOW_NODES = 4;                 // cover nodes inside a building

// The square (i, j) lies inside a building's footprint.
bool in_building(int i, int j) {
  for (int bi : BUILDING_FIRST)
    for (int bj : BUILDING_FIRST)
      if (i >= bi && i < bi + BUILDING_SQUARES && j >= bj && j < bj + BUILDING_SQUARES) return true;
  return false;
}

// The grid's squares less the buildings' footprints, as one zone's section.
std::vector<uint8_t> mesh_with_buildings(float x0, float z0) {
  nav_mesh_desc m;
  for (int j = 0; j <= SQUARES; ++j)
    for (int i = 0; i <= SQUARES; ++i) m.vertices.push_back({x0 + STEP * i, 0.0f, z0 + STEP * j});
  auto at = [](int i, int j) { return static_cast<uint16_t>(j * (SQUARES + 1) + i); };
  for (int j = 0; j < SQUARES; ++j)
    for (int i = 0; i < SQUARES; ++i) {
      if (in_building(i, j)) continue;
      m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  nav_section_desc d;
  d.zone_index = 1;
  d.present[0] = d.present[1] = true;
  d.meshes[0] = d.meshes[1] = m;
  d.rim_box = true;
  d.rim_min_x = x0;
  d.rim_min_z = z0;
  d.rim_max_x = x0 + STEP * SQUARES;
  d.rim_max_z = z0 + STEP * SQUARES;
  std::vector<uint8_t> out;
  nav_section_write(d, &out);
  return out;
}

struct cover_scene {
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  ai_bench_nav_zone mesh;
  std::vector<npc*> soldiers;
  std::vector<vector3> threats;
  std::vector<cover_node*> window_nodes;
  int entrances_on_mesh = 0;
  bool ready = false;
};

navpoint* make_navpoint(cover_scene& s, const vector3& at, int type) {
  prop_block block;
  navpoint* p = nullptr;
  if (navpoint_creation_block(&block, at, type, 0.5f))
    p = navpoint_from_object(object_create(s.w, object_type_id("navpoint"), &block, s.zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (p) p->stream_in_out(true);  // a door takes its cell on the mesh
  return p;
}

// One building: the mover at the footprint's centre, its inside of 3 x 3 linked navpoints (children
// of the mover), a door on the mesh 1 m out of the south and north walls, and a window node by each
// corner navpoint facing out. False when a piece cannot be made.
bool add_building(cover_scene& s, float x0, float z0, int bi, int bj) {
  const float side = STEP * BUILDING_SQUARES;
  const vector3 corner{x0 + STEP * bi, 0.0f, z0 + STEP * bj};
  const vector3 centre = corner + vector3{side * 0.5f, 0.0f, side * 0.5f};
  prop_block block;
  object* building = nullptr;
  if (prop_block_make_transform(centre, &block, matrix33{}, nullptr))
    building = object_create(s.w, object_type_id("zvk_mover"), &block, s.zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  if (!building) return false;
  navpoint* inside[BUILDING_SQUARES][BUILDING_SQUARES] = {};
  const uint16_t network = navpoint_new_network_id();
  for (int i = 0; i < BUILDING_SQUARES; ++i)
    for (int j = 0; j < BUILDING_SQUARES; ++j) {
      navpoint* p = make_navpoint(s, corner + vector3{STEP * (i + 0.5f), 0.0f, STEP * (j + 0.5f)}, NAVPOINT_PATH);
      if (!p || !object_attach_child(p, building)) return false;
      p->network_id = network;
      inside[i][j] = p;
      if (i > 0) navpoint_link(p, inside[i - 1][j], false);
      if (j > 0) navpoint_link(p, inside[i][j - 1], false);
    }
  const int middle = BUILDING_SQUARES / 2;
  const vector3 doors[2] = {corner + vector3{side * 0.5f, 0.0f, -1.0f},
                            corner + vector3{side * 0.5f, 0.0f, side + 1.0f}};
  navpoint* next_to[2] = {inside[middle][0], inside[middle][BUILDING_SQUARES - 1]};
  for (int k = 0; k < 2; ++k) {
    navpoint* door = make_navpoint(s, doors[k], NAVPOINT_TRANSITION);
    if (!door) return false;
    door->network_id = network;
    navpoint_link(door, next_to[k], false);
    s.entrances_on_mesh += door->nav_cell != NAV_CELL_NONE;
  }
  const int corners[WINDOW_NODES][2] = {
      {0, 0}, {BUILDING_SQUARES - 1, 0}, {0, BUILDING_SQUARES - 1}, {BUILDING_SQUARES - 1, BUILDING_SQUARES - 1}};
  for (const auto& c : corners) {
    const navpoint* p = inside[c[0]][c[1]];
    const vector3 out{c[0] == 0 ? -1.0f : 1.0f, 0.0f, c[1] == 0 ? -1.0f : 1.0f};
    const vector3 at = p->position + out * 0.7f;
    cover_node* node = cover_scene_place(s.w, s.zone, at, std::atan2(out.x, out.z), 0, COVER_FIRE_RIGHT);
    if (!node) return false;
    node->firing_flags |= COVER_BY_NAVPOINTS;
    node->parent_handle = building->handle;
    s.window_nodes.push_back(node);
  }
  return true;
}

// The square under a point of the open mesh (false inside a building or off the grid).
bool on_open_mesh(float x0, float z0, const vector3& p) {
  const int i = static_cast<int>(std::floor((p.x - x0) / STEP)), j = static_cast<int>(std::floor((p.z - z0) / STEP));
  return i >= 0 && j >= 0 && i < SQUARES && j < SQUARES && !in_building(i, j);
}

cover_scene& scene() {
  static cover_scene s;
  if (s.ready) return s;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "cover bench tables", 8};
  if (!ai_bench_world_init(&tables)) {
    std::fprintf(stderr, "cover bench: %s\n", thread_scratch_text());
    return s;
  }
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return s;
  const float x0 = s.origin.x - HALF_SPAN - 0.5f, z0 = s.origin.z - HALF_SPAN - 0.25f;
  if (!s.mesh.load(mesh_with_buildings(x0, z0), "cover bench")) return s;
  road_network_wiring_install_hooks();  // the doors find their cells on the mesh as in the game
  for (int bi : BUILDING_FIRST)
    for (int bj : BUILDING_FIRST)
      if (!add_building(s, x0, z0, bi, bj)) {
        std::fprintf(stderr, "cover bench: a building was not made: %s\n", thread_scratch_text());
        return s;
      }
  uint32_t seed = 7;
  const auto open_point = [&](float margin) {
    for (;;) {
      const vector3 at = s.origin + vector3{(ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - margin), 0.0f,
                                            (ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - margin)};
      if (on_open_mesh(x0, z0, at)) return at;
    }
  };
  for (int i = static_cast<int>(s.window_nodes.size()); i < NODES; ++i) {
    const vector3 at = open_point(2.0f);
    const uint8_t state = i % 3 == 0 ? COVER_NODE_LOW : 0;
    cover_scene_place(s.w, s.zone, at, ai_bench_unit(seed) * 6.2831853f, state, COVER_FIRE_RIGHT);
  }
  for (int i = 0; i < SOLDIERS; ++i) {
    const vector3 at = open_point(10.0f);
    npc* n = ai_bench_place_npc(s.w, s.zone, "viz", at, 0.0f);
    if (!n) continue;
    s.soldiers.push_back(n);
    const float angle = ai_bench_unit(seed) * 6.2831853f;
    s.threats.push_back(at + vector3{std::sin(angle) * THREAT_OFFSET, 1.6f, std::cos(angle) * THREAT_OFFSET});
  }
  s.ready = !s.soldiers.empty();
  return s;
}

cover_node* search(npc* n, const vector3& threat) {
  ai_cover_search_request r;
  ai_cover_search_request_init(&r, n, threat, true, nullptr, false, DESIRED);
  return ai_cover_search_run(&r);
}

// The anchor: the nearest protecting node within the query radius by straight-line distance.
cover_node* brute_force(npc* n, const vector3& threat) {
  ai_cover_search_request r;
  ai_cover_search_request_init(&r, n, threat, true, nullptr, false, DESIRED);
  object_handle found[COVER_SEARCH_QUERY_MAX];
  const int count = cover_node_query_sphere(n->position, r.query_radius, found, COVER_SEARCH_QUERY_MAX);
  cover_node* best = nullptr;
  float best_d2 = 0.0f;
  for (int i = 0; i < count; ++i) {
    cover_node* c = cover_node_from_handle(found[i]);
    if (!c || cover_node_rate_against_point(c, n->handle, threat, true) == 0) continue;
    const float d2 = vector3_distance_squared(c->position, n->position);
    if (!best || d2 < best_d2) {
      best = c;
      best_d2 = d2;
    }
  }
  return best;
}

bool window_node(const cover_scene& s, const cover_node* c) {
  return std::find(s.window_nodes.begin(), s.window_nodes.end(), c) != s.window_nodes.end();
}

// The searches of every soldier; the nodes found and those of them inside a building.
double run_all(bool anchor, int* found, int* inside) {
  cover_scene& s = scene();
  const double start = bench_thread_seconds();
  *found = *inside = 0;
  for (size_t i = 0; i < s.soldiers.size(); ++i) {
    ai_cover_search_frame_reset();
    const cover_node* c = anchor ? brute_force(s.soldiers[i], s.threats[i]) : search(s.soldiers[i], s.threats[i]);
    if (!c) continue;
    ++*found;
    *inside += window_node(s, c) ? 1 : 0;
  }
  return bench_thread_seconds() - start;
}

void ai_cover_search(benchmark::State& state) {
  if (!scene().ready) {
    state.SkipWithError("no scene");
    return;
  }
  ai_cover_search_limit_set(0);
  std::vector<double> ours, peer;
  int found = 0, anchor_found = 0, inside = 0, anchor_inside = 0;
  for (auto _ : state) {
    ours.push_back(run_all(false, &found, &inside));
    peer.push_back(run_all(true, &anchor_found, &anchor_inside));
  }
  ai_cover_search_limit_set(COVER_SEARCHES_PER_FRAME);
  const double ours_rate = SOLDIERS / bench_mean(ours), peer_rate = SOLDIERS / bench_mean(peer);
  state.counters["searches_per_s"] = ours_rate;
  state.counters["anchor_per_s"] = peer_rate;
  state.counters["ratio"] = peer_rate / ours_rate;
  state.counters["found"] = found;
  state.counters["anchor_found"] = anchor_found;
  state.counters["found_in_buildings"] = inside;
  state.counters["anchor_in_buildings"] = anchor_inside;
  state.counters["doors_on_mesh"] = scene().entrances_on_mesh;
}
BENCHMARK(ai_cover_search)->Unit(benchmark::kMillisecond)->Iterations(20);

void ai_cover_search_fight(benchmark::State& state) {
  if (!scene().ready) {
    state.SkipWithError("no scene");
    return;
  }
  cover_scene& s = scene();
  double mean = 0.0, most = 0.0;
  for (auto _ : state) {
    double total = 0.0;
    most = 0.0;
    for (int frame = 0; frame < FIGHT_FRAMES; ++frame) {
      ai_cover_search_frame_reset();
      const double start = bench_thread_seconds();
      for (size_t i = 0; i < s.soldiers.size(); ++i) search(s.soldiers[(i + frame) % s.soldiers.size()], s.threats[i]);
      const double t = bench_thread_seconds() - start;
      total += t;
      most = std::max(most, t);
    }
    mean = total / FIGHT_FRAMES;
  }
  state.counters["frame_mean_us"] = mean * 1e6;
  state.counters["frame_max_us"] = most * 1e6;
}
BENCHMARK(ai_cover_search_fight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
