/*
 * Builds each zone's triangles, passes them through the section writer and reader, attaches the
 * zones, then copies each foot mesh cell for cell into one Detour tile. Because the order is kept,
 * a cell's index in its zone is also its polygon index in the tile, which lets one seeded point
 * carry both a cell pointer and a Detour reference. The constructor runs these stages in a fixed
 * order, as each reads what the one before left behind. If a stage fails it stops there with ok
 * still false, so callers must test ok before using the scene.
 */
#pragma once
// A generated foot mesh for the path benchmarks, larger than one zone holds: four zones in two rows
// of two, each 85 by 155 squares of 2 m (two cells a square, 105,400 cells in all) over gentle
// hills, with square holes (houses) on a lattice, stitched at their rims. The same triangles make a
// Detour mesh of four tiles (three-vertex polygons, the cells' own neighbours, the zone borders as
// tile portals, vertices quantised at 1 cm), and seeded points lie strictly inside the cells.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/message.h"
#include "base/random.h"
#include "bench/bench_wiring.h"
#include "tools/nav_writer.h"
#include "world/nav_zones.h"

namespace nav_bench {

inline constexpr int GRID_ZONE_COLUMNS = 2, GRID_ZONE_ROWS = 2;
// Two 16-bit limits bound these sizes. A zone has 86 * 156 = 13,416 vertices, indexed by uint16_t,
// and at most 85 * 155 * 2 = 26,350 cells, whose indices must stay below 0x8000 because Detour
// reads that bit in a neighbour entry as a border or portal mark.
inline constexpr int GRID_SQUARES_X = 85, GRID_SQUARES_Z = 155;
inline constexpr float GRID_STEP = 2.0f;
inline constexpr float GRID_ORIGIN_X = 4000.0f, GRID_ORIGIN_Z = 4000.0f;  // far from the demo zone
inline constexpr float GRID_QUANTUM = 0.01f;
inline constexpr float GRID_EDGE_CLEARANCE = 0.02f;
inline constexpr int GRID_ZONES = GRID_ZONE_COLUMNS * GRID_ZONE_ROWS;

struct nav_grid_scene {
  bool ok = false;
  std::unique_ptr<nav_mesh> meshes[GRID_ZONES][NAV_MESH_KINDS];
  nav_zone zones[GRID_ZONES];
  dtNavMesh* detour = nullptr;
  // points, cells and refs run in parallel: entry i of each describes the same place. The cell
  // pointers lead into the meshes' own vectors, so those must not be resized afterwards.
  std::vector<vector3> points;
  std::vector<nav_cell*> cells;
  std::vector<dtPolyRef> refs;

  explicit nav_grid_scene(int point_count) {
    bench_wiring_install();
    for (int k = 0; k < GRID_ZONES; ++k)
      if (!make_zone(k)) return;
    // Each mesh is read on its own, so neighbours in another zone can only appear once the zones
    // are attached. This has to come before build_detour, which turns those neighbours into
    // portals.
    for (nav_zone& z : zones)
      if (!nav_zone_attach(&z)) {
        std::fprintf(stderr, "nav grid bench: zone attach refused\n");
        return;
      }
    if (!build_detour()) return;
    make_points(point_count);
    ok = true;
  }

  static float zone_width() { return GRID_SQUARES_X * GRID_STEP; }
  static float zone_depth() { return GRID_SQUARES_Z * GRID_STEP; }
  static float height(float x, float z) { return 2.0f * std::sin(x * 0.02f) + 1.5f * std::cos(z * 0.03f); }
  // A house of 5 by 5 squares every 16 squares each way, shifted row by row.
  static bool hole(int gi, int gj) {
    // Each row of houses is shifted 7 squares from the one before. In row 0 a house covers gi 4 to
    // 8; in row 1, gi = 13 gives (13 + 7) % 16 = 4, so one covers gi 13 to 17.
    const int row = gj / 16;
    const int i = (gi + 7 * row) % 16, j = gj % 16;
    return i >= 4 && i < 9 && j >= 6 && j < 11;
  }

