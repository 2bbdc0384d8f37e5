#pragma once
// What the guard-post and equipment-guard actions keep for one character between thinks, besides
// the guard spot itself (the node, position, sector and times of npc_ai_info): the re-check and
// scan timers, the default guard's look point, the idle animation playing, the step's scratch word
// (the gait to the post, the default guard's idle flag, the inspection stage) and whether the
// last claim was made without holding a node; and, for a driver, how long a guard inspects it.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

struct ai_guard_post_state {
  timestamp recheck_timer;
  timestamp scan_timer;
  vector3 look_point{0.0f, 0.0f, 0.0f};
  int32_t idle_anim = -1;
  int32_t scratch = 0;
  bool node_changed = false;
  // As a driver stopped at a roadblock: the inspecting guard keeps it ahead, which keeps other
  // guards away.
  timestamp inspected_until;
};
