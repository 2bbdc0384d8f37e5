/*
 * Works out whom an NPC is fighting, how far off and how armed that target is, which threat
 * response applies, and whether a line of fire crosses the local player's aim. A target record is
 * begun once with its owner and weapon and then updated to refresh the target and distance. One
 * threat check reads such a record, while the other looks the target up live. Announced targets
 * are counted in a single log shared by the whole file, which grows until it is cleared.
 */
#include "ai/combat_layer.h"

#include <cmath>

#include "ai/ai_helpers.h"
#include "ai/awareness.h"
#include "ai/awareness_checks.h"
#include "ai/npc_ai_info.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr float MIN_DISTANCE = 0.1f;
constexpr float THREAT_RANGE = 40.0f;
constexpr float THREAT_RANGE_SQ = THREAT_RANGE * THREAT_RANGE;
constexpr float PLAYER_AIM_LENGTH = 100.0f;
constexpr uint16_t INFO_IGNORES_ATTACHED = 0x200;  // bit 9 of the AI record's flags
constexpr int COMBAT_BAND_CLOSE = 2;

combat_event_log g_events;

const weapon_info* info_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

object* vehicle_of(const human* h) { return h ? object_from_handle(h->vehicle_handle) : nullptr; }

// A projectile among the NPC's "projectile" facts stuck to the NPC itself.
bool projectile_attached(const npc* n) {
  const ai_awareness* a = n && n->ai_info ? &n->ai_info->awareness : nullptr;
  if (!a) return false;
  // Only projectiles the NPC is aware of are searched, and handles that no longer resolve are
  // passed over.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_PROJECTILE); e; e = ai_awareness_next_entry(a, e)) {
    const projectile* p = projectile_from_handle(e->handle);
    if (p && p->parent_handle == n->handle) return true;
  }
  return false;
}

// Response 1's conditions for a target armed with `target_weapon` at squared distance `d2`.
bool structure_threat(const npc* n, const human* target, object* target_weapon, float d2) {
  // The NPC must be in the close band and the target's weapon able to damage structures, at 40 m
  // or less (1600 squared). The target's position must also fail the squad clearance test.
  const npc_ai_info* info = n->ai_info;
  if (!info || !target || ai_combat_band(info) != COMBAT_BAND_CLOSE) return false;
  const weapon_info* wi = info_of(target_weapon);
  if (!wi || !weapon_info_can_damage_structures(wi) || d2 > THREAT_RANGE_SQ) return false;
  return !ai_position_clear_of_squad_target(info, target->position, 0.0f);
}

// Cross product on the ground plane, zero when the two directions are parallel.
float planar_cross(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

}  // namespace

combat_event_log& combat_event_log_get() { return g_events; }
void combat_event_log_clear() { g_events = combat_event_log{}; }

void combat_target_announce(object* target, npc* n) {
  if (!target || !n) return;
  const player* local = local_player_get();
  if (local && target == static_cast<const object*>(local)) {
    ++g_events.targets_player;
    g_events.last_player_targeter = n->handle;
  }
  // A local player sitting in a vehicle raises both counters. A target that is no human has no
  // vehicle to count.
  human* h = human_of(target);
  if (object* vehicle = vehicle_of(h)) {
    ++g_events.target_vehicle;
    g_events.last_target_vehicle = vehicle->handle;
  }
}

void combat_target_info_begin(combat_target_info* record, human* h, object* weapon_object) {
  if (!record) return;
  *record = combat_target_info{};
  record->owner = h;
  record->weapon = weapon_object;
  const weapon_info* wi = info_of(weapon_object);
  if (wi && (wi->flags & WEAPON_PENETRATING_BULLETS)) record->flags |= COMBAT_TARGET_PENETRATING;
}

bool combat_target_info_update(combat_target_info* record, uint32_t flags) {
  if (!record || !record->owner) return false;
  // The caller's flags replace all but the penetrating bit, which only the begin call decides. An
  // in-range bit from an earlier update drops out unless passed in again.
  record->flags = (record->flags & COMBAT_TARGET_PENETRATING) | (flags & ~COMBAT_TARGET_PENETRATING);
  human* target = human_get_target(record->owner);
  record->target_human = target;
  record->target = nullptr;
  // Offset, distance and target weapon keep their earlier values here, so callers must heed the
  // false result.
  if (!target) return false;
  object* vehicle = vehicle_of(target);
  // A vehicle stands in for its occupant, so offset and distance are measured to the vehicle,
  // while the weapon below is still the human's.
  record->target = vehicle ? vehicle : target;
  record->offset = record->target->position - record->owner->position;
  // A target on the same spot gets 0.1, so the distance never reaches zero, though the offset may.
  record->distance = std::fmax(MIN_DISTANCE, vector3_length(record->offset));
  record->target_weapon = human_get_weapon(target);
  const weapon* w = weapon_from_object(record->weapon);
  if (w && w->winfo && record->distance <= w->winfo->range) record->flags |= COMBAT_TARGET_IN_RANGE;
  return true;
}

