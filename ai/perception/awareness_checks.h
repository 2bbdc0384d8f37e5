#pragma once
// The questions the awareness, the character sensing and the target selection ask of the AI's
// checks and of the behaviours that are not built yet: the awareness helpers (target known, the
// forget operations, alerted, the visibility override, clear lines, engagement), the eye-line and
// aim tests, the sight reactions, the corpse, vehicle, projectile and building scans and the shot
// check. Each answers by its whole rule where that is short, otherwise neutrally (MINIMAL).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct ai_awareness;
struct ai_awareness_entry;
struct npc_ai_info;

// ---- the awareness helpers ----
// A "first contact" fact about the handle (-1: about the current target).
bool ai_awareness_has_target(const ai_awareness* a, object_handle handle);
// Removes the facts about the handle from all 27 kinds (nothing for -1).
void ai_awareness_forget_handle(ai_awareness* a, object_handle handle);
// Every combat kind back to the pool, "turret" and "vehicle" purged, the target cleared.
void ai_awareness_forget_combat(ai_awareness* a);
// The handle's "enemy exists" fact (or the one given) and its combat facts removed.
void ai_awareness_forget_enemy(ai_awareness* a, object_handle handle, ai_awareness_entry* enemy);
// The global switch that makes every character ignore the player.
extern bool ai_ignore_player_switch;
// On alert: a team friendly to the VIZ at an alert level of 1 or more, else the activity
// framework's test for the character (ai/perception/ai_checks.h).
bool ai_npc_alerted(const ai_awareness* a);
// MINIMAL: the mission scripts subsystem: the visibility override of scripts and activities; nobody
// is seen by it.
bool ai_visibility_override(const ai_awareness* a, const human* h);
// The ray from the eye to the point meets nothing but the character (and, unless keep_target, its
// human target) (ai/perception/ai_checks.cpp).
bool ai_clear_line_to_point(const ai_awareness* a, const vector3& point, bool keep_target);
// 0 when the character may engage the human; 1 no attack slot or squad leash, 2 a leader's ally
// while the alert is low, 3 beyond the alert level's range (ai/perception/ai_checks.cpp).
int ai_engage_block_reason(const ai_awareness* a, const human* h);
// The eye-line ray, the aim test with the weapon the character fires, and the threat test of the
// aim points (ai/perception/aim_checks.cpp).
bool ai_eye_line_clear(const ai_awareness* a, const object* o);
bool ai_aim_on_target(const ai_awareness* a, const object* target, bool check_range);
bool ai_human_threatens(const ai_awareness* a, const human* h);

// ---- what the world-state computation and the think call ask of the awareness ----
// A "first contact" fact for the current target, any "enemy location" fact, a "closest ally" fact,
// and the age of the first "last contact" fact (-1: none).
bool ai_awareness_first_contact_with_target(const npc_ai_info* info);
bool ai_awareness_knows_enemy_location(const npc_ai_info* info);
bool ai_awareness_ally_near(const npc_ai_info* info);
int32_t ai_awareness_last_contact_age(const npc_ai_info* info);
// The awareness update of the think call (ai/perception/awareness.h).
void ai_awareness_update(npc_ai_info* info);

// ---- the sight reactions ----
// The sight reactions of ai/reactions/stimulus_reactions.h: true when a fact resulted; each call is also
// counted, with the last one kept.
struct ai_sight_reaction_log {
  int calls = 0;
  object_handle last_asker = OBJECT_HANDLE_NONE;
  object_handle last_other = OBJECT_HANDLE_NONE;
  bool last_clear = false;
};
ai_sight_reaction_log& ai_sight_reactions_seen();
bool ai_react_to_hostile_seen(ai_awareness* a, human* h, bool visible);
bool ai_react_to_unfriendly_seen(ai_awareness* a, human* h, bool visible);
bool ai_react_to_human_seen(ai_awareness* a, human* other, bool clear);
// The reactions the three above hand a sighting to once they have logged it: the reactions module
// installs them at start-up (until then a sighting is only logged), so the sensing core calls them
// without depending on the reactions.
struct ai_sight_reactions {
  bool (*hostile_seen)(ai_awareness* a, human* h, bool visible);
  bool (*unfriendly_seen)(ai_awareness* a, human* h, bool visible);
  bool (*human_seen)(ai_awareness* a, human* other, bool clear);
};
void ai_sight_reactions_install(const ai_sight_reactions& reactions);

// ---- the scans and the shot check ----
// The corpse, turret and vehicle, projectile and building scans (ai/perception/perception.cpp); the building
// scan answers false when the frame's budget was spent.
void ai_scan_corpses(ai_awareness* a);
void ai_watch_check(ai_awareness* a);
void ai_scan_vehicles(ai_awareness* a);
void ai_scan_projectiles(ai_awareness* a);
bool ai_scan_buildings(ai_awareness* a);
// The squared box distance from the character to its first building (-1: none).
float ai_building_distance(const ai_awareness* a);
// The shot check with the shot-result handling (ai/perception/danger_passes.cpp): false rejects the target.
bool ai_shot_check(ai_awareness* a, object* target, object* weapon);
// missing: the civilian danger search; a civilian finds no danger.
bool ai_civilian_danger_found(const ai_awareness* a);
// missing: the squads' designated target; no squad designates a target (false); the handle and
// point of the designated target otherwise.
bool ai_squad_designated_target(const ai_awareness* a, object_handle* target, vector3* point);
// missing: the priority-target test of the attitude rules; nobody is a priority target.
bool ai_priority_target(const ai_awareness* a, const human* h);
