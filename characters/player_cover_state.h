#pragma once
// The player's cover record (characters/player_cover.h): the wall it follows, the probes, the
// timers and the cover and player bits. One record inside every player.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

// Cover flags of the state.
constexpr uint32_t COVER_F_LOW = 0x1;
constexpr uint32_t COVER_F_TOP_FREE = 0x2;
constexpr uint32_t COVER_F_TOP_BLOCKED = 0x4;
constexpr uint32_t COVER_F_DIVING = 0x8;
// Player bits of the state.
constexpr uint32_t COVER_P_ARMED = 0x1;
constexpr uint32_t COVER_P_ENTERING = 0x2;
constexpr uint32_t COVER_P_AIMING_IN_COVER = 0x4;
constexpr uint32_t COVER_P_SHOT_REQUEST = 0x8;
constexpr uint32_t COVER_P_POPPED_UP = 0x10;
constexpr uint32_t COVER_P_SPRINT_HELD = 0x20;  // the sprint hold's start time is recorded

// Check phases of the wall checks while in cover.
constexpr int32_t COVER_PHASE_HEIGHT = 4;
constexpr int32_t COVER_PHASE_PRESENCE = 5;
constexpr int32_t COVER_PHASE_IDLE = 6;

// The player's cover record.
struct player_cover_state {
  vector3 normal;                    // N: from the wall towards the player, horizontal unit
  vector3 lateral;                   // R = N x up
  vector3 probe_direction;           // the last wall normal found
  vector3 previous_probe_direction;  // its value in the previous frame
  float slide_ramp = 0.0f;
  bool near_edge = false;
  vector3 last_wall_point, edge_point;
  int32_t check_phase = COVER_PHASE_IDLE;
  timestamp settle_timer, reentry_timer, dive_timer, grace_timer, edge_timer, move_timer, shot_timer, aim_timer;
  timestamp fire_hold_timer;  // the trigger is held at least until it runs out
  timestamp sprint_hold;      // when the sprint hold began
  uint32_t flags = 0;         // COVER_F_*
  uint32_t bits = 0;          // COVER_P_*
  float blend = 1.0f;
  float lean_blend = 0.0f;
};
