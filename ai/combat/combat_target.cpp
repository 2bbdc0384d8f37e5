/*
 * Gathers what a single firing decision needs to know about a human, its weapon, its target and
 * its cover, and answers related questions about threats, lines of fire and turrets. A record is
 * started by combat_target_info_init, which clears it and takes the weapon; the target and cover
 * updates then fill their own parts and return false when there is nothing to fill. The
 * penetration flag depends on weapon and target together, so it is worked out again when either is
 * set. The other functions keep no state here and read the characters and awareness facts afresh
 * on each call.
 */
#include "ai/combat/combat_target.h"

#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/planner/world_state.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/script_services.h"
#include "weapons/projectile.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float THREAT_RANGE = 40.0f;
// Compared with squared distances, so 40 becomes 1600 and no square root is needed.
constexpr float THREAT_RANGE_SQ = THREAT_RANGE * THREAT_RANGE;
constexpr float PLAYER_AIM_LENGTH = 100.0f;
constexpr uint16_t INFO_IGNORES_ATTACHED = 0x200;  // bit 9 of the AI record's flags
constexpr int COMBAT_BAND_CLOSE = 2;

// Null both for an object that is not a weapon and for a weapon without table data, so one test of
// the result covers both.
const weapon_info* info_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

bool firearm(object* o) {
  const weapon_info* wi = info_of(o);
  return wi && ai_category_is_firearm(wi->ammo_type);
}

object* vehicle_of(const human* h) { return h ? object_from_handle(h->vehicle_handle) : nullptr; }

// A projectile among the NPC's "projectile" facts stuck to the NPC itself.
bool projectile_attached(const npc* n) {
  const ai_awareness* a = n && n->ai_info ? &n->ai_info->awareness : nullptr;
  if (!a) return false;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_PROJECTILE); e; e = ai_awareness_next_entry(a, e)) {
    const projectile* p = projectile_from_handle(e->handle);
    if (p && p->parent_handle == n->handle) return true;
  }
  return false;
}

// Response 1's conditions for a target armed with `target_weapon` at squared distance `d2`.
bool structure_threat(const npc* n, const human* target, object* target_weapon, float d2) {
  // The NPC is dereferenced without a test here; both callers check it first.
  const npc_ai_info* info = n->ai_info;
  if (!info || !target || ai_combat_band(info) != COMBAT_BAND_CLOSE) return false;
  const weapon_info* wi = info_of(target_weapon);
  if (!wi || !weapon_info_can_damage_structures(wi) || d2 > THREAT_RANGE_SQ) return false;
  return !ai_position_clear_of_squad_target(info, target->position, 0.0f);
}

// Zero when the two directions are parallel: (1,0) with (0,1) gives 1, (1,0) with (2,0) gives 0.
float planar_cross(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

}  // namespace

void combat_raise_target_event(object* target, human* viewer) {
  if (!target || !viewer) return;
  void (*raise)(int, uint32_t, uint32_t) = script_services_get().raise_event;
  if (!raise) return;
  const player* local = local_player_get();
  // This test and the vehicle test below are independent, so one target can raise both events.
  if (local && target == static_cast<const object*>(local))
    raise(SCRIPT_EVENT_PLAYER_UNDER_ATTACK, viewer->handle, OBJECT_HANDLE_NONE);
  if (object* vehicle = vehicle_of(human_of(target)))
    raise(SCRIPT_EVENT_VEHICLE_UNDER_ATTACK, viewer->handle, vehicle->handle);
}

namespace {

// Sets the in-range flag from the target already held.
bool penetration_range_update(combat_target_info* info) {
  const weapon_info* wi = info_of(info->weapon);
  // The comparison is strict: a target exactly at the penetrating distance is out of range.
  info->target_in_penetration_range =
      info->penetrating_weapon && info->target && wi && wi->ai_penetrating_distance > info->target_distance;
  return info->target_in_penetration_range;
}

}  // namespace

void combat_target_info_init(human* owner, combat_target_info* info) {
  if (!info) return;
  *info = combat_target_info{};
  info->owner = owner;
  // No target is held yet, so the in-range flag comes out false until a target update succeeds.
  combat_target_info_begin(owner ? human_get_weapon(owner) : nullptr, info);
}

bool combat_target_info_begin(object* weapon_object, combat_target_info* info) {
  if (!info) return false;
  info->weapon = weapon_object;
  const weapon_info* wi = info_of(weapon_object);
  info->penetrating_weapon = wi && (wi->flags & WEAPON_PENETRATING_BULLETS);
  return penetration_range_update(info);
}

bool combat_target_info_update(combat_target_info* info, bool use_focus) {
  if (!info || !info->owner) return false;
  human* target = nullptr;
  if (use_focus) {
    ai_awareness* a = ai_awareness_of(info->owner);
    target = a ? human_of(ai_awareness_current_target(a)) : nullptr;
    if (target && target->is_dead()) target = nullptr;
  } else {
    target = human_get_target(info->owner);
  }
  // Stored even when null. On that early return the distance and the other target fields keep
  // their former values, so read them only after a true answer.
  info->target = target;
  if (!target) return false;
  info->to_target = target->position - info->owner->position;
  // The floor keeps the distance above zero for a caller that divides by it. Two humans on the
  // same spot give 0.1 here while to_target stays a zero vector.
  info->target_distance = std::fmax(COMBAT_MIN_TARGET_DISTANCE, vector3_length(info->to_target));
  info->target_weapon = human_get_weapon(target);
  // Has to come after the target and its distance are stored, since it reads both.
  penetration_range_update(info);
  return true;
}

