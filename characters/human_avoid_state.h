#pragma once
// What the navigation keeps in a human for rerouting and local avoidance: the detour groups its
// path gave up on and the goal of that replan, the behaviour flags the repair reads and sets, the
// obstacles, navpoints and idlers to bump aside of its last look-ahead query, and the three timers
// of the avoidance.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int HUMAN_AVOIDED_GROUPS_MAX = 4;
constexpr int HUMAN_OBSTACLES_MAX = 8;
constexpr int HUMAN_BUMP_ASIDE_MAX = 4;

// `behaviour_flags`.
constexpr uint32_t HUMAN_BEHAVIOUR_LONGER_WAY = 1u << 19;    // go round detour groups the longer way
constexpr uint32_t HUMAN_BEHAVIOUR_PATH_CHANGED = 1u << 20;  // the repair cut or tagged the path

struct human_avoid_state {
  uint32_t avoided_groups[HUMAN_AVOIDED_GROUPS_MAX] = {};
  int32_t avoided_count = 0;
  vector3 replan_goal;
  uint32_t behaviour_flags = 0;
  object_handle obstacles[HUMAN_OBSTACLES_MAX] = {};
  int32_t obstacle_count = 0;
  object_handle navpoints[HUMAN_OBSTACLES_MAX] = {};
  int32_t navpoint_count = 0;
  // The idlers the last look-ahead query let through to be bumped aside (asked once close ahead).
  object_handle bump_aside[HUMAN_BUMP_ASIDE_MAX] = {};
  int32_t bump_aside_count = 0;
  timestamp requery_timer;
  timestamp object_backoff_timer;
  timestamp navpoint_backoff_timer;
  timestamp repair_timer;  // the next detour repair of the path
  // The navigation cell the last avoidance started from (all ones: none), the hint when the path
  // holds no current cell, so a walker off a path does not search the mesh every frame.
  uint64_t start_cell = ~uint64_t{0};
};
