#pragma once
// Rerouting a walking agent's path around detour groups that formed after it was planned. Within
// a look-ahead along the path, a stretch that enters a group is replaced by waypoints along the
// group's outline on the shorter side (or the longer one when asked); a path that starts inside a
// group first leads out of it, one whose goal lies inside ends at the outline. A group neither of
// whose sides can be walked is remembered as avoided (at most four per agent) and the path is
// planned anew with the cells of the avoided groups closed.
//
// The detour waypoints are built in a ring of their own and spliced in only once complete, so a
// repair that runs out of waypoint records leaves the path exactly as it was.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

struct nav_agent;

// The detour groups an agent's path gave up on (at most four) and the goal of the replan that
// filled the list; `path_changed` is set when a repair cut or tagged the path. The AI copies it
// from and back into the character's own record around a repair or a route.
constexpr int NAV_AVOIDED_GROUPS_MAX = 4;
struct nav_avoided_groups {
  uint32_t groups[NAV_AVOIDED_GROUPS_MAX] = {};
  int32_t count = 0;
  vector3 replan_goal;
  bool path_changed = false;
};

constexpr float NAV_REPAIR_LOOK_AHEAD = 15.0f;
// Repair flags.
constexpr uint32_t NAV_REPAIR_LONGER_SIDE = 0x2;
// The agent's avoided list is forgotten when the new goal lies farther than this from the goal of
// the replan that filled it (squared).
constexpr float NAV_AVOIDED_FORGET_SQUARED = 25.0f;
// The repair tick's interval.
constexpr int32_t NAV_REPAIR_MIN_MS = 150;
constexpr int32_t NAV_REPAIR_MAX_MS = 300;

// The repair of one path: `ring` is the path, its head the agent's own position. `planner` is the
// agent the replan is made for (null: no replan, an unwalkable group cuts the path). True when a
// new path was planned and now stands in `ring` (the old one went back to the store).
bool nav_path_detour_repair_ring(nav_path_point** ring, nav_avoided_groups* state, const nav_agent* planner,
                                 uint32_t flags, float look_ahead);

// Closes, for the next cell search, the cells of every avoided group (stale handles dropped)
// except the start and goal cells; the caller reopens them with nav_marked_cells_clear.
void nav_path_avoided_groups_mark(nav_avoided_groups* state, nav_handle start_cell, nav_handle goal_cell);
// The path request's use of the list: forgotten for a goal far from the last replan's, else the
// groups' cells closed. True when cells were closed (the caller clears the marks after planning).
bool nav_path_request_mark_avoided(nav_avoided_groups* state, const vector3& goal, nav_handle start_cell);
