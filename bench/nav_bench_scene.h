#pragma once
// The demo zone's foot mesh for the navigation benchmarks (demo_08_08, loaded with its terrain
// through its zone object), the same triangles built into a Detour mesh (three-vertex polygons, the
// cells' own neighbours, vertices quantised at 1 cm) as the anchor, and seeded points strictly
// inside walkable cells with random moves of up to 10 m.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "bench/nav_zone_load.h"
#include "physics/physics_world.h"
#include "tests/build_paths.h"
#include "world/level/level_services.h"
#include "world/level/terrain.h"
#include "world/level_objects/zone_object.h"
#include "world/nav_zones.h"
#include "world/object_classes.h"

namespace nav_bench {

inline constexpr float QUANTUM = 0.01f;
inline constexpr float MOVE_REACH = 10.0f;
inline constexpr float EDGE_CLEARANCE = 0.02f;
inline constexpr const char* ZONE = "demo_08_08";

struct nav_scene {
  int point_count = 0;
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

  explicit nav_scene(int count) : point_count(count) {
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "nav bench: no physics world: %s\n", thread_scratch_text());
    if (!load_zone() || !build_detour()) return;
    make_points();
    ok = true;
  }

  bool load_zone() {
    if (!nav_bench_load_zone(zone, ZONE, 0x08ff0001)) return false;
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
    while (static_cast<int>(points.size()) < point_count) {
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

// The scene every navigation benchmark shares, made once with the first caller's point count.
inline nav_scene& nav_bench_scene(int point_count) {
  static nav_scene s(point_count);
  return s;
}

}  // namespace nav_bench
