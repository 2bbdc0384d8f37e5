#pragma once
// What the physics queries need of the loaded zones: each zone cell's terrain body and navigation
// shapes.
//
// MINIMAL: terrain bodies and navigation meshes are not loaded yet: every zone answers none until
// something sets its cell (the tests install fixtures). The real lookups go through the zone
// object once terrain and navigation exist.

#include <cstdint>

#include "world/body_handle.h"

constexpr int ZONE_GRID_CELLS = 16;
constexpr float ZONE_GRID_ORIGIN = 4088.0f;
constexpr float ZONE_CELL_SIZE = 511.0f;

struct kit_shape;

// A zone's navigation mesh: a bounding-volume-tree registry shape over `cell_count` 32-byte cells.
struct zone_nav_mesh {
  const kit_shape* shape = nullptr;
  const uint8_t* cells = nullptr;
  int cell_count = 0;
};

// The cell of a point (column from x, row from z, row 0 at z = +4088); false outside the grid.
bool zone_cell_at(float x, float z, int* column, int* row);

body_handle zone_terrain_body(int column, int row);
void zone_terrain_body_set(int column, int row, body_handle body);
// `which` 0 the first mesh, 1 the second; null when the zone has none.
const zone_nav_mesh* zone_nav_mesh_get(int column, int row, int which);
void zone_nav_mesh_set(int column, int row, int which, const zone_nav_mesh* mesh);
// Forgets every terrain body and mesh.
void zone_physics_clear();
