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
#include "world/object_handle.h"

class human;

constexpr int HUMAN_PATH_MAX = 32;  // waypoints of one path; a longer plan is cut there

// `path_phase`.
constexpr int32_t PATH_PHASE_WALK = 0;
constexpr int32_t PATH_PHASE_START = 1;
constexpr int32_t PATH_PHASE_DIRECT = 3;

// `path_flags`.
constexpr uint8_t PATH_FLAG_ARC_SIDE = 0x1;
constexpr uint8_t PATH_FLAG_ARC = 0x2;
constexpr uint8_t PATH_FLAG_LADDER_UP = 0x4;

// Waypoint flags.
constexpr uint8_t WAYPOINT_JUMP_ANIMATED = 0x2;  // bit 1
constexpr uint8_t WAYPOINT_JUMP_LEAP = 0x8;      // bit 3
constexpr uint8_t WAYPOINT_LADDER = 0x10;        // bit 4
constexpr uint8_t WAYPOINT_MUST_JUMP = 0x1;      // second flag byte, bit 0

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

// A navigation cell handle (two words, both -1 for none).
struct nav_cell_handle {
  int32_t words[2] = {-1, -1};
  bool valid() const { return words[0] != -1 || words[1] != -1; }
};

struct path_waypoint {
  vector3 position;
  nav_cell_handle cell;
  int32_t link_word = -1;
  float extra_radius = 0.0f;
  int32_t link_value = -1;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  vector3 direction;  // from the waypoint before it (the start for the first), on the ground plane
};

struct path_arc_turn {
  float radius = 0.0f;
  float length = 0.0f;
  vector3 end;
  vector3 centre;
  vector3 start;
  vector3 side;
};

// The path record of the human's movement block.
struct human_path_state {
  int32_t phase = PATH_PHASE_WALK;
  path_waypoint points[HUMAN_PATH_MAX];
  int32_t first = 0;  // the next waypoint
  int32_t count = 0;  // waypoints in the path, passed ones included; none when first == count
  nav_cell_handle current_cell;
  int32_t detour_count = 0;
  vector3 detour_point;
  int32_t detour_handle = -1;
  uint8_t path_flags = 0;
  path_arc_turn arc_turn;
  float arc_travelled = 0.0f;
  timestamp detour_timer;
  timestamp reposition_timer;
  vector3 steer_goal;
  vector3 goal;
  int32_t current_link = -1;
  int32_t counter = 0;
  // Set by the last detour test (for tests).
  bool near = false;
};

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
