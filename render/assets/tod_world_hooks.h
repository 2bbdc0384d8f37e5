#pragma once
// What the time of day asks of the world: the territory's districts (the list, their names, the
// default one, the one covering a position), the zone grid whose cells the blend between districts
// follows, and the object behind an orbital's effect handle. The game installs the world's answers;
// until then every slot answers as a world without districts, grid or objects.

#include <cstdint>

#include "base/geometry.h"
#include "base/vector.h"

class object;

// What a district slot answers for "no district".
constexpr uint32_t TOD_DISTRICT_NONE = 0xffffffffu;

struct tod_world_hooks {
  int (*district_count)();
  uint32_t (*district_at)(int index);
  // True for a handle naming a district.
  bool (*district_is_district)(uint32_t handle);
  // The district's name ("" when it has none); null for a handle that names no district.
  const char* (*district_name)(uint32_t handle);
  uint32_t (*district_default)();
  // The district covering the position.
  uint32_t (*district_at_position)(const vector3& position);
  // The zone grid: cells along each side, the cell of a position (false outside the grid) and a
  // cell's box.
  int (*zone_grid_cells)();
  bool (*zone_cell_at)(const vector3& position, int* column, int* row);
  void (*zone_cell_box)(int column, int row, bbox* out);
};

// The named defaults: no districts and no zone grid (one blend cell).
int tod_no_district_count();
uint32_t tod_no_district_at(int index);
bool tod_no_district_is_district(uint32_t handle);
const char* tod_no_district_name(uint32_t handle);
uint32_t tod_no_district_default();
uint32_t tod_no_district_at_position(const vector3& position);
int tod_no_zone_grid_cells();
bool tod_no_zone_cell_at(const vector3& position, int* column, int* row);
void tod_no_zone_cell_box(int column, int row, bbox* out);

// The installed hooks (every slot non-null).
const tod_world_hooks& tod_world_hooks_get();
// Installs every non-null slot of the table; the others keep what they have. Null installs nothing.
void tod_world_hooks_install(const tod_world_hooks* hooks);
// Back to the defaults.
void tod_world_hooks_reset();
