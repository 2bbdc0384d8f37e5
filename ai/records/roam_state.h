#pragma once
// What roaming keeps for each NPC in its AI record (ai/civilian/roaming.h).

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// What roaming keeps per NPC (in its AI record).
struct ai_roam_state {
  object_handle navpoint = OBJECT_HANDLE_NONE;  // the current navpoint of the stroll
  vector3 target{0.0f, 0.0f, 0.0f};             // the movement target; zero: unset
  vector3 drive_target{0.0f, 0.0f, 0.0f};
  object_handle road = OBJECT_HANDLE_NONE;       // the road the drive target lies on
  object_handle link_road = OBJECT_HANDLE_NONE;  // the road linked at the chosen node
  int32_t node = -1;                             // the chosen node of `road`
  object_handle follow = OBJECT_HANDLE_NONE;     // the leader followed
  timestamp horn_timer;
  bool reacted_to_blocking = false;
};
