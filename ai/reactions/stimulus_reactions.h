#pragma once
// How a non-player character reacts to what it hears and sees: each reaction turns a stimulus
// (an explosion, pain or a death, gunfire, a bullet strike, damage, a hazard, a charge, a building
// under stress, damaged or collapsing, a damaged vehicle, a touch, a shout, a sighting) into facts
// of its awareness, enemy reports, a reaction request, a replan and sometimes a voice line.
// Main thread only, inside a stimulus's delivery or the sensing pass; `a` is the listener's.

#include <cstdint>

#include "ai/perception/voice_requests.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct ai_awareness;
struct ai_awareness_entry;
struct alert_shout_fact;
struct character_ai_services;
struct explosion_info;
struct weapon_info;

// Reason bits of the reaction requests the reactions fill.
constexpr uint32_t AI_REACT_HOSTILE_SEEN = 0x1;
constexpr uint32_t AI_REACT_ENEMY_SHOT = 0x2;
constexpr uint32_t AI_REACT_OUTSIDE_BLAST = 0x4;
constexpr uint32_t AI_REACT_INSIDE_COLLAPSE = 0x8;
constexpr uint32_t AI_REACT_CONFRONTED = 0x80;
constexpr uint32_t AI_REACT_KILL_TAUNT = 0x100;

// Fact flags the reactions write.
constexpr uint32_t AI_AW_F_RESTRICTED = 0x10;
constexpr uint32_t AI_AW_F_CLOSE_BULLET = 0x8000;
constexpr uint32_t AI_AW_F_HAZARD = 0x10000;
constexpr uint32_t AI_AW_F_PLACED_CHARGE = 0x64000;

constexpr float AI_HEAD_RAISE = 1.4875f;

void react_to_explosion(ai_awareness* a, const explosion_info* info, const vector3& position, object* source);
void react_to_pain(ai_awareness* a, human* victim, human* attacker, const weapon_info* weapon);
void react_to_misc_sound(ai_awareness* a, const vector3& position, object* obj);
void react_to_gunfire(ai_awareness* a, human* shooter, const weapon_info* weapon);
void react_to_bullet_strike(ai_awareness* a, human* shooter, const vector3& impact);
void react_to_damage_taken(ai_awareness* a, object* attacker, float amount, const weapon_info* weapon);
void announce_grenade_throw(ai_awareness* a);
void react_to_hazard(ai_awareness* a, object* obj);
void react_to_confrontation(ai_awareness* a, human* obj);
void forget_projectile_hazard(ai_awareness* a, object* projectile);
void react_to_charge_placed(ai_awareness* a, object* charge);
void react_to_building_stress(ai_awareness* a, object* mover);
void react_to_building_damage(ai_awareness* a, human* attacker, const vector3& position);
void react_to_building_collapse(ai_awareness* a, object* mover);
void react_to_vehicle_damage(ai_awareness* a, object* vehicle, human* attacker, const vector3& position, bool hit_kind);
void react_to_contact(ai_awareness* a, human* h);
void react_to_enemy_shout(ai_awareness* a, npc* shouter, human* enemy);
void react_to_unfriendly(ai_awareness* a, human* h);
void react_to_disturbance_shout(ai_awareness* a, const alert_shout_fact& fact);
bool report_enemy_if_none_known(ai_awareness* a, object* obj, const vector3& position);
bool note_beatdown_target(ai_awareness* a, human* h);
ai_awareness_entry* react_to_hostile_seen(ai_awareness* a, human* h, bool visible);
ai_awareness_entry* react_to_unfriendly_seen(ai_awareness* a, human* h, bool visible);
ai_awareness_entry* react_to_human_seen(ai_awareness* a, human* h, bool visible);

// Fills the listener slots of the characters' AI services with the reactions: the stimuli, the
// damage of an NPC, an unfriendly touch, a building in reach and forgetting a placed NPC; it also
// installs the sight reactions (ai/perception/awareness_checks.h) and the shout reactions
// (ai/perception/alert_shouts.h) that the sensing calls.
void ai_reaction_listeners_fill(character_ai_services* ai);

// ---- voice lines ----
// ai_say and ai_voice_requests are ai/perception/voice_requests.h's.

// The listener's current goal is a threaten goal adopted more than `min_ms` ago.
bool ai_threatening_civilian_for(const ai_awareness* a, int32_t min_ms);
// An NPC already being oppressed (ordered, refused or dealt with by a soldier).
bool ai_beatdown_pending(const human* h);
// The current goal desires a projectile evaded or dodged (the listener's), or being safe from
// melee (an NPC's).
bool ai_goal_desires_evasion(const ai_awareness* a);
bool ai_goal_desires_melee_safe(const human* h);