bool combat_target_info_update_cover(combat_target_info* info) {
  if (!info || !info->owner) return false;
  object* node = human_get_cover_node(info->owner);
  info->cover_node = node && node->type == OBJECT_TYPE_COVER_NODE ? node : nullptr;
  if (!info->cover_node) return false;
  info->from_cover = info->owner->position - node->position;
  info->cover_distance = vector3_length(info->from_cover);
  return true;
}

int combat_structure_threat(npc* n) {
  if (!n || !n->ai_info) return 0;
  // A stuck projectile is tested before the target, so 2 can be returned without any target.
  if (projectile_attached(n) && !(n->ai_info->flags & INFO_IGNORES_ATTACHED)) return 2;
  human* target = human_get_target(n);
  if (!target) return 0;
  return structure_threat(n, target, human_get_weapon(target), vector3_distance_squared(n->position, target->position))
             ? 1
             : 0;
}

int combat_structure_threat_for(const combat_target_info& info) {
  npc* n = info.owner && info.owner->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(info.owner) : nullptr;
  if (!n || !n->ai_info) return 0;
  if (projectile_attached(n) && !(n->ai_info->flags & INFO_IGNORES_ATTACHED)) return 2;
  const human* target = info.target;
  // Tests the plain distance first; the shared check then takes its square, so 30 is passed on as
  // 900 and compared with 1600.
  if (!target || vehicle_of(target) || info.target_distance > THREAT_RANGE) return 0;
  return structure_threat(n, target, info.target_weapon, info.target_distance * info.target_distance) ? 1 : 0;
}

int ai_npc_cover_pose(const npc* n) {
  if (!n || n->movement_state != HUMAN_ACTION_STATE_COVER) return -1;
  const int m = n->move_kind;
  // The + 1 relies on each left-hand move kind directly following its right-hand one in the
  // enumeration.
  const bool left =
      m == HUMAN_COVER_MOVE_LEFT || m == HUMAN_COVER_MOVE_STEP_OUT + 1 || m == HUMAN_COVER_MOVE_POP_UP + 1;
  // The poses are numbered the same way: crouched on the left side gives HUMAN_COVER_CROUCH_RIGHT
  // + 1.
  return (n->crouch_state != 0 ? HUMAN_COVER_CROUCH_RIGHT : HUMAN_COVER_STAND_RIGHT) + (left ? 1 : 0);
}

bool ai_segments_cross_planar(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1) {
  const float rx = a1.x - a0.x, rz = a1.z - a0.z;
  const float sx = b1.x - b0.x, sz = b1.z - b0.z;
  const float denom = planar_cross(rx, rz, sx, sz);
  if (denom == 0.0f) return false;  // parallel (or degenerate) segments do not cross
  const float qx = b0.x - a0.x, qz = b0.z - a0.z;
  // t and u are the fractions along a and b where the lines meet. For a from (0,0) to (2,0) and b
  // from (1,-1) to (1,1), denom is 4 and both come to 2 / 4 = 0.5, so they cross.
  const float t = planar_cross(qx, qz, sx, sz) / denom;
  const float u = planar_cross(qx, qz, rx, rz) / denom;
  // Both ends are included, so segments that merely touch count as crossing.
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

bool segment_crosses_player_aim(const vector3& point, const object* from) {
  const player* p = local_player_get();
  if (!p || !from) return false;
  const weapon_info* wi = info_of(human_get_weapon(p));
  // An unarmed player has no weapon data and passes this test, so the aim line is still checked.
  if (wi && wi->ammo_type == AMMO_MELEE) return false;
  vector3 (*forward_of)() = player_hooks_get().camera_forward;
  const vector3 forward = forward_of ? forward_of() : vector3{0.0f, 0.0f, 1.0f};
  // The test ignores height, so a pitched camera shortens the line: a unit forward tilted 60
  // degrees reaches only 50 in the plane.
  const vector3 aim_end = p->position + forward * PLAYER_AIM_LENGTH;
  return ai_segments_cross_planar(from->position, point, p->position, aim_end);
}

bool ai_may_engage_target(const human* target, const ai_awareness* a) {
  return target && a && ai_engage_block_reason(a, target) == 0;
}

object* npc_get_firearm(human* h) {
  if (!h) return nullptr;
  object* held = human_get_weapon(h);
  if (firearm(held)) return held;
  const inventory_entry* entry = human_inventory_find_firearm(h);
  return entry ? weapon_from_handle(entry->held) : nullptr;
}

bool npc_firearm_can_scope(human* h) {
  const weapon* w = weapon_from_object(npc_get_firearm(h));
  return w && w->winfo && (w->winfo->flags & WEAPON_CAN_SCOPE);
}

bool turret_use_point_within(turret* t, vector3* point, const human* h, float radius) {
  if (!t || !h) return false;
  vector3 p;
  turret_get_operator_position(t, &p);
  // Written before the distance test, so the caller gets the point even when the answer is false.
  if (point) *point = p;
  return vector3_distance_squared(p, h->position) <= radius * radius;
}

bool human_faces_turret(turret* t, matrix33* frame, const human* h) {
  if (!t || !h) return false;
  matrix33 m;
  turret_get_operator_orientation(t, &m);
  if (frame) *frame = m;
  // Compares a cosine, which presumes unit vectors. The dot product is three-dimensional, so pitch
  // counts as well as heading.
  return vector3_dot(h->orientation.forward, m.forward) >= TURRET_FACING_DOT;
}
