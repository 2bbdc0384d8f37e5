#pragma once
// The path a human follows (characters/path_following.h): its waypoints, the current cell, the
// detour and the arc turn. One record inside every human.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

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
  // The detour group along whose outline the waypoint was placed (-1 none), the outline vertex,
  // and whether the repair led the path out of a group or ended it there (bit 0).
  int32_t detour_group = -1;
  int32_t outline_vertex = -1;
  uint8_t repair_flags = 0;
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
