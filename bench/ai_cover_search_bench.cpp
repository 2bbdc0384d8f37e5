// The cover node search: 100 soldiers on a flat navigation mesh of 4 m squares with 300 cover
// nodes scattered over 120 x 120 m, each searching once against a threat point 25 m off (the frame
// budget lifted), against a brute-force anchor that rates every node within the query radius and
// keeps the nearest protecting one by straight-line distance (no walk, no danger cost, no
// reachability). "ai_cover_search_fight" then runs the search under the budget of 3 over a
// 600-frame fight in which every soldier asks each frame, and reports the mean and the largest
// time of a frame's searches.
// Measured only on the sanitizer build (Debug -O1 with ASan/UBSan, shared 8-core machine; no
// RelWithDebInfo build was made): 100 searches take 6.8 ms, about 14,800 searches a second, against
// about 55,000 a second for the anchor (ratio 3.7 in the anchor's favour: it walks nothing and finds
// a node for each of the 100 soldiers as the search does, but not the cheapest reachable one). The
// fight: 247 us a frame on the mean (3 searches and 97 refusals), one frame of 17 ms at the most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "ai/combat/cover_search.h"
#include "ai/nav_mesh.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "physics/navmesh_shape.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/nav_grid.h"
#include "world/level_objects/cover_node.h"
#include "world/nav_zones.h"

namespace {

constexpr int SOLDIERS = 100;
constexpr int NODES = 300;
constexpr int FIGHT_FRAMES = 600;
constexpr float HALF_SPAN = 60.0f;
constexpr float DESIRED = 20.0f;
constexpr float THREAT_OFFSET = 25.0f;

// The grid's cells loaded as one zone's meshes (kept for the whole run).
struct grid_zone {
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  nav_zone zone;
  bool load(const nav_grid& grid) {
    const std::vector<uint8_t> section = nav_grid_section(grid, 1);
    if (nav_section_read(section.data(), section.size(), 0, "cover bench", meshes) != section.size()) return false;
    zone.handle = 0x01ff0001;
    zone.zone_index = 1;
    for (int k = 0; k < NAV_MESH_KINDS; ++k) {
      zone.meshes[k] = meshes[k].get();
      zone.shapes[k] = nav_mesh_shape_create(meshes[k].get());
    }
    nav_zones_add(&zone);
    return true;
  }
};

struct cover_scene {
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  grid_zone mesh;
  std::vector<npc*> soldiers;
  std::vector<vector3> threats;
  bool ready = false;
};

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
  if (!s.mesh.load(nav_grid{s.origin.x - HALF_SPAN - 0.5f, s.origin.z - HALF_SPAN - 0.25f,
                            s.origin.x + HALF_SPAN - 0.5f, s.origin.z + HALF_SPAN - 0.25f, 4.0f, 0.0f}))
    return s;
  uint32_t seed = 7;
  for (int i = 0; i < NODES; ++i) {
    const vector3 at = s.origin + vector3{(ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - 2.0f), 0.0f,
                                          (ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - 2.0f)};
    const uint8_t state = i % 3 == 0 ? COVER_NODE_LOW : 0;
    cover_scene_place(s.w, s.zone, at, ai_bench_unit(seed) * 6.2831853f, state, COVER_FIRE_RIGHT);
  }
  for (int i = 0; i < SOLDIERS; ++i) {
    const vector3 at = s.origin + vector3{(ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - 10.0f), 0.0f,
                                          (ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - 10.0f)};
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

double run_all(bool anchor, int* found) {
  cover_scene& s = scene();
  const auto start = std::chrono::steady_clock::now();
  *found = 0;
  for (size_t i = 0; i < s.soldiers.size(); ++i) {
    ai_cover_search_frame_reset();
    if ((anchor ? brute_force(s.soldiers[i], s.threats[i]) : search(s.soldiers[i], s.threats[i])) != nullptr) ++*found;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ai_cover_search(benchmark::State& state) {
  if (!scene().ready) {
    state.SkipWithError("no scene");
    return;
  }
  ai_cover_search_limit_set(0);
  std::vector<double> ours, peer;
  int found = 0, anchor_found = 0;
  for (auto _ : state) {
    ours.push_back(run_all(false, &found));
    peer.push_back(run_all(true, &anchor_found));
  }
  ai_cover_search_limit_set(COVER_SEARCHES_PER_FRAME);
  const double ours_rate = SOLDIERS / bench_mean(ours), peer_rate = SOLDIERS / bench_mean(peer);
  state.counters["searches_per_s"] = ours_rate;
  state.counters["anchor_per_s"] = peer_rate;
  state.counters["ratio"] = peer_rate / ours_rate;
  state.counters["found"] = found;
  state.counters["anchor_found"] = anchor_found;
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
      const auto start = std::chrono::steady_clock::now();
      for (size_t i = 0; i < s.soldiers.size(); ++i) search(s.soldiers[(i + frame) % s.soldiers.size()], s.threats[i]);
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