int combat_threat_response(npc* n) {
  if (!n || !n->ai_info) return 0;
  // An attached projectile outranks the structure threat. The ignore flag turns off response 2
  // only, and response 1 is still tested.
  if (projectile_attached(n) && !(n->ai_info->flags & INFO_IGNORES_ATTACHED)) return 2;
  human* target = human_get_target(n);
  if (!target) return 0;
  return structure_threat(n, target, human_get_weapon(target), vector3_distance_squared(n->position, target->position))
             ? 1
             : 0;
}

int combat_threat_response_for_record(const combat_target_info& record) {
  npc* n = record.owner && record.owner->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(record.owner) : nullptr;
  if (!n || !n->ai_info) return 0;
  if (projectile_attached(n) && !(n->ai_info->flags & INFO_IGNORES_ATTACHED)) return 2;
  const human* target = record.target_human;
  // Targets in vehicles are left out here, unlike in the live check above.
  if (!target || vehicle_of(target) || record.distance > THREAT_RANGE) return 0;
  return structure_threat(n, target, record.target_weapon, record.distance * record.distance) ? 1 : 0;
}

int ai_npc_cover_pose(const npc* n) {
  if (!n || n->movement_state != HUMAN_ACTION_STATE_COVER) return -1;
  const int m = n->move_kind;
  const bool left =
      m == HUMAN_COVER_MOVE_LEFT || m == HUMAN_COVER_MOVE_STEP_OUT + 1 || m == HUMAN_COVER_MOVE_POP_UP + 1;
  // Relies on each left pose following its right one in the enum: crouching and moving left gives
  // HUMAN_COVER_CROUCH_RIGHT + 1.
  return (n->crouch_state != 0 ? HUMAN_COVER_CROUCH_RIGHT : HUMAN_COVER_STAND_RIGHT) + (left ? 1 : 0);
}

int cover_pose_recommend(npc* n, object*, const vector3&) {
  // MINIMAL: the cover layer's choice against the target: the present pose.
  return ai_npc_cover_pose(n);
}

// Heights are ignored and touching ends count as crossing. For (0,0)-(10,0) against (5,-5)-(5,5)
// in x and z, denom is 100 and t and u are both 50 / 100 = 0.5, so they cross.
bool ai_segments_cross_planar(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1) {
  const float rx = a1.x - a0.x, rz = a1.z - a0.z;
  const float sx = b1.x - b0.x, sz = b1.z - b0.z;
  const float denom = planar_cross(rx, rz, sx, sz);
  if (denom == 0.0f) return false;  // parallel (or degenerate) segments do not cross
  const float qx = b0.x - a0.x, qz = b0.z - a0.z;
  const float t = planar_cross(qx, qz, sx, sz) / denom;
  const float u = planar_cross(qx, qz, rx, rz) / denom;
  return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

bool ai_line_of_fire_crosses_player_aim(const vector3& target_position, const npc* n) {
  const player* p = local_player_get();
  if (!p || !n) return false;
  const weapon_info* wi = info_of(human_get_weapon(p));
  // Only a melee weapon rules the player's aim out, so a player without weapon data is still
  // considered.
  if (wi && wi->ammo_type == AMMO_MELEE) return false;
  vector3 (*forward_of)() = player_hooks_get().camera_forward;
  const vector3 forward = forward_of ? forward_of() : vector3{0.0f, 0.0f, 1.0f};
  // Looking up shortens the line on the ground: a unit forward raised 60 degrees covers 50 m of
  // the 100.
  const vector3 aim_end = p->position + forward * PLAYER_AIM_LENGTH;
  return ai_segments_cross_planar(n->position, target_position, p->position, aim_end);
}

bool ai_may_engage_target(const human* target, const ai_awareness* a) {
  return target && a && ai_engage_block_reason(a, target) == 0;
}
