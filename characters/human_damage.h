#pragma once
// Damage and death of humans. Every hit ends in human_apply_damage, which scales the amount,
// protects whom the rules protect, lowers the hit points, records who hit whom and with what, and
// at 0 hit points runs human_on_killed. human_take_hit is the common front of bullet, melee and
// explosion hits. The death and silent-death stimuli are queued here for the non-player
// characters (characters/stimuli.h).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_damage_state.h"
#include "physics/character_hooks.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
class player;
struct weapon_info;

// Flag bits this file reads and sets.
constexpr uint32_t HUMAN_F0_STORY_VOICE = 0x800;
constexpr uint32_t HUMAN_F0_NO_DAMAGE_DEALT = 0x80;  // an attacker whose hits count for nothing
constexpr uint32_t HUMAN_F0_HURT_BY_PLAYER = 0x40000;
constexpr uint32_t HUMAN_F3_DAMAGED = 0x1000;
constexpr uint32_t HUMAN_F3_DEATH_BUFFER_USED = 0x4000000;
constexpr uint32_t HUMAN_F3_STORY_VOICE = 0x80000000;
constexpr uint8_t CHARACTER2_STORY_CHARACTERS = 0xe0;

constexpr int HUMAN_GET_UP_ACTION = 1023;
constexpr float HUMAN_DEATH_BUFFER_SCALE = -600.0f;
constexpr float HUMAN_DEATH_BUFFER_RAGDOLL = -150.0f;
constexpr int32_t WALKER_PILOT_KILL_AMOUNT = 2147483647;

// `human_apply_damage` (victim, attacker, amount, kind, weapon, source, react, silent): the damage
// dealt, 0 when refused. A negative amount kills outright.
float human_apply_damage(human* victim, object* attacker, float amount, int kind, const weapon_info* weapon,
                         object* source, bool react, bool silent);
void human_on_killed(human* victim, object* attacker, int kind, const weapon_info* weapon, object* source);
// True when the hit counted (amount above 0 and not stopped by friendly fire).
bool human_take_hit(human* victim, object* attacker, const weapon_info* weapon, float amount, object* source, int kind,
                    bool silent);

// Whether the human is one of the named story characters (character flags 2 bits 0xe0).
bool human_is_story_character(const human* h);
// In plain single player a named story character is protected while no mission runs.
bool human_is_protected_character(const human* h);
// An npc that dies from any hit of kinds 1, 2, 3 or 5.
bool npc_dies_at_once(const npc* n);
// The kill statistic of a weapon by its "Weapon_Class" and name, -1 for none; `team_one_victim`
// gives the sledgehammer's second statistic in `second` (-1 otherwise).
int human_kill_statistic(const char* weapon_class, const char* weapon_name, bool team_one_victim, int* second);

// The request form the physics layer and the characters' own callers use: the flags carry
// HUMAN_DAMAGE_KILL (with amount -1: kill outright, as any negative amount does) and the react
// bit. The requests are counted with the last kept, and the victims they killed are listed (up to
// 256) until human_kills_clear.
constexpr uint32_t HUMAN_DAMAGE_REACT = 0x1;
void human_apply_damage(object* victim, object* attacker, float amount, int hit_kind, object* weapon, uint32_t flags);
bool human_is_killed(const object* human);
int human_kill_count();
void human_kills_clear();
struct human_damage_record {
  object_handle victim = OBJECT_HANDLE_NONE;
  float amount = 0.0f;
  int hit_kind = -1;
  uint32_t flags = 0;
};
int human_damage_count();
human_damage_record human_damage_last();

// What damage asks of the weapons: the row's index and names, and the grinder's effects stopped at
// a death. The defaults name nothing. The multiplayer, mission, AI, activity and vehicle questions
// of damage go through their services tables.
struct human_damage_hooks {
  // The weapon row's index.
  int32_t (*weapon_info_index)(const weapon_info* weapon);
  // The weapon's "Weapon_Class" name and its name (null for none).
  const char* (*weapon_class_name)(const weapon_info* weapon);
  const char* (*weapon_name)(const weapon_info* weapon);
  // A dying human's grinder stops its effects.
  void (*weapon_stop_grinder_effects)(human* h);
};
human_damage_hooks& human_damage_hooks_get();
void human_damage_hooks_reset();

// A hit restarts the regeneration's delay (characters/human_passes.h regains the hit points); a
// death stops the effects attached to the human.
constexpr int HUMAN_REGEN_DELAY_NPC_MS = 2500;
constexpr int HUMAN_REGEN_DELAY_PLAYER_MS = 5500;
void human_regen_delay_start(human* h);
void human_stop_attached_effects(human* h);
