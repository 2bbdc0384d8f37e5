#pragma once
// Path following: a human told to go somewhere moves in move mode 2 along a path of waypoints
// planned on the navigation mesh. This is the human's side: planning and setting the path,
// re-planning short cuts while walking, anchoring to the current cell, steering around obstacles,
// advancing from waypoint to waypoint with an arrival radius that grows with speed, jump links,
// detours, and ending the move. The mesh, its waypoints and the search are the navigation
// layer's, reached through the hook table below.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_path_state.h"
#include "world/object_handle.h"

class human;

// `human_flags` bits used here.
constexpr uint32_t HUMAN_F1_NO_NAV_MESH = 0x1000;  // word 1: direct movement without the mesh
constexpr uint32_t HUMAN_F1_ENDED_NEAR = 0x2000;
constexpr uint32_t HUMAN_F2_SKIP_ARC = 0x10000000;
constexpr uint32_t HUMAN_F2_NO_ARCS = 0x20000000;
constexpr uint32_t HUMAN_F2_JUMP_LINK_PENDING = 0x400000;

constexpr float PATH_FINISH_RADIUS_SQUARED = 0.09f;
constexpr float PATH_MIN_ARRIVAL = 0.3f;
constexpr float PATH_ARRIVAL_PER_SPEED = 0.08f;
constexpr float PATH_PASS_ALWAYS = 0.1f;
constexpr int32_t PATH_REPLAN_MS = 150;
constexpr int32_t PATH_DETOUR_MS = 200;
constexpr float PATH_DETOUR_NEAR_SQUARED = 4.0f;
constexpr int HUMAN_GROUP_PATH_WAIT = 1031;

bool human_has_path(const human* h);
// The next waypoint, null without a path.
const path_waypoint* human_path_next(const human* h);
// Drops the path (no waypoint left), the arc with it.
void human_path_release(human* h);
void human_move_to_point(human* h, const vector3& point, int sub_state, const nav_cell_handle& cell);
bool human_request_path_move(human* h, const vector3& point, int option_a, int option_b);
bool human_plan_path(human* h, const vector3& from, const vector3& to, int option_a, int option_b);
// Takes the waypoints of `path` (its first `count`) as the human's path and starts it.
void human_set_path(human* h, const path_waypoint* points, int count);
void human_start_path(human* h);
void human_face_point(human* h, const vector3& point);
bool human_turn_towards(human* h, const vector3& point);
// One step of the path; false once the path is finished.
bool human_update_path(human* h);
bool human_path_needs_detour(human* h);
float human_path_arrival_radius(const human* h);
// Whether the path holds a jump link at its next waypoint.
bool human_path_has_jump_link(const human* h);
// The first ladder whose box touches the sphere; false when none does.
bool find_ladder_near(const vector3& point, float radius, object_handle* out);
