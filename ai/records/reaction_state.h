#pragma once
// What the reactions and the investigations keep for the character between thinks
// (ai/reactions/reactions.h, ai/reactions/investigation.h).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Bits of ai_reaction_state::flags.
constexpr uint8_t AI_REACT_F_RETURNS_TAUNT = 0x4;  // answers a taunt with one of its own

struct ai_reaction_state {
  timestamp action_timer;
  int32_t stage = 0;
  uint8_t flags = 0;  // AI_REACT_F_*
  // The commandeered reaction's marks, read by the ambient vehicle behaviour.
  bool commandeered = false;
  // MINIMAL: the activities subsystem: the raid activities, which set these; the human keeps no
  // raid flags, so bit 24 (the raid ended) and bit 25 (a raid runs) live here.
  uint32_t raid_flags = 0;
  timestamp commandeered_since;
  timestamp commandeered_until;
  // The raid's approach point and the arrival distance (squared) the approach drew.
  vector3 raid_approach_point{0.0f, 0.0f, 0.0f};
  float raid_arrival_sq = 0.0f;
  // The investigations: the point walked to, the investigator accompanied, the examination begun
  // and the point a character backs off a mine to (the body examined is the duty state's noticed
  // corpse).
  vector3 investigation_point{0.0f, 0.0f, 0.0f};
  object_handle investigator = OBJECT_HANDLE_NONE;
  bool examine_started = false;
  vector3 mine_escape{0.0f, 0.0f, 0.0f};
};
