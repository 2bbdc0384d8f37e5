#pragma once
// The walking route of an agent across the foot mesh: an A* over the cells from the end's cell back
// to the start's, within a cost budget, with an optional penalty for crowded cells and shortcuts
// through the navpoint graph where navpoints in a cell link to places the mesh does not join. The
// result is a waypoint ring from the start to the end, smoothed and with its first corner pulled.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;

enum nav_cell_search_status : int32_t {
  NAV_SEARCH_NOTHING = 0,    // the ends coincide, or no route
  NAV_SEARCH_FOUND = 1,      // a route
  NAV_SEARCH_DIRECT = 2,     // an end off the mesh and the direct fallback allowed: two points
  NAV_SEARCH_NO_START = 3,   // no cell for the start point
  NAV_SEARCH_NO_END = 4,     // no cell for the end point
  NAV_SEARCH_SAME_POINT = 5  // the ends placed on the mesh are the same point
};

constexpr float NAV_SEARCH_BUDGET_MAX = 350.0f;
constexpr float NAV_SEARCH_BUDGET_VEHICLE_MAX = 500.0f;
constexpr float NAV_SEARCH_BUDGET_BASE = 150.0f;
constexpr float NAV_SEARCH_BUDGET_SPAN = 1.5f;
constexpr float NAV_SEARCH_HEURISTIC_WEIGHT = 0.75f;
constexpr float NAV_SEARCH_SAME_SQUARED = 0.001f;
constexpr float NAV_SEARCH_START_BORDER_SQUARED = 4.0f;  // a start within 2 of the mesh's border
constexpr float NAV_SHORTCUT_COST_SCALE = 1.25f;
constexpr int NAV_CELL_NAVPOINTS_MAX = 26;
constexpr float NAV_CROWD_COST = 500.0f;
constexpr int NAV_CROWD_TEAM = 1;
// Entry edges: 255 the end cell; 3 + k through the k-th navpoint of the cell's chain.
constexpr int NAV_ENTRY_ROOT = 255;
constexpr int NAV_ENTRY_NAVPOINT = 3;

struct nav_cell_search_options {
  bool allow_direct = false;
  uint16_t excluded_network = 0;  // none = 0
  bool crowd_cost = false;
  bool restricted_links = false;
  bool fixed_budget = false;
  object_handle excluded_navpoint = OBJECT_HANDLE_NONE;
};

struct nav_cell_search_record {
  nav_path_point* ring = nullptr;
  vector3 start;
  nav_cell* start_cell = nullptr;
  vector3 end;
  nav_cell* end_cell = nullptr;
  bool direct = false;
  int32_t status = NAV_SEARCH_NOTHING;
};

// The midpoint of edge i of the cell, 0.5 x (vertex i + vertex (i + 1) mod 3) per coordinate; false
// (nothing written) for a null cell or an edge outside 0 to 2.
bool nav_cell_edge_midpoint(const nav_cell* cell, int edge, vector3* out);

// The route as a smoothed ring (the two-point fallback unsmoothed), or null.
nav_path_point* nav_cell_path_find(const vector3& start, const vector3& end, nav_handle start_handle,
                                   nav_handle end_handle, const nav_cell_search_options& options);
// The same, leaving the record (status, placed ends) for the caller.
nav_path_point* nav_cell_path_find_record(nav_cell_search_record* record, const vector3& start, const vector3& end,
                                          nav_handle start_handle, nav_handle end_handle,
                                          const nav_cell_search_options& options);
// Places the ends, runs the search and builds the raw ring; the status says how it went.
void nav_cell_search(nav_cell_search_record* record, const vector3& start, const vector3& end, nav_handle start_handle,
                     nav_handle end_handle, const nav_cell_search_options& options);
// The backward A* inside a begun search; true when the start cell was reached.
bool nav_cell_astar(nav_cell_search_record* record, float budget, const nav_cell_search_options& options);
// Offers the cell a cost through `previous` (or as the k-th navpoint entry); false when the node
// store is full.
bool nav_cell_search_relax(nav_cell* cell, const nav_cell* previous, const vector3& point, const vector3& goal,
                           float cost, bool navpoint_entry, int navpoint_index);
float nav_cell_search_budget(const nav_cell* start_cell, const vector3& start, const nav_cell* end_cell,
                             const vector3& end, bool vehicle, bool fixed);
// 500 x the team-1 non-player characters standing in the cell (the AI counts them) / its area; 0
// for none.
float nav_cell_crowd_cost(const nav_cell* cell);
void nav_cell_search_navpoint_shortcut(navpoint* v, nav_cell* cell, float cost, const vector3& goal,
                                       bool restricted_links);
void nav_cell_path_build(nav_cell_search_record* record, nav_cell* start_cell, const vector3& start);
// The two-point fallback: a waypoint at each end, without cells.
void nav_path_direct(const vector3& start, nav_cell_search_record* record, const vector3& end);

// The k-th navpoint of the cell's chain (valid navpoints only, at most 26; a chain looping on
// itself is cut there, with a warning once); null past its end. With `out_index`, the position of
// `find` in the chain (-1 when absent) instead.
navpoint* nav_cell_chain_navpoint(const nav_cell* cell, int k);
int nav_cell_chain_index(const nav_cell* cell, const navpoint* find);
// Chains cut because a navpoint named itself as its successor (tests).
int nav_cell_chain_repairs();
