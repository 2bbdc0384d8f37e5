#pragma once
// Walks along a straight line (or an arc) across the cells of one mesh through the neighbour
// links: the move probe and its fan, the ray walk, the exits to free and open cells, the straight
// walk test, points along a walkable line and the arc walk. Every walk is bounded by
// nav_walk_step_limit and answers as one that met the border when it runs out.

#include <cstdint>

#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

// Move request flags.
constexpr uint8_t NAV_MOVE_TEST_START_DETOUR = 0x01;  // the fan first tests the start against detours
constexpr uint8_t NAV_MOVE_IGNORE_DETOURS = 0x02;
constexpr uint8_t NAV_MOVE_THROUGH_BLOCKED = 0x08;  // blocked cells do not stop the probe

enum nav_move_kind : int32_t {
  NAV_MOVE_UNDECIDED = -1,
  NAV_MOVE_REACHED = 0,
  NAV_MOVE_STOPPED = 1,
  NAV_MOVE_DETOUR = 2
};

constexpr int NAV_LINE_POINTS_MAX = 100;
constexpr float NAV_FAN_GAIN = 0.05f;
constexpr float NAV_ARC_STEP_FOOT = 0.191983f;     // 11 degrees
constexpr float NAV_ARC_STEP_VEHICLE = 0.523590f;  // 30 degrees

struct nav_move_request {
  uint8_t flags = 0;
  vector3 start;
  nav_cell* start_cell = nullptr;
  float dx = 0.0f, dz = 0.0f;
  int32_t fan_count = 0;
  float fan_angle = 0.0f;
  int32_t visited_capacity = 0;
};

struct nav_move_result {
  int32_t kind = NAV_MOVE_UNDECIDED;
  vector3 end;
  nav_cell* end_cell = nullptr;
  float distance = 0.0f;
  int32_t edge = 0;                   // kind 1: the edge (or vertex) where the move stopped
  nav_detour_group* group = nullptr;  // kind 2
  int32_t detour_edge = -1;
  int32_t visited_count = 0;  // counts on past the capacity
  nav_cell** visited_cells = nullptr;
};

// The single probe: how far the move goes from the start cell before it reaches the target, a
// border or a cell it may not enter. Always ends with kind 0, 1 or 2 inside its end cell.
void nav_move_probe(nav_move_result* result, const nav_move_request& request);
// The entry point: the straight probe and, with a fan, the rotated ones; a rotated probe replaces
// the result when it goes more than 0.05 farther (positive rotations first, smaller first).
void nav_move_probe_fan(nav_move_result* result, const nav_move_request& request);
// Where the ray from the start toward the target leaves the walkable cells; true when the target
// is reached. With `clamp` the end is moved into its cell.
bool nav_mesh_raycast(const vector3& start, nav_cell* start_cell, const vector3& target, vector3* out_end,
                      nav_cell** out_cell, bool clamp, int* out_edge);
// The first cell along the line that is neither blocked nor crossable, and the point where the
// line enters it; false when the target comes first or the line leaves the mesh.
bool nav_find_exit_to_free_cell(const vector3& start, nav_cell* start_cell, const vector3& target, vector3* out_point,
                                nav_cell** out_cell);
// The first unblocked cell the line enters (any cell may be crossed), with the crossing point.
nav_cell* nav_find_first_open_cell(nav_cell* start_cell, const vector3& start, const vector3& target,
                                   vector3* out_point);
// Whether the straight line between the walk points crosses only cells the flags let it enter and
// ends in the target's cell (or a neighbour of it, or on a vertex of the last cell).
bool nav_walk_straight_test(const nav_walk_point& from, const nav_walk_point& to, uint32_t flags);
bool nav_walk_straight_test_points(const vector3& from, const vector3& to, nav_handle from_cell, nav_handle to_cell,
                                   uint32_t flags = 0);
// The straight walk between two points with cached handles, finding their foot cells when the
// handles do not hold them; `off_mesh` is set when the start has no cell.
bool nav_can_walk_straight(const vector3& from, const vector3& to, nav_handle from_cell, nav_handle to_cell,
                           bool* off_mesh);
// Points at fractions of the walkable line from `from` to `to` (the cells' crossings joined), each
// moved into its cell; false beyond 100 crossings or for a fraction that finds no segment.
bool nav_line_sample_points(nav_handle from_cell, const vector3& from, nav_handle to_cell, const vector3& to,
                            const float* fractions, int count, vector3* out_points, nav_handle* out_cells,
                            nav_block_policy policy);
// Waypoints along the arc about `centre` from `start` (vehicle mesh: every 30 degrees; foot mesh:
// only checked every 11 degrees) up to `arc_end`, then toward `final_point`. The ring starts
// empty; on failure it is freed and the answer is false.
bool nav_arc_path_build(nav_path_point** list, nav_handle start_cell, const vector3& start, const vector3& arc_end,
                        float radius, const vector3& centre, const vector3& final_point, float max_arc_length,
                        int direction, bool vehicle);
