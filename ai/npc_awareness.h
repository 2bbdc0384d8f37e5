#pragma once
// What a non-player character's awareness hears: the stimuli of the characters' family
// (characters/stimuli.h) hand themselves to these, and damage tells the AI of a hit.
//
// MINIMAL: the AI's awareness and planner are not built: each call is counted by kind, with the
// last one kept; nobody turns it into alerts, threats or plans yet.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct weapon_info;

enum ai_hearing_kind {
  AI_HEAR_PAIN,
  AI_HEAR_DISTURBANCE,
  AI_NOTICE_OBJECT,
  AI_HEAR_FOOTSTEPS,
  AI_HEAR_GUNFIRE,
  AI_HEAR_BULLET_IMPACT,
  AI_HEAR_BUILDING_DAMAGE,
  AI_HEAR_BUILDING_COLLAPSE,
  AI_HEAR_BUILDING_STRESS,
  AI_HEAR_VEHICLE_DAMAGE,
  AI_NOTE_OBJECT,
  AI_SET_DANGER_OBJECT,
  AI_REPLAN,
  AI_HEAR_CHARGE_PLACED,
  AI_ON_DAMAGED,
  AI_HEARING_KIND_COUNT
};

struct ai_hearing_log {
  int counts[AI_HEARING_KIND_COUNT] = {};
  int last_kind = -1;
  object_handle last_listener = OBJECT_HANDLE_NONE;
  object_handle last_other = OBJECT_HANDLE_NONE;  // the attacker, walker, shooter or object heard
  vector3 last_position;
};
const ai_hearing_log& ai_hearing_seen();
void ai_hearing_clear();

void ai_awareness_hear_pain(npc* listener, human* victim, human* attacker, const weapon_info* weapon);
void ai_awareness_hear_disturbance(npc* listener, const vector3& position, human* attacker);
void ai_awareness_notice_object(npc* listener, object* obj, float strength, uint32_t flags);
void ai_awareness_hear_footsteps(npc* listener, human* walker);
// The listener's attitude to the object's team (0 hostile .. 4 allied), -1 for none.
int ai_awareness_attitude_to(npc* listener, object* obj);
void ai_awareness_hear_gunfire(npc* listener, human* shooter, const weapon_info* weapon);
void ai_awareness_hear_bullet_impact(npc* listener, human* shooter, const vector3& position);
void ai_awareness_hear_building_damage(npc* listener, human* attacker, const vector3& position);
void ai_awareness_hear_building_collapse(npc* listener, object* building);
void ai_awareness_hear_building_stress(npc* listener, object* building);
void ai_awareness_hear_vehicle_damage(npc* listener, object* vehicle, human* attacker, const vector3& position,
                                      bool kind_1);
void ai_awareness_note_object(npc* listener, object* obj, int kind, float seconds);
void ai_set_danger_object(npc* listener, object* obj);
void ai_planner_request_replan(npc* listener);
void ai_awareness_hear_charge_placed(npc* listener, object* projectile);
// A surviving npc was hurt.
void npc_ai_on_damaged(npc* n, object* attacker, float damage, const weapon_info* weapon);
