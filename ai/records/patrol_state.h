#pragma once
// What the patrol, convoy-lead and rail actions keep for one character between thinks: the next
// radio check-in (the action timer), the flyer's start boost, the bomber's drop timer and side,
// the building aim point with its timer, the vehicle patrol's target and the blocked-road shout.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct ai_patrol_state {
  timestamp action_timer;
  timestamp bomb_timer;
  bool bomb_side = false;
  vector3 aim_point{0.0f, 0.0f, 0.0f};
  timestamp aim_timer;
  object_handle target = OBJECT_HANDLE_NONE;  // set by others: what the patrol attacks
  bool target_timed = false;
  timestamp target_timer;
  bool shouted_at_blocker = false;
  float node_speed = 10.0f;
  bool bomber = false;
  bool push_through = false;
};
