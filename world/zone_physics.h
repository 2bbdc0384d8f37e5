#pragma once
// What the physics queries need of the loaded zones: each zone cell's terrain body (the navigation
// meshes are found through world/nav_zones.h).
//
// Every zone answers no terrain body until something sets its cell (the zone object and the tests
// do). The real lookups go through the zone object.

#include <cstdint>

#include "world/body_handle.h"
#include "world/zone_grid.h"

constexpr float ZONE_GRID_ORIGIN = ZONE_GRID_HALF;

// The cell of a point (column from x, row from z, row 0 at z = +4088); false outside the grid.
bool zone_cell_at(float x, float z, int* column, int* row);

body_handle zone_terrain_body(int column, int row);
void zone_terrain_body_set(int column, int row, body_handle body);
// Forgets every terrain body and the loaded navigation zones.
void zone_physics_clear();
