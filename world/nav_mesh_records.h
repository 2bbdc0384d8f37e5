#pragma once
// The navigation meshes' native records: a zone's terrain file carries a foot mesh and a vehicle
// mesh of triangle cells, parsed at load (ai/navigation/nav_mesh.h) into these records. The file's 32-bit
// offsets become pointers and indices here; the records keep the file's fields and flags.
// Cells are named across frames only by handle (nav_cell_to_handle / nav_cell_from_handle).

#include <cstdint>
#include <vector>

#include "base/vector.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class object;

enum nav_mesh_kind : int { NAV_MESH_FOOT = 0, NAV_MESH_VEHICLE = 1 };
constexpr int NAV_MESH_KINDS = 2;

// Which blocked cells a query accepts.
enum nav_block_policy : int { NAV_AVOID_BLOCKED = 0, NAV_ALLOW_CROSSABLE = 1, NAV_ALLOW_ALL = 2 };

constexpr int NAV_MESH_MAX_CELLS = 32768;  // the range of a handle's cell index
constexpr int NAV_MESH_MAX_VERTICES = 65535;
constexpr uint16_t NAV_DETOUR_LINK_NONE = 0xffff;

constexpr uint8_t NAV_CELL_CLOSED = 0x04;
constexpr uint8_t NAV_CELL_BLOCKED = 0x08;
constexpr uint8_t NAV_CELL_CROSSABLE = 0x10;
constexpr uint8_t NAV_CELL_VEHICLE_MESH = 0x20;

// Two rim coordinates this close count as the same.
constexpr float NAV_RIM_TOLERANCE = 0.05f;

// A cell's plane as the cell searches keep it: normal . x + d = 0.
struct nav_kept_plane {
  float nx = 0.0f, ny = 0.0f, nz = 0.0f, d = 0.0f;
};
constexpr uint8_t NAV_PLANE_UNKNOWN = 0;  // not yet worked out
constexpr uint8_t NAV_PLANE_KEPT = 1;
constexpr uint8_t NAV_PLANE_NONE = 2;  // a degenerate or vertical cell: heights stay as given

// One cache line a cell: a search reads everything it needs of a cell it reaches in one fetch.
struct alignas(64) nav_cell {
  // Across edge i (vertex i to vertex (i + 1) mod 3); null on the border of the walkable space.
  nav_cell* neighbours[3] = {};
  int32_t navpoint = -1;  // object handle of the first navpoint in the cell
  uint32_t stamp = 0;     // search stamp
  uint16_t vertices[3] = {};
  uint16_t detour_link = NAV_DETOUR_LINK_NONE;
  uint16_t node = 0;       // search node index
  uint8_t zone_index = 0;  // the zone's grid cell
  uint8_t flags = 0;
  // The plane the searches worked out the first time they reached the cell; unknown again whenever
  // the mesh's vertices move (the rim welding).
  uint8_t plane_state = NAV_PLANE_UNKNOWN;
  nav_kept_plane plane;
};

// A cell edge on the zone's rim.
struct nav_border_edge {
  uint16_t cell = 0;
  uint8_t edge = 0;
  object_handle linked = OBJECT_HANDLE_NONE;  // the zone object it is stitched to
};

struct nav_mesh {
  nav_mesh_kind kind = NAV_MESH_FOOT;
  std::vector<vector3> vertices;
  std::vector<nav_cell> cells;       // never resized once parsed: cells point at each other
  std::vector<nav_border_edge> rim;  // sorted by start vertex, then end vertex (x, z, y)
  vector3 bounds_min;
  vector3 bounds_max;
  std::vector<uint8_t> mopp;  // the mesh's stored tree-code block, checked by the physics layer
};

// The navigation part of a zone object: its meshes (owned by the terrain), their shapes and
// bodies.
struct nav_zone {
  object* owner = nullptr;  // the zone object
  object_handle handle = OBJECT_HANDLE_NONE;
  uint8_t zone_index = 0;
  nav_mesh* meshes[NAV_MESH_KINDS] = {};
  int shapes[NAV_MESH_KINDS] = {-1, -1};
  body_handle bodies[NAV_MESH_KINDS] = {BODY_NONE, BODY_NONE};
};

// nav_cell_handle words: the low word (cell index, mesh bit, the zone object handle's low 16 bits)
// and the high word (the handle's high 16 bits).
constexpr uint32_t NAV_HANDLE_CELL_MASK = 0x7fff;
constexpr uint32_t NAV_HANDLE_VEHICLE_BIT = 0x8000;
