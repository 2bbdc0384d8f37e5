#pragma once
// Damage to humans, as the physics layer deals it.

#include <cstdint>

#include "physics/character_hooks.h"

class object;

// MINIMAL: humans are not built. Damage is only recorded: an amount of -1 with HUMAN_DAMAGE_KILL
// marks the human ("npc" or "player") killed, which human_is_killed answers by its handle until
// human_kills_clear; other damage to a human is counted, with the last request kept, and changes
// nothing. At most 256 kills are kept.
void human_apply_damage(object* victim, object* attacker, float amount, int hit_kind, object* weapon, uint32_t flags);
bool human_is_killed(const object* human);
int human_kill_count();
void human_kills_clear();

// The damage requests recorded since human_kills_clear (kills aside) and the last of them.
struct human_damage_record {
  object_handle victim = OBJECT_HANDLE_NONE;
  float amount = 0.0f;
  int hit_kind = -1;
  uint32_t flags = 0;
};
int human_damage_count();
human_damage_record human_damage_last();
