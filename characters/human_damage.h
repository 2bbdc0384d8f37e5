#pragma once
// Damage to humans, as the physics layer deals it.

#include <cstdint>

class object;

constexpr uint32_t HUMAN_DAMAGE_KILL = 0x1;  // with amount -1: kill outright

// MINIMAL: humans are not built. Damage is only recorded: an amount of -1 with HUMAN_DAMAGE_KILL
// marks the human ("npc" or "player") killed, which human_is_killed answers by its handle until
// human_kills_clear; other damage is ignored. At most 256 kills are kept.
void human_apply_damage(object* victim, object* attacker, float amount, int hit_kind, object* weapon, uint32_t flags);
bool human_is_killed(const object* human);
int human_kill_count();
void human_kills_clear();
