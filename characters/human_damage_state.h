#pragma once
// The damage records a human keeps (characters/human_damage.h): the last hit, the death and the
// kills, and the player's part with its two flag words. One record of each inside every human and
// every player.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Hit kinds of a damage request.
enum human_hit_kind : int32_t {
  HUMAN_HIT_GENERIC = 0,  // scripts, hazards, kill regions, activities, weapons without a kind
  HUMAN_HIT_VEHICLE = 1,  // run over, hit by a vehicle
  HUMAN_HIT_EXPLOSION = 2,
  HUMAN_HIT_BULLET = 3,
  HUMAN_HIT_DEBRIS = 4,    // physics objects and debris
  HUMAN_HIT_MELEE = 5,     // melee and body contact
  HUMAN_HIT_PERIODIC = 7,  // a player's periodic damage, once a second
};

// The player's two flag words.
constexpr uint32_t PLAYER_F0_CANNOT_DIE = 0x10;
// Set beside PLAYER_F0_CANNOT_DIE when a mission script switched it on: only then may a script
// switch it off again.
constexpr uint32_t PLAYER_F0_CANNOT_DIE_BY_SCRIPT = 0x20;
constexpr uint32_t PLAYER_F0_CLEARED_AT_DEATH = 0x80000;
constexpr uint32_t PLAYER_F0_HIT_GIVEN_LOCAL = 0x2000000;
constexpr uint32_t PLAYER_F1_HIT_TAKEN = 0x20;
constexpr uint32_t PLAYER_F1_HIT_GIVEN = 0x40;
constexpr int PLAYER_DAMAGE_RECEIVED_SLOTS = 16;

// The last hit, the death and the last kill of a human (handles -1 and times -1 when none).
struct human_damage_records {
  // The last hit: by anyone, and by someone other than the human itself.
  object_handle last_attacker = OBJECT_HANDLE_NONE;
  object_handle last_other_attacker = OBJECT_HANDLE_NONE;
  int32_t last_weapon = -1;
  int32_t last_other_weapon = -1;
  int32_t last_kind = -1;
  int32_t last_other_kind = -1;
  int32_t last_time_ms = -1;
  int32_t last_other_time_ms = -1;
  // The death.
  object_handle killer = OBJECT_HANDLE_NONE;
  object_handle other_killer = OBJECT_HANDLE_NONE;
  int32_t death_time_ms = -1;
  int32_t other_death_time_ms = -1;
  vector3 death_position;
  // The kills this human made.
  object_handle last_victim = OBJECT_HANDLE_NONE;
  object_handle last_other_victim = OBJECT_HANDLE_NONE;
  int32_t kill_time_ms = -1;
  int32_t other_kill_time_ms = -1;
  int32_t last_body_part = -1;  // of the last hit (set by the hits themselves)
  // The object whose hit knocked the human into its ragdoll.
  object_handle ragdoll_cause = OBJECT_HANDLE_NONE;
  // When the next pain stimulus may be posted.
  timestamp pain_broadcast_timer;
};

// The player's part of the damage rules.
struct player_damage_state {
  uint32_t flags[2] = {};
  int32_t multi_id = -1;  // its low 16 bits index the per-player tables
  float damage_received[PLAYER_DAMAGE_RECEIVED_SLOTS] = {};
};
