#pragma once
// The marks a human carries for the AI's awareness of it: never remembered, ignoring the player,
// seeing into safehouses, the disguise team, the non-player characters' sensing flags and their
// civilian shout timer, and the hold time of the look target the AI set. One record inside every
// human; nothing in the characters' own code sets these marks yet.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Bits of human_ai_marks::flags.
constexpr uint32_t HUMAN_AI_NOT_REMEMBERED = 0x1;            // the awareness never records it
constexpr uint32_t HUMAN_AI_IGNORES_PLAYER = 0x2;            // a non-player character that ignores the player
constexpr uint32_t HUMAN_AI_SEES_INTO_SAFEHOUSES = 0x4;      // the player hidden in a safehouse stays seen
constexpr uint32_t HUMAN_AI_SUSPECTS_VEHICLES = 0x8;         // oncoming vehicles break disguises
constexpr uint32_t HUMAN_AI_UNSEEN = 0x10;                   // other characters' sensing skips it
constexpr uint32_t HUMAN_AI_COUNTS_AS_ARMED = 0x20;          // counts as armed in target preference
constexpr uint32_t HUMAN_AI_CORPSE_DISCOVERED = 0x40;        // its body was found by a friend (once for all)
constexpr uint32_t HUMAN_AI_CORPSE_SEEN_BY_ENEMY = 0x80;     // its body was seen by an enemy (once for all)
constexpr uint32_t HUMAN_AI_TEST_FIRE_BARRED = 0x100;        // no test shots from its own position
constexpr uint32_t HUMAN_AI_SHOT_BLOCKED_BY_FRIEND = 0x200;  // its last classified shot struck a friend
constexpr uint32_t HUMAN_AI_DEATH_SEEN = 0x400;              // an ally saw this corpse and said so
constexpr uint32_t HUMAN_AI_NO_BEATDOWN = 0x800;             // never chosen as a beatdown target
constexpr uint32_t HUMAN_AI_NOT_COUNTED_CORPSE = 0x1000;     // its corpse does not raise the alert
constexpr uint32_t HUMAN_AI_RESTRAINED = 0x2000;             // held back: draws no firearm
constexpr uint32_t HUMAN_AI_JOINS_COMBAT = 0x4000;           // announces joining an allied player's fight
constexpr uint32_t HUMAN_AI_NO_EXPLOSIVES = 0x8000;          // never throws grenades nor places bombs
constexpr uint32_t HUMAN_AI_CORPSE_EXAMINED = 0x400000;      // a character examined this body
// A civilian with the player: joined and left are kept opposite; asked once it had its chance; a
// human marked never to convert is passed over by every conversion.
constexpr uint32_t HUMAN_AI_JOINED_PLAYER = 0x1000000;
constexpr uint32_t HUMAN_AI_LEFT_PLAYER = 0x2000000;
constexpr uint32_t HUMAN_AI_ASKED_TO_JOIN = 0x4000000;
constexpr uint32_t HUMAN_AI_NO_CONVERSION = 0x8000000;

// missing: the character table's setting of these marks; every human starts without them (no
// disguise).
// MINIMAL: the mission scripts subsystem: the scripts' setting of these marks.
struct human_ai_marks {
  uint32_t flags = 0;
  int32_t disguise_team = -1;  // the alternate team, -1 none
  timestamp unfriendly_timer;  // when a civilian may ask for a new plan over an unfriendly human again
  object_handle target_building = OBJECT_HANDLE_NONE;  // the building mover next to its target
  float look_hold_time = -1.0f;                        // seconds the AI holds its look target (-1: the look's own)
  // How the body turns: 0 along its forward axis, otherwise toward `alternate_facing`.
  int32_t facing_mode = 0;
  vector3 alternate_facing{0.0f, 0.0f, 1.0f};
  timestamp threat_timer;        // runs 10000 ms after each threaten shout it raised is heard
  timestamp seen_by_enemy_time;  // now + 2000 ms each time a hostile sees it
  timestamp advance_start;       // the advance goal's timers, unset by an enemy shout
  timestamp last_advance;
  // While it runs, no character battle-cries at, points out or flees from this human again.
  timestamp reacted_to_until;
};