  bool make_zone(int k) {
    const int zx = k % GRID_ZONE_COLUMNS, zz = k / GRID_ZONE_COLUMNS;
    const float x0 = GRID_ORIGIN_X + zx * zone_width(), z0 = GRID_ORIGIN_Z + zz * zone_depth();
    nav_mesh_desc m;
    for (int j = 0; j <= GRID_SQUARES_Z; ++j)
      for (int i = 0; i <= GRID_SQUARES_X; ++i) {
        const float x = x0 + GRID_STEP * i, z = z0 + GRID_STEP * j;
        m.vertices.push_back({x, height(x, z), z});
      }
    // Squares inside a house keep their vertices and lose just their triangles, so this plain row
    // formula holds for the whole grid.
    auto at = [](int i, int j) { return static_cast<uint16_t>(j * (GRID_SQUARES_X + 1) + i); };
    for (int j = 0; j < GRID_SQUARES_Z; ++j)
      for (int i = 0; i < GRID_SQUARES_X; ++i) {
        // Square numbers count across all zones here, so the house pattern runs on over a zone
        // border instead of starting again.
        if (hole(zx * GRID_SQUARES_X + i, zz * GRID_SQUARES_Z + j)) continue;
        m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    nav_section_desc d;
    d.zone_index = static_cast<uint8_t>(40 + k);
    d.present[0] = d.present[1] = true;
    d.meshes[0] = d.meshes[1] = m;
    d.rim_box = true;
    d.rim_min_x = x0;
    d.rim_min_z = z0;
    d.rim_max_x = x0 + zone_width();
    d.rim_max_z = z0 + zone_depth();
    std::vector<uint8_t> section;
    // The reader has to consume exactly the bytes written; any other count is treated as a
    // failure.
    if (!nav_section_write(d, &section) ||
        nav_section_read(section.data(), section.size(), 0, "grid bench", meshes[k]) != section.size()) {
      std::fprintf(stderr, "nav grid bench: zone %d: %s\n", k, thread_scratch_text());
      return false;
    }
    nav_zone& z = zones[k];
    z.handle = static_cast<object_handle>(0x30ff0000u + static_cast<uint32_t>(k));
    z.zone_index = d.zone_index;
    // The zone borrows these pointers; the unique_ptrs in meshes remain the owners.
    for (int kind = 0; kind < NAV_MESH_KINDS; ++kind) z.meshes[kind] = meshes[k][kind].get();
    return true;
  }

  // Finds the owner by address range, and gives -1 for a cell outside all the foot meshes.
  int zone_of(const nav_cell* c) const {
    for (int k = 0; k < GRID_ZONES; ++k) {
      const std::vector<nav_cell>& v = meshes[k][NAV_MESH_FOOT]->cells;
      if (c >= v.data() && c < v.data() + v.size()) return k;
    }
    return -1;
  }

  // Detour's portal code for an edge on the tile's border (0 x-, 1 z+, 2 x+, 3 z-).
  static unsigned short portal_of(const vector3& a, const vector3& b, float x0, float z0) {
    // Exact comparison works because grid positions and borders are whole metres, which floats
    // hold exactly. In zone 0, an edge with both ends at x = 4170 gives 0x8002. Both ends must lie
    // on the same side, so an edge that merely touches the border gets 0xffff, a solid wall.
    const float x1 = x0 + zone_width(), z1 = z0 + zone_depth();
    if (a.x == x0 && b.x == x0) return 0x8000 | 0;
    if (a.z == z1 && b.z == z1) return 0x8000 | 1;
    if (a.x == x1 && b.x == x1) return 0x8000 | 2;
    if (a.z == z0 && b.z == z0) return 0x8000 | 3;
    return 0xffff;
  }

  bool add_tile(int k) {
    const nav_mesh& mesh = *meshes[k][NAV_MESH_FOOT];
    const int zx = k % GRID_ZONE_COLUMNS, zz = k / GRID_ZONE_COLUMNS;
    const float x0 = GRID_ORIGIN_X + zx * zone_width(), z0 = GRID_ORIGIN_Z + zz * zone_depth();
    // The tile's corner is the zero of the quantised vertices and must also be bmin, from which
    // Detour restores positions. Heights stay within 3.5 m of zero, so a base of -10 keeps them
    // positive: height 0 becomes 1000. The longest side, 310 m, becomes 31000 and fits 16 bits.
    const vector3 low{x0, -10.0f, z0};
    std::vector<unsigned short> verts(mesh.vertices.size() * 3);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      const vector3 d = mesh.vertices[i] - low;
      verts[3 * i] = static_cast<unsigned short>(std::lround(d.x / GRID_QUANTUM));
      verts[3 * i + 1] = static_cast<unsigned short>(std::lround(d.y / GRID_QUANTUM));
      verts[3 * i + 2] = static_cast<unsigned short>(std::lround(d.z / GRID_QUANTUM));
    }
    const size_t n = mesh.cells.size();
    std::vector<unsigned short> polys(n * 6);
    for (size_t c = 0; c < n; ++c) {
      const nav_cell& cell = mesh.cells[c];
      for (int e = 0; e < 3; ++e) {
        polys[6 * c + e] = cell.vertices[e];
        const nav_cell* nb = cell.neighbours[e];
        unsigned short link = 0xffff;
        // Cell indices mean something only within their own tile, so a neighbour in another zone
        // is written as a portal side and Detour links the tiles itself.
        if (nb && zone_of(nb) == k)
          link = static_cast<unsigned short>(nb - mesh.cells.data());
        else if (nb)
          link = portal_of(mesh.vertices[cell.vertices[e]], mesh.vertices[cell.vertices[(e + 1) % 3]], x0, z0);
        polys[6 * c + 3 + e] = link;
      }
    }
    // A default dtQueryFilter rejects polygons whose flags are zero.
    std::vector<unsigned short> flags(n, 1);
    std::vector<unsigned char> areas(n, 0);
    dtNavMeshCreateParams p;
    // Zeroed fields also mean tile layer 0, which make_points asks for, and no detail mesh or
    // off-mesh links.
    std::memset(&p, 0, sizeof p);
    p.verts = verts.data();
    p.vertCount = static_cast<int>(mesh.vertices.size());
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = static_cast<int>(n);
    p.nvp = 3;
    p.tileX = zx;
    p.tileY = zz;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.5f;
    p.cs = GRID_QUANTUM;
    p.ch = GRID_QUANTUM;
    p.buildBvTree = true;
    const vector3 high{x0 + zone_width(), 10.0f, z0 + zone_depth()};
    std::memcpy(p.bmin, &low, sizeof p.bmin);
    std::memcpy(p.bmax, &high, sizeof p.bmax);
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
      std::fprintf(stderr, "nav grid bench: Detour refused tile %d\n", k);
      return false;
    }
    // With DT_TILE_FREE_DATA, an added tile's data belongs to the Detour mesh, which frees it.
    if (dtStatusFailed(detour->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      std::fprintf(stderr, "nav grid bench: Detour did not add tile %d\n", k);
      return false;
    }
    return true;
  }

