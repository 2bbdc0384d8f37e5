/*
 * Records what characters hear, notice or suffer in one global log, which keeps a count for each
 * kind and the details of the latest call. The entry points pass their kind and the object that
 * matters to heard(); arguments they leave unnamed have no effect. Two go beyond the log: a replan
 * request is also passed on to the listener's planner, and the attitude query only returns a value
 * and logs nothing.
 */
#include "ai/npc_awareness.h"

#include "ai/npc_ai_info.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"

namespace {

ai_hearing_log g_log;

// `kind` indexes the counts directly and must be below AI_HEARING_KIND_COUNT. A null listener is
// still counted, with no handle. Kinds without a position overwrite the last one with the default
// vector.
void heard(int kind, const object* listener, const object* other, const vector3& position = {}) {
  ++g_log.counts[kind];
  g_log.last_kind = kind;
  g_log.last_listener = listener ? listener->handle : OBJECT_HANDLE_NONE;
  g_log.last_other = other ? other->handle : OBJECT_HANDLE_NONE;
  g_log.last_position = position;
}

}  // namespace

// The reference is to the live log, so a caller comparing before and after has to copy it first.
const ai_hearing_log& ai_hearing_seen() { return g_log; }
void ai_hearing_clear() { g_log = ai_hearing_log{}; }

// The one kept as the other party is the attacker, not the victim.
void ai_awareness_hear_pain(npc* listener, human*, human* attacker, const weapon_info*) {
  heard(AI_HEAR_PAIN, listener, attacker);
}
void ai_awareness_hear_disturbance(npc* listener, const vector3& position, human* attacker) {
  heard(AI_HEAR_DISTURBANCE, listener, attacker, position);
}
void ai_awareness_notice_object(npc* listener, object* obj, float, uint32_t) { heard(AI_NOTICE_OBJECT, listener, obj); }
void ai_awareness_hear_footsteps(npc* listener, human* walker) { heard(AI_HEAR_FOOTSTEPS, listener, walker); }
int ai_awareness_attitude_to(npc* listener, object* obj) {
  return listener && obj ? human_get_attitude_to_team(listener, object_get_team(obj)) : -1;
}
void ai_awareness_hear_gunfire(npc* listener, human* shooter, const weapon_info*) {
  heard(AI_HEAR_GUNFIRE, listener, shooter);
}
void ai_awareness_hear_bullet_impact(npc* listener, human* shooter, const vector3& position) {
  heard(AI_HEAR_BULLET_IMPACT, listener, shooter, position);
}
void ai_awareness_hear_building_damage(npc* listener, human* attacker, const vector3& position) {
  heard(AI_HEAR_BUILDING_DAMAGE, listener, attacker, position);
}
void ai_awareness_hear_building_collapse(npc* listener, object* building) {
  heard(AI_HEAR_BUILDING_COLLAPSE, listener, building);
}
void ai_awareness_hear_building_stress(npc* listener, object* building) {
  heard(AI_HEAR_BUILDING_STRESS, listener, building);
}
void ai_awareness_hear_vehicle_damage(npc* listener, object*, human* attacker, const vector3& position, bool) {
  heard(AI_HEAR_VEHICLE_DAMAGE, listener, attacker, position);
}
void ai_awareness_note_object(npc* listener, object* obj, int, float) { heard(AI_NOTE_OBJECT, listener, obj); }
void ai_set_danger_object(npc* listener, object* obj) { heard(AI_SET_DANGER_OBJECT, listener, obj); }
// The inner call takes the planner's state and so picks the planner's own overload, not this
// function again. Without an AI record the request is only counted.
void ai_planner_request_replan(npc* listener) {
  heard(AI_REPLAN, listener, nullptr);
  if (listener && listener->ai_info) ai_planner_request_replan(&listener->ai_info->planner);
}
void ai_awareness_hear_charge_placed(npc* listener, object* projectile) {
  heard(AI_HEAR_CHARGE_PLACED, listener, projectile);
}
void npc_ai_on_damaged(npc* n, object* attacker, float, const weapon_info*) { heard(AI_ON_DAMAGED, n, attacker); }
