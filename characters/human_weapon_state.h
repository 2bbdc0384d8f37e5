#pragma once
// The weapon-handling fields of a human (characters/human_weapons.h): the trigger, the aim handed
// to the next shot and the combat timers. One record inside every human.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"

// The human's weapon-handling record.
struct human_weapon_state {
  bool shot_pending = false;
  bool raising = false;  // the player's raise flag
  bool dry_fired = false;
  bool fire_control_held = false;  // the fire control was down in the last press
  bool fired_from_cover = false;
  matrix33 aim_frame;
  float aim_weight = -1.0f;
  vector3 aim_point;  // handed to the next shot, zeroed after it
  timestamp combat_timer;
  timestamp readiness_timer;
  int32_t shot_counter = 0;  // the two-bit counter replicated in a match
  int32_t dry_fire_sounds = 0;
  int32_t fire_actions = 0;
  int32_t fire_action_slot = -1;
};