  bool build_detour() {
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    params.orig[0] = GRID_ORIGIN_X;
    params.orig[1] = -10.0f;
    params.orig[2] = GRID_ORIGIN_Z;
    params.tileWidth = zone_width();
    params.tileHeight = zone_depth();
    params.maxTiles = GRID_ZONES;
    params.maxPolys = NAV_MESH_MAX_CELLS;
    detour = dtAllocNavMesh();
    if (dtStatusFailed(detour->init(&params))) {
      std::fprintf(stderr, "nav grid bench: Detour set-up failed\n");
      return false;
    }
    for (int k = 0; k < GRID_ZONES; ++k)
      if (!add_tile(k)) return false;
    return true;
  }

  void make_points(int point_count) {
    random_seed(2025);
    const dtNavMesh* d = detour;
    while (static_cast<int>(points.size()) < point_count) {
      const int k = static_cast<int>(random_uint() % GRID_ZONES);
      std::vector<nav_cell>& v = meshes[k][NAV_MESH_FOOT]->cells;
      nav_cell* c = &v[random_uint() % v.size()];
      vector3 p;
      if (!nav_cell_random_point(c, &p)) continue;
      bool strictly = true;
      for (int e = 0; e < 3; ++e) strictly = strictly && nav_cell_edge_side(c, e, p.x, p.z) == NAV_SIDE_INSIDE;
      // The limit is squared to match the distance: 0.02 m becomes 0.0004. Rounding moves a vertex
      // by at most half a centimetre per axis, so the point stays in the same triangle in both
      // meshes.
      if (!strictly || nav_cell_edge_distance(p, c) < GRID_EDGE_CLEARANCE * GRID_EDGE_CLEARANCE) continue;
      const dtMeshTile* tile = d->getTileAt(k % GRID_ZONE_COLUMNS, k / GRID_ZONE_COLUMNS, 0);
      points.push_back(p);
      cells.push_back(c);
      // The base reference has polygon index 0 in its low bits, so OR-ing in the cell index names
      // the matching polygon.
      refs.push_back(d->getPolyRefBase(tile) | static_cast<dtPolyRef>(c - v.data()));
    }
  }
};

// The grid every path benchmark shares, made once with the first caller's point count.
inline nav_grid_scene& nav_bench_grid_scene(int point_count) {
  // Later calls ignore their count and get this same scene, even if building it failed.
  static nav_grid_scene s(point_count);
  return s;
}

}  // namespace nav_bench
