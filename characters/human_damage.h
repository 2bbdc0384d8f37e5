#pragma once
// Damage to humans, as the physics layer deals it.

#include <cstdint>

#include "physics/character_hooks.h"

class object;

// MINIMAL: humans are not built. Damage is only recorded: an amount of -1 with HUMAN_DAMAGE_KILL
// marks the human ("npc" or "player") killed, which human_is_killed answers by its handle until
// human_kills_clear; other damage is ignored. At most 256 kills are kept.
void human_apply_damage(object* victim, object* attacker, float amount, int hit_kind, object* weapon, uint32_t flags);
bool human_is_killed(const object* human);
int human_kill_count();
void human_kills_clear();
