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
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/nav_cell_geometry.h"
#include "ai/nav_point_queries.h"
#include "ai/nav_walks.h"
#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "physics/physics_world.h"
#include "tests/build_paths.h"
#include "world/level/level_services.h"
#include "world/level/terrain.h"
#include "world/nav_zones.h"
#include "world/object_classes.h"

namespace {

constexpr int POINTS = 100000;
constexpr float QUANTUM = 0.01f;
constexpr float MOVE_REACH = 10.0f;
constexpr float EDGE_CLEARANCE = 0.02f;
constexpr float FAN_ANGLE = 0.5235988f;  // 30 degrees
constexpr const char* ZONE = "demo_08_08";

struct nav_scene {
  bool ok = false;
  obj_zone zone;
  nav_mesh* mesh = nullptr;
  dtNavMesh* detour = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  std::vector<vector3> points;
  std::vector<nav_cell*> cells;
  std::vector<dtPolyRef> refs;
  std::vector<vector3> moves;  // dx, 0, dz

  nav_scene() {
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "nav bench: no physics world: %s\n", thread_scratch_text());
    if (!load_zone() || !build_detour()) return;
    make_points();
    ok = true;
  }

  bool load_zone() {
    std::vector<uint8_t> cpu, gpu;
    const std::string base = build_paths::data_dir() + "/" + ZONE;
    const std::string name = std::string(ZONE) + ".cterrain_pc";
    if (!read_whole_file((base + ".cterrain_pc").c_str(), cpu) ||
        !read_whole_file((base + ".gterrain_pc").c_str(), gpu) ||
        !terrain_load_terrain(name.c_str(), cpu.data(), cpu.size(), gpu.data(), gpu.size())) {
      std::fprintf(stderr, "nav bench: terrain: %s\n", thread_scratch_text());
      return false;
    }
    for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
      if (strcmp(world_class_rows()[i].name, "obj_zone") == 0) zone.bind_class(&world_class_rows()[i], nullptr);
    zone.handle = 0x08ff0001;
    strcpy(zone.terrain_file_name, name.c_str());
    if (!obj_zone_activate(&zone) || !zone.nav.meshes[NAV_MESH_FOOT]) {
      std::fprintf(stderr, "nav bench: zone: %s\n", thread_scratch_text());
      return false;
    }
    mesh = zone.nav.meshes[NAV_MESH_FOOT];
    zone.nav.zone_index = mesh->cells[0].zone_index;
    return true;
  }

  // One tile of three-vertex polygons over the foot mesh's own vertices and neighbours.
  bool build_detour() {
    std::vector<unsigned short> verts(mesh->vertices.size() * 3);
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
      const vector3 d = mesh->vertices[i] - mesh->bounds_min;
      verts[3 * i] = static_cast<unsigned short>(std::lround(d.x / QUANTUM));
      verts[3 * i + 1] = static_cast<unsigned short>(std::lround(d.y / QUANTUM));
      verts[3 * i + 2] = static_cast<unsigned short>(std::lround(d.z / QUANTUM));
    }
    const size_t n = mesh->cells.size();
    std::vector<unsigned short> polys(n * 6);
    for (size_t c = 0; c < n; ++c) {
      const nav_cell& cell = mesh->cells[c];
      for (int e = 0; e < 3; ++e) {
        polys[6 * c + e] = cell.vertices[e];
        const nav_cell* nb = cell.neighbours[e];
        const bool inside = nb && nb >= mesh->cells.data() && nb < mesh->cells.data() + n;
        polys[6 * c + 3 + e] = inside ? static_cast<unsigned short>(nb - mesh->cells.data()) : 0xffff;
      }
    }
    std::vector<unsigned short> flags(n, 1);
    std::vector<unsigned char> areas(n, 0);
    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof p);
    p.verts = verts.data();
    p.vertCount = static_cast<int>(mesh->vertices.size());
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = static_cast<int>(n);
    p.nvp = 3;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.5f;
    p.cs = QUANTUM;
    p.ch = QUANTUM;
    p.buildBvTree = true;
    const vector3 top = mesh->bounds_min + vector3{65535 * QUANTUM, 65535 * QUANTUM, 65535 * QUANTUM};
    std::memcpy(p.bmin, &mesh->bounds_min, sizeof p.bmin);
    std::memcpy(p.bmax, &top, sizeof p.bmax);
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
      std::fprintf(stderr, "nav bench: Detour refused the mesh\n");
      return false;
    }
    detour = dtAllocNavMesh();
    query = dtAllocNavMeshQuery();
    if (dtStatusFailed(detour->init(data, size, DT_TILE_FREE_DATA)) || dtStatusFailed(query->init(detour, 2048))) {
      std::fprintf(stderr, "nav bench: Detour set-up failed\n");
      return false;
    }
    return true;
  }

  // Random points strictly inside walkable cells, with random moves of up to 10 m.
  void make_points() {
    random_seed(2024);
    const tile_refs refs_of = tile_base();
    while (static_cast<int>(points.size()) < POINTS) {
      nav_cell* c = &mesh->cells[random_uint() % mesh->cells.size()];
      vector3 p;
      if ((c->flags & NAV_CELL_BLOCKED) || !nav_cell_random_point(c, &p)) continue;
      // 2 cm inside every edge: the quantised copy holds it in the same triangle.
      bool strictly = true;
      for (int e = 0; e < 3; ++e) strictly = strictly && nav_cell_edge_side(c, e, p.x, p.z) == NAV_SIDE_INSIDE;
      if (!strictly || nav_cell_edge_distance(p, c) < EDGE_CLEARANCE * EDGE_CLEARANCE) continue;
      points.push_back(p);
      cells.push_back(c);
      refs.push_back(refs_of.base | static_cast<dtPolyRef>(c - mesh->cells.data()));
      moves.push_back({random_float_range(-MOVE_REACH, MOVE_REACH), 0, random_float_range(-MOVE_REACH, MOVE_REACH)});
    }
  }

  struct tile_refs {
    dtPolyRef base;
  };
  tile_refs tile_base() const {
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(detour)->getTile(0);
    return {detour->getPolyRefBase(tile)};
  }
};

nav_scene& scene() {
  static nav_scene s;
  return s;
}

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
