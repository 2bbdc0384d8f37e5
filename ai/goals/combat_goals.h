#pragma once
// The combat goals: when an armed non-player character kills, strikes in melee (on foot, against a
// vehicle, from a safe position), flushes out or looks for a lost target, fights defensively or in
// support, adjusts its cover stance, reloads, dodges, advances, falls back or retreats to its
// squad's perimeter. Each rates itself between 1300 and 3800 (melee up to 51500) and fills the goal
// context for the plan search; the actions that carry the plans out belong to the combat
// behaviours. Also the two tests several of them share: where the target stands against the
// squad's area, and the combat range check.

#include <cstdint>

#include "ai/planner/world_state.h"

class human;
class npc;

// The goals' priorities.
constexpr int AI_PRIORITY_KILL_ENEMY = 2500;
constexpr int AI_PRIORITY_MELEE_FAR = 3200;
constexpr int AI_PRIORITY_MELEE_NEAR = 3500;
constexpr int AI_PRIORITY_MELEE_ATTACHED = 51500;
constexpr int AI_PRIORITY_MELEE_VEHICLE = 3510;
constexpr int AI_PRIORITY_MELEE_SAFE_POSITION = 3520;
constexpr int AI_PRIORITY_FLUSH_OUT_OUTSIDE = 2750;
constexpr int AI_PRIORITY_FLUSH_OUT = 1850;
constexpr int AI_PRIORITY_ACQUIRE_TARGET = 1700;
constexpr int AI_PRIORITY_DEFENSIVE_OUTSIDE = 2700;
constexpr int AI_PRIORITY_DEFENSIVE_TRACKED = 2650;
constexpr int AI_PRIORITY_DEFENSIVE = 1600;
constexpr int AI_PRIORITY_COMBAT_SUPPORT = 1300;
constexpr int AI_PRIORITY_ADJUST_COVER_STANCE = 2800;
constexpr int AI_PRIORITY_RELOAD_EMPTY = 3700;
constexpr int AI_PRIORITY_RELOAD = 1500;
constexpr int AI_PRIORITY_DODGE = 3400;
constexpr int AI_PRIORITY_ADVANCE = 2600;
constexpr int AI_PRIORITY_FALL_BACK = 3800;
constexpr int AI_PRIORITY_FALL_BACK_IN_COVER = 3600;
constexpr int AI_PRIORITY_RETREAT_ALERT = 3100;
constexpr int AI_PRIORITY_RETREAT_RAID = 2050;
constexpr int AI_PRIORITY_RETREAT = 400;

// The chance that flush out target refuses an evaluation while it is not the current goal.
constexpr float AI_FLUSH_OUT_REFUSAL = 0.25f;

// Installs the fourteen goals' operations into their slots of the goal table. False for a goal
// the table does not hold.
bool combat_goals_install();

// Where the target stands against the area of the NPC's squad: 0 the squad has no target object
// (a building or a bounding box); 1 or 2 as the NPC and the target stand inside or clear of it
// (2: the NPC inside and the target clear, or the target outside a building the NPC can scope).
int ai_target_vs_squad_area(npc* n, const human* target);

// The combat range check against the NPC's target: false when a melee weapon is drawn or the NPC is
// unarmed, without a firearm, on a turret, without a combat target record, against a dead target
// or (unless `skip_engagement`) an unknown or not engageable one. Else true with the firearm's
// range band for the target's distance (0 to 3) in `band`.
bool ai_combat_range_check(npc* n, const ai_world_state& current, bool skip_engagement, int* band);

// The global threshold of the vururedos' pursuit probe (initially -2.0).
float& ai_pursuit_threshold();
