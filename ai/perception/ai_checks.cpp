/*
 * These functions answer questions about one NPC: what it sees or remembers, whom it may engage,
 * where it stands and whether it can walk to a target. Many of them start from the fact lists of
 * its ai_awareness record, turn the stored handles back into objects, and then ask geometry,
 * physics or the navigation code for the rest. The cheap tests of lists and distances come before
 * ray casts and path searches. Null inputs generally give the negative answer. Two file-level
 * variables outlive a call: a running count of navigation queries and a note of how the last
 * object collection was made.
 */
#include "ai/perception/ai_checks.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/perception.h"
#include "ai/perception/target_acquisition.h"
#include "ai/perception/voice_requests.h"
#include "ai/planner/planner.h"
#include "ai/records/npc_ai_fields.h"
#include "app/match_state.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/alert_notes.h"
#include "world/explosion_info.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/restricted_area.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// ---- hooks ----

constexpr uint8_t OBJECT_SUBTYPE_BUILDING = 1;
constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t VEHICLE_SUBTYPE_HEAVY = 6;
constexpr uint8_t VEHICLE_SUBTYPE_SCOPED = 5;
constexpr uint32_t BUILDING_SKIP = AI_AW_F_BUILDING_UNSAFE;
constexpr uint32_t BUILDING_SKIP_STRICT = 0x400000 | AI_AW_F_BUILDING_UNSAFE | 0x80;
// Replaces the NPC's own vision factor while it rides, and separately stretches the distance at
// which riders may be engaged.
constexpr float VEHICLE_VISION = 2.5f;
constexpr float PLAYER_FIRE_LENGTH = 100.0f;
constexpr float PLAYER_FIRE_NEAR_SQ = 25.0f;
constexpr float TURRET_AIM_NEAR = 10.0f;
constexpr int32_t SHOT_AT_FRESH_MS = 500;
constexpr int32_t SHOT_AT_REPLAN_MS = 3000;
constexpr float SHOT_AT_MIN = 0.1f;
constexpr float NAVPOINT_COS_75 = 0.25881904f;
constexpr float MELEE_DETOUR_COS = 0.70710677f;
constexpr float ON_GRAPH_SQ = 0.25f;
// Stands for a clearance of 100 m, squared. Where no navpoint is near, it leaves the border-point
// comparison in ai_melee_reach practically open instead of failing it.
constexpr float NO_NAVPOINT_CLEARANCE_SQ = 10000.0f;
constexpr float BUILDING_NEAR = 5.0f;
// Indexed by the alert level clamped to 0..3, then multiplied by the factor worked out in
// ai_engage_block_reason.
constexpr float ENGAGE_RANGES[4] = {30.0f, 40.0f, 60.0f, 80.0f};
constexpr uint32_t HUMAN_F_ENGAGE_PAIR = 0x100;
constexpr uint32_t NPC_F_ENGAGE_RIDERS = 0x800;
constexpr int32_t CORPSE_ALERT_PAIR = 2;

// Grows by one for each movement probe and navpoint search of the melee check. ai_melee_reach does
// not reset it, so a reading covers all its calls so far.
int g_melee_nav_queries = 0;
bool g_collect_physics = false;

npc* self(const ai_awareness* a) { return a ? a->npc : nullptr; }

float dist(const vector3& p, const vector3& q) { return vector3_length(p - q); }
float dist_sq(const vector3& p, const vector3& q) { return vector3_length_squared(p - q); }
float horizontal_sq(const vector3& p, const vector3& q) {
  const float dx = p.x - q.x, dz = p.z - q.z;
  return dx * dx + dz * dz;
}

int alert_level() { return character_world_state_services_get().alert_level_get(); }

bool is_local_player(const object* o) {
  const player* p = local_player_get();
  return o && p && o->handle == p->handle;
}

bool is_building_mover(const object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING;
}

human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

bool rides_vehicle(const human* h) { return h && h->vehicle_handle != OBJECT_HANDLE_NONE; }

// The team's attitude toward the VIZ (in a match without teams team_get_attitude answers 0).
int attitude_to_viz(int team) { return team_get_attitude(team, TEAM_VIZ); }

// False also for a human with no weapon or with a weapon that has no info, so false does not mean
// that a ranged weapon is held.
bool weapon_is_melee(const human* h) {
  const object* w = human_get_weapon(h);
  const weapon* wp = w ? weapon_from_object(const_cast<object*>(w)) : nullptr;
  return wp && wp->winfo && wp->winfo->ammo_type == AMMO_MELEE;
}

const weapon_info* held_info(const human* h) {
  object* w = human_get_weapon(h);
  const weapon* wp = w ? weapon_from_object(w) : nullptr;
  return wp ? wp->winfo : nullptr;
}

bool ranged(const weapon_info* w) { return weapon_info_is_ranged(w); }

void replan(ai_awareness* a) {
  if (a->owner) ai_planner_request_replan(&a->owner->planner);
}

// The height starts as p.y, so the result only means something when known comes back true; callers
// test known before they compare.
float terrain_at(const vector3& p, bool* known) {
  float height = p.y;
  *known = terrain_height_at(p.x, p.z, false, &height, nullptr);
  return height;
}

// ---- the fact iterators ----

object* resolve(const ai_awareness_entry* e) { return e ? object_from_handle(e->handle) : nullptr; }

}  // namespace

// ---- ground, buildings and vision ----

bool ai_object_on_navmesh_ground(object* obj, float tolerance, nav_cell** out_cell) {
  // The cell is handed out before the last two tests, so a false result can still come with a
  // cell. Read it as the ground the object stands on only when the function returns true.
  if (out_cell) *out_cell = nullptr;
  if (!obj) return false;
  nav_handle handle = NAV_HANDLE_NONE;
  nav_cell* cell = nav_find_nearest_cell(obj->position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr);
  if (!cell || (cell->flags & AI_CELL_NOT_STANDING)) return false;
  if (out_cell) *out_cell = cell;
  if (!nav_cell_contains_point_xz(cell, obj->position.x, obj->position.z)) return false;
  bool known = false;
  const float ground = terrain_at(obj->position, &known);
  // The tolerance limits height above the terrain only; an object below the terrain height passes.
  // Unknown terrain counts as not on the ground.
  return known && obj->position.y <= ground + tolerance;
}

// Looks at the first building fact only, not at the whole list. out_mover is filled as soon as
// that fact is a building mover, so it can be set even when the answer is false.
bool ai_target_mover_in_reach(object* obj, const ai_awareness* a, float range, float tolerance, object** out_mover) {
  if (out_mover) *out_mover = nullptr;
  if (!obj || !a) return false;
  object* building = resolve(ai_awareness_head(a, AI_AW_BUILDING));
  if (!is_building_mover(building)) return false;
  if (out_mover) *out_mover = building;
  const vector3 slack{0.0f, AI_BUILDING_FEET_SLACK, 0.0f};
  // The distance is taken from three heights and the smallest wins, so feet slightly above or
  // below the edge of the box do not push the object out of reach. The result is squared, hence
  // range * range below, and a negative distance is refused.
  const float d = std::min({object_box_distance_squared(obj->position, building),
                            object_box_distance_squared(obj->position + slack, building),
                            object_box_distance_squared(obj->position - slack, building)});
  return d >= 0.0f && d <= range * range && !ai_object_on_navmesh_ground(obj, tolerance, nullptr);
}

// A fact counts only while none of the skip flags is set on it; the strict form adds two more
// flags to that mask. Dead objects do not match, even if their fact is still listed.
bool ai_building_fact_matches(object* obj, const ai_awareness* a, bool strict) {
  if (!obj || !a || obj->is_dead()) return false;
  const ai_awareness_entry* e = ai_awareness_find_entry(a, obj->handle, AI_AW_BUILDING);
  return e && !(e->flags & (strict ? BUILDING_SKIP_STRICT : BUILDING_SKIP));
}

// Takes the first fact carrying the unsafe flag. If that one does not resolve to a building mover
// the answer is null; later matches are not tried.
object* ai_first_stressed_building(const ai_awareness* a) {
  const ai_awareness_filter stressed{AI_AW_F_BUILDING_UNSAFE, 0, 0};
  object* o = resolve(ai_awareness_find_match(a, AI_AW_BUILDING, stressed, -1));
  return is_building_mover(o) ? o : nullptr;
}

float building_threat_value(object* mover) { return mover && mover->is_dead() ? 15.0f : 0.1f; }

// An enemy already in first contact is perceived without any geometry, and one with no enemy fact
// at all is not. Only the case between, known to exist but not yet contacted, pays for the aim
// point and the view cone test.
bool ai_perceives_enemy(ai_awareness* a, human* h) {
  if (!a || !h) return false;
  if (ai_awareness_find_entry(a, h->handle, AI_AW_FIRST_CONTACT)) return true;
  if (!ai_awareness_find_entry(a, h->handle, AI_AW_ENEMY_EXISTS)) return false;
  ai_view_params_record params;
  ai_view_params(a, h, &params);
  vector3 point;
  bool located = false;
  if (!ai_aim_point(a, &point, h, &located, nullptr, false)) return false;
  ai_view_frame_record frame;
  ai_view_frame(a, &frame);
  return ai_in_view_cone(a, point, params, frame);
}

float ai_vision_range(const ai_awareness* a, const object*) {
  npc* n = self(a);
  if (!n) return 0.0f;
  const ai_tweaks& t = ai_tweaks_get();
  const float length = alert_level() >= 2 ? t.ai_fov_length_high : t.ai_fov_length_low;
  // Riding replaces the NPC's own factor, it does not multiply with it: a length of 40 becomes 100
  // in a vehicle whatever ai_vision_range_factor would say.
  return length * (rides_vehicle(n) ? VEHICLE_VISION : ai_vision_range_factor(n));
}

float ai_vision_range_for(const ai_awareness* a, const human* h) {
  npc* n = self(a);
  if (!n) return 0.0f;
  // An NPC whose team is allied to the VIZ sees the local player at the high-alert length while
  // the player stands in a restricted area, whatever the alert level is. Other humans and places
  // fall back to ai_vision_range.
  const bool high = is_local_player(h) && attitude_to_viz(n->team) == ATTITUDE_ALLIED &&
                    restricted_area_find_containing(h->position, false) != nullptr;
  if (!high) return ai_vision_range(a, h);
  return ai_tweaks_get().ai_fov_length_high * (rides_vehicle(n) ? VEHICLE_VISION : ai_vision_range_factor(n));
}

bool ai_point_in_view(const ai_awareness* a, const vector3& point) {
  if (!self(a)) return false;
  ai_view_params_record params;
  ai_view_params(a, nullptr, &params);
  ai_view_frame_record frame;
  ai_view_frame(a, &frame);
  return ai_in_view_cone(a, point, params, frame);
}

// A fact carrying the reported flag does not count as in sight, though it is still in the list.
bool ai_unfriendly_in_sight(const ai_awareness* a, object_handle handle) {
  const ai_awareness_entry* e = ai_awareness_find_entry(a, handle, AI_AW_UNFRIENDLY);
  return e && !(e->flags & AI_AW_F_REPORTED);
}

// ---- the player and the alert ----

void ai_count_friendly_corpses(npc_ai_info* info) {
  // Works only from alert level 0, so corpses cannot push up an alert that is already running. One
  // counted corpse changes nothing; the second sets the alert value to the first entry of the
  // alert table.
  if (!info || alert_level() > 0) return;
  int count = 0;
  for (const ai_awareness_entry* e = ai_awareness_head(&info->awareness, AI_AW_CORPSE); e;
       e = ai_awareness_next_entry(&info->awareness, e)) {
    const human* h = human_from_handle(e->handle);
    // Corpses marked as not counted are left out, and so are those whose team is less than
    // friendly to the VIZ.
    if (h && !(h->ai_marks.flags & HUMAN_AI_NOT_COUNTED_CORPSE) && attitude_to_viz(h->team) >= ATTITUDE_FRIENDLY)
      ++count;
  }
  if (count >= CORPSE_ALERT_PAIR) alert_value_set(alert_table_first_value());
}

void note_shot_at(ai_awareness* a, const weapon_info* w, human* s) {
  npc* n = self(a);
  // Only fire from the NPC's current, living target is noted, and only when both the weapon fired
  // and the one the shooter holds now are ranged. Weapons that can damage structures are left out.
  if (!n || !s || !w || s->handle != n->status.target || s->is_dead()) return;
  if (!ranged(held_info(s)) || !ranged(w) || weapon_info_can_damage_structures(w)) return;
  const ai_awareness_entry* first = ai_awareness_head(a, AI_AW_SHOT_AT);
  // Limits how often one shooter is noted. With that shooter at the head of the list, a shot 200
  // ms after the last is dropped, one after 1 s is noted without a replan, and one after 4 s is
  // noted and asks for a replan.
  if (first && first->handle == s->handle && timestamp_time_since(first->time) < SHOT_AT_FRESH_MS) return;
  // Where the shooter's aim line passes the NPC, or its centre when the line does not come near.
  const vector3 centre = n->position + (human_eye(n) - n->position) * 0.5f;
  vector3 passes;
  if (!ai_human_aims_at(s, n, &passes)) passes = centre;
  // Reads the age of the previous fact before the new one is written below; done afterwards, the
  // gap since the last shots could be lost and the replan with it.
  if (!first || timestamp_time_since(first->time) > SHOT_AT_REPLAN_MS) replan(a);
  // The value is the miss distance from the centre, held at 0.1 or more so that a dead-on aim does
  // not give zero.
  const float value = std::max(SHOT_AT_MIN, dist(passes, centre));
  ai_awareness_note_object_at(a, s, passes, AI_AW_SHOT_AT, value, 0, AI_AW_WRITE);
}

void say_player_weapon_use(ai_awareness* a, int weapon_class) {
  // Relies on the order of the weapon class values: every class up to and including the nano rifle
  // is remarked on, later ones are not.
  if (weapon_class <= WEAPON_CLASS_NANO_RIFLE) ai_say(a, "ext_ply_wep_use");
}

void say_player_jetpack_use(ai_awareness* a) { ai_say(a, "ext_ply_jetpack_use"); }

bool ai_has_player_first_contact(const npc_ai_info* info) {
  const player* p = local_player_get();
  return info && p && ai_awareness_find_entry(&info->awareness, p->handle, AI_AW_FIRST_CONTACT);
}

bool ai_knows_player_enemy(const npc_ai_info* info) {
  const player* p = local_player_get();
  return info && p && ai_awareness_find_entry(&info->awareness, p->handle, AI_AW_ENEMY_EXISTS);
}

namespace {

// Callback for npcs_for_each. The user pointer refers to a handle on the caller's stack, which is
// valid because the walk ends before ai_set_player_ignored returns.
void forget_player(npc* n, void* user) {
  if (!n || n->is_dead()) return;
  if (ai_awareness* a = ai_awareness_of(n)) ai_awareness_forget_handle(a, *static_cast<object_handle*>(user));
}

}  // namespace

void ai_set_player_ignored(bool ignored) {
  const player* p = local_player_get();
  // Without a local player the switch keeps its old value, since there would be no handle to
  // forget. Setting the value it already has does nothing, so the facts are cleared only on the
  // change to ignored.
  if (ignored == ai_ignore_player_switch || !p) return;
  ai_ignore_player_switch = ignored;
  // Turning the switch off restores nothing; the player must be noticed anew.
  if (!ignored) return;
  object_handle handle = p->handle;
  npcs_for_each(forget_player, &handle);
}

bool ai_npc_alerted(const ai_awareness* a) {
  // Two sources count: the global alert, for teams whose attitude to the VIZ is above none, and
  // otherwise the activities' own word on this NPC.
  if (!a || !a->npc) return false;
  if (team_get_attitude(a->npc->team, TEAM_VIZ) > ATTITUDE_NONE && alert_level() >= 1) return true;
  return activity_services_get().activity_npc_alerted(a->npc);
}

// ---- the clear line ----

namespace {

struct clear_line_context {
  object* npc;
  object* target;
};

// Returning false makes the ray pass through the object. The NPC has to be skipped because the ray
// starts at its own eye.
bool clear_line_filter(object* obj, void* user) {
  const auto* c = static_cast<const clear_line_context*>(user);
  return obj && obj != c->npc && obj != c->target;
}

}  // namespace

bool ai_clear_line_to_point(const ai_awareness* a, const vector3& point, bool keep_target) {
  npc* n = self(a);
  if (!n) return false;
  // With keep_target the target stays in the ray's way and can block the line; without it the
  // target is ignored, so only other things between the eye and the point count.
  clear_line_context c{n, keep_target ? nullptr : human_from_handle(n->status.target)};
  physics_ray_request r;
  r.from = human_eye(n);
  r.to = point;
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = clear_line_filter;
  r.filter_data = &c;
  physics_hit_list hits;
  return !physics_ray_cast(&r, &hits) || hits.count() == 0;
}

// ---- engagement ----

int ai_engage_block_reason(const ai_awareness* a, const human* h) {
  // Returns 0 when nothing stops the NPC from engaging h, 1 when it has no attack slot, 2 when its
  // squad leaves an NPC allied to the VIZ alone at low alert, and 3 when h is out of range. The
  // exemptions run first and return 0 at once, so their order decides which reason can still be
  // reached.
  npc* n = self(a);
  if (!n || !h) return 0;
  npc_ai_info* info = a->owner;
  bool on_rail = false, no_attack_slot = false;
  // Attack slots matter only for VIZ-allied NPCs against the local player outside multiplayer. The
  // slot is requested here, ahead of the exemptions, so a call that ends in 0 may have asked for
  // one too. On the vehicle rail no slot is needed.
  if (!multi_match_active() && attitude_to_viz(n->team) == ATTITUDE_ALLIED && is_local_player(h)) {
    // The vehicle rail is the activities' (asked through the slot the weapons read it by).
    if (activity_services_get().vehicle_rail_riding())
      on_rail = true;
    else
      no_attack_slot = !ai_request_attack_slot(n);
  }
  if (ai_awareness_find_entry(a, h->handle, AI_AW_SHOULD_ENGAGE_ENEMY)) return 0;
  // Both sides must carry the flag; one alone gives no exemption.
  if ((n->human_flags[2] & HUMAN_F_ENGAGE_PAIR) && (h->human_flags[2] & HUMAN_F_ENGAGE_PAIR)) return 0;
  if (ai_priority_target(a, h)) return 0;
  const int kind = ai_squad_kind(info);
  // An NPC without squad orders is free to engage anyone, and so are squads of kinds 2, 4 and 5.
  // For the remaining kinds only the squad's own target is exempt here.
  if (!ai_get_squad_orders(info) || kind == 2 || kind == 4 || kind == 5 || ai_squad_target(info) == h) return 0;
  // If the NPC rides as well, ai_vision_range already holds the 2.5, so the reach becomes 6.25
  // times the base length.
  if ((n->npc_flags[0] & NPC_F_ENGAGE_RIDERS) && rides_vehicle(h) &&
      dist(n->position, h->position) <= VEHICLE_VISION * ai_vision_range(a, h))
    return 0;
  int level = alert_level();
  // An NPC alerted on its own account is treated as at level 1 while the global level is still 0,
  // which widens its range from 30 to 40.
  if (level < 1 && ai_npc_alerted(a)) level = 1;
  object* leader = ai_get_squad_leader_or_player(info, true);
  const npc* other = h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(h) : nullptr;
  // An NPC under a leader may always engage the player, and any NPC that has a leader of its own.
  if (leader && (is_local_player(h) || other)) {
    if (is_local_player(h)) return 0;
    const ai_awareness* theirs = ai_awareness_of(h);
    if (theirs && ai_get_squad_leader_or_player(theirs->owner, true)) return 0;
    human* leader_human = leader->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(leader) : nullptr;
    // An NPC without a leader may be engaged if it is hostile to this squad's leader and is itself
    // free to attack him. The nested call cannot recurse again: it runs for an NPC just found to
    // have no leader, so it skips this whole block.
    if (theirs && leader_human && ai_relation_to(theirs, leader_human, true) == ATTITUDE_HOSTILE &&
        ai_engage_block_reason(theirs, leader_human) == 0)
      return 0;
    if (human_team_attitude_is_allied(h, TEAM_VIZ) && level <= 1) return 2;
  }
  // These cases skip the range test: squads of kind 3, and squads of kind 1 when h and the NPC
  // stand in the same restricted area. The attack slot still applies.
  if (kind == 3 ||
      (kind == 1 && restricted_area_find_containing(h->position, false) &&
       restricted_area_find_containing(h->position, false) == restricted_area_find_containing(n->position, false)))
    return no_attack_slot ? 1 : 0;
  float factor = 1.0f;
  object* vehicle = object_from_handle(h->vehicle_handle);
  // The first matching case sets the factor; they do not add up. A turret gunner at level 2
  // reaches 60 * 2.5 = 150. Only the rail adds on top: a rider at level 0 then gets 30 * (2 + 0.5)
  // = 75.
  if (rides_vehicle(n))
    factor = 2.0f;
  else if (n->status.turret != OBJECT_HANDLE_NONE)
    factor = 2.5f;
  else if (vehicle && vehicle->subtype == VEHICLE_SUBTYPE_SCOPED)
    factor = 2.0f;
  if (on_rail) factor += 0.5f;
  const float range = ENGAGE_RANGES[std::clamp(level, 0, 3)] * factor;
  // For kind 1 distance alone does not refuse: h must also be clear of the squad's target. Being
  // out of range is reported ahead of a missing attack slot.
  if (dist_sq(n->position, h->position) > range * range &&
      (kind != 1 || ai_position_clear_of_squad_target(info, h->position, 0.0f)))
    return 3;
  return no_attack_slot ? 1 : 0;
}

// ---- vehicles, turrets and the player's aim ----

bool vehicle_is_heavy(object* v) {
  if (!v || v->type != OBJECT_TYPE_VEHICLE) return false;
  if (v->subtype == VEHICLE_SUBTYPE_HEAVY) return true;
  const int c = character_vehicle_services_get().vehicle_class(v);
  return c == 3 || c == 4;
}

bool human_rides_heavy_vehicle(const human* h) { return h && vehicle_is_heavy(object_from_handle(h->vehicle_handle)); }

// Tells whether p lies near the spot an ally on a turret is aiming at. The player's aim is his
// look point; an NPC gunner's is the position of his target, and a gunner without a target is
// passed over.
bool ai_point_near_ally_turret_aim(const npc_ai_info* info, const vector3& p) {
  if (!info) return false;
  const ai_awareness* a = &info->awareness;
  for (const ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ALLY_ON_TURRET); e; e = ai_awareness_next_entry(a, e)) {
    human* h = living_human(e->handle);
    turret* t = h ? turret_from_handle(h->status.turret) : nullptr;
    const weapon* tw = t ? weapon_from_object(turret_get_primary_weapon(t)) : nullptr;
    const weapon_info* w = tw ? tw->winfo : nullptr;
    if (!w) continue;
    vector3 aim;
    if (is_local_player(h)) {
      aim = h->look_point;
    } else if (human* target = human_from_handle(h->status.target)) {
      aim = target->position;
    } else {
      continue;
    }
    float r = TURRET_AIM_NEAR;
    // Explosive weapons that damage structures widen the circle to twice the blast radius, but do
    // not shrink it: a radius of 8 gives 16, a radius of 4 keeps the base 10.
    if (weapon_info_can_damage_structures(w) && w->explosion) r = std::max(r, 2.0f * w->explosion->radius);
    if (dist_sq(p, aim) <= r * r) return true;
  }
  return false;
}

bool ai_in_player_line_of_fire(const ai_awareness* a) {
  npc* n = self(a);
  player* p = local_player_get();
  if (!n || !p || !objects_are_allied(p, n) || weapon_is_melee(p)) return false;
  const vector3 aim = p->look_point - p->position;
  // A look point on the player's own position gives no direction to normalize. The negated
  // comparison also turns away a NaN length.
  if (!(vector3_length(aim) > 0.0f)) return false;
  const vector3 end = p->position + vector3_normalized(aim) * PLAYER_FIRE_LENGTH;
  vector3 closest;
  segment_closest_point(closest, n->position, p->position, end);
  // Compares with 5 m squared around a 100 m line that begins at the player, so an ally standing
  // right beside him counts as in the line too.
  return dist_sq(closest, n->position) < PLAYER_FIRE_NEAR_SQ;
}

// ---- navigation ----

bool ai_find_nav_position(npc* n, ai_nav_position* out) {
  // Finds where the NPC can join the navigation data: a cell of the foot mesh or a navpoint, with
  // the matching position and squared distance. Standing on the terrain inside a cell settles it
  // at once. False means that neither was found, but out has been overwritten by then.
  if (!n || !out) return false;
  *out = ai_nav_position{};
  out->position = n->position;
  nav_handle handle = NAV_HANDLE_NONE;
  nav_cell* cell = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr);
  bool on_ground = false;
  if (cell) {
    bool known = false;
    const float ground = terrain_at(n->position, &known);
    on_ground = known && n->position.y <= ground + AI_GROUND_TOLERANCE;
    const bool inside = nav_cell_contains_point_xz(cell, n->position.x, n->position.z);
    if (on_ground && inside) {
      out->cell = cell;
      return true;
    }
    // Outside the cell, a move is probed from the cell's centre toward the NPC. Where it ends is
    // the mesh position that gets reported, and its cell replaces the first one.
    if (!inside) {
      nav_move_request r;
      r.start = nav_cell_center(cell);
      r.start_cell = cell;
      r.dx = n->position.x - r.start.x;
      r.dz = n->position.z - r.start.z;
      nav_move_result m;
      nav_move_probe(&m, r);
      if (m.end_cell) cell = m.end_cell;
      out->position = m.end;
      out->distance_sq = horizontal_sq(n->position, m.end);
    }
  }
  const ai_awareness* a = ai_awareness_of(n);
  object* building = a ? resolve(ai_awareness_head(a, AI_AW_BUILDING)) : nullptr;
  navpoint* nearest = nullptr;
  float navpoint_sq = 0.0f;
  if (is_building_mover(building) &&
      object_box_distance_squared(n->position, building) <= BUILDING_NEAR * BUILDING_NEAR)
    // missing: the search for the nearest navpoint attached to the building; the nearest navpoint
    // within 5 m stands in for it.
    nearest = navpoint_find_nearest(n->position, &navpoint_sq);
  // With no navpoint to choose, the cell is accepted even if the NPC is above the ground.
  if (!nearest) {
    if (!cell) return false;
    out->cell = cell;
    return true;
  }
  // The mesh wins over the navpoint only when the NPC is on the ground and the mesh position is at
  // least as close. Otherwise the cell is cleared, so a caller gets either a cell or a navpoint,
  // not both.
  if (cell && on_ground && out->distance_sq <= navpoint_sq) {
    out->cell = cell;
    return true;
  }
  out->cell = nullptr;
  out->navpoint = nearest->handle;
  out->position = nearest->position;
  out->distance_sq = navpoint_sq;
  return true;
}

// A best-first search over navpoint links that asks only whether a fairly direct route exists. It
// drops nodes too far from obj and links that turn away from the line to p, so a way round can
// exist and still give false.
bool navpoint_graph_reachable(object_handle from, object_handle to, object* obj, const vector3& p) {
  navpoint* a = navpoint_from_handle(from);
  navpoint* b = navpoint_from_handle(to);
  if (!a || !b || !obj) return false;
  if (a == b) return true;
  // Navpoints of different networks are taken as unconnected, which saves a search that would run
  // dry.
  if (a->network_id != b->network_id) return false;
  const vector3 span = p - obj->position;
  const float length = vector3_length(span);
  const vector3 dir = length > 0.0f ? span * (1.0f / length) : vector3{};
  // The farthest a node may lie from obj: the straight line plus both gaps to the navpoints. With
  // 10 m between them and gaps of 0.4 m each, that is 10.8 m, compared as 116.64 squared.
  const float reach = length + dist(obj->position, a->position) + dist(p, b->position);
  const float allowance = reach * reach;
  // Search state lives in the navpoints themselves and is stamped with this id. A node with
  // another id counts as untouched, so nothing has to be cleared between searches, but two
  // searches must not overlap.
  const int32_t id = node_heap_begin();
  const bool override_all = nav_override_switch();
  auto reach_node = [&](navpoint* m, float cost) {
    if (m->search_id == static_cast<uint32_t>(id)) {
      // A node already expanded stays closed, and an open one is changed only by a cheaper route.
      // The lowered cost must be followed by the sift, or the heap order would no longer hold.
      if (!(m->search_flags & NODE_HEAP_OPEN) || m->search_cost <= cost) return;
      m->search_cost = cost;
      node_heap_sift_up(m->heap_index);
      return;
    }
    m->search_id = static_cast<uint32_t>(id);
    m->search_cost = cost;
    m->search_heuristic = dist(m->position, b->position);
    m->search_flags = NODE_HEAP_OPEN;
    // If the heap takes no more, the node keeps this search's id without the open flag. It then
    // looks closed and is not tried again.
    if (!node_heap_push(m)) m->search_flags = 0;
  };
  reach_node(a, 0.0f);
  while (navpoint* n = node_heap_pop()) {
    if (n == b) return true;
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = n->links[i];
      if (!m) continue;
      if (!override_all && ((n->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) || !navpoint_usable(m))) continue;
      if (m->search_id == static_cast<uint32_t>(id) && !(m->search_flags & NODE_HEAP_OPEN)) continue;
      if (dist_sq(m->position, obj->position) > allowance) continue;
      const vector3 step = m->position - n->position;
      const float step_length = vector3_length(step);
      // Each step may turn at most 75 degrees from the straight direction from obj to p. The
      // product form avoids a division, and steps of zero length are let through.
      if (step_length > 0.0f && vector3_dot(step, dir) < NAVPOINT_COS_75 * step_length) continue;
      reach_node(m, n->search_cost + step_length);
    }
  }
  return false;
}

namespace {

// The horizontal offset from one point to another.
vector3 flat(const vector3& from, const vector3& to) { return vector3{to.x - from.x, 0.0f, to.z - from.z}; }

// The detour rule of the melee reach: standing inside a detour of its cell, the NPC may go only
// within 45 degrees of the way out of it.
bool detour_allows(nav_cell* cell, const vector3& from, const vector3& to) {
  // A cell with no detour around the starting point puts no limit on the direction.
  nav_detour_group* group = cell ? nav_cell_detour_at_point(cell, from) : nullptr;
  if (!group) return true;
  // The way out of the detour: toward the nearest point of its outline.
  vector3 out = from;
  nav_detour_group_nearest_outline_point(from, group, &out, nullptr);
  const vector3 u = flat(from, out), v = flat(from, to);
  const float lu = vector3_length(u), lv = vector3_length(v);
  // Compares cosines without dividing: for lengths 1 and 4 the dot product must reach about 2.83.
  // A zero length means no direction to judge, so the move is allowed.
  return lu <= 0.0f || lv <= 0.0f || vector3_dot(u, v) >= MELEE_DETOUR_COS * lu * lv;
}

// True only if the probe gets all the way. end is filled either way, with the place where the move
// stopped.
bool probe_clear(nav_cell* cell, const vector3& from, const vector3& to, vector3* end) {
  ++g_melee_nav_queries;
  nav_move_request r;
  r.start = from;
  r.start_cell = cell;
  r.dx = to.x - from.x;
  r.dz = to.z - from.z;
  nav_move_result m;
  nav_move_probe_fan(&m, r);
  if (end) *end = m.end;
  return m.kind == NAV_MOVE_REACHED;
}

// The nearest navpoint within 5 m and the clearance to it (to its footprint or to one of its
// links, whichever is nearer).
navpoint* graph_stand(const vector3& p, float* clearance_sq) {
  ++g_melee_nav_queries;
  float d_sq = 0.0f;
  navpoint* n = navpoint_find_nearest(p, &d_sq);
  *clearance_sq = n ? d_sq : NO_NAVPOINT_CLEARANCE_SQ;
  return n;
}

}  // namespace

// Decides whether the NPC can walk up to t and strike. Distance and knowledge are tested first,
// then closeness alone can settle it. After that come a mesh probe if both stand on the ground, a
// navpoint search if both stand on the graph, and otherwise a probe between mesh border points.
// Callers should note that it also drops the detours of both humans.
bool ai_melee_reach(const ai_awareness* a, human* t, float range, float height_limit) {
  npc* n = self(a);
  if (!n || !t) return false;
  if (dist_sq(n->position, t->position) > range * range) return false;
  // The target must be in first contact, or be an unfriendly in sight that is not yet recorded as
  // an enemy. An enemy merely known to exist does not qualify.
  const bool known = ai_awareness_find_entry(a, t->handle, AI_AW_FIRST_CONTACT) ||
                     (!ai_awareness_find_entry(a, t->handle, AI_AW_ENEMY_EXISTS) &&
                      ai_relation_to(a, t, true) == ATTITUDE_UNFRIENDLY && ai_unfriendly_in_sight(a, t->handle));
  if (!known) return false;
  const vector3 offset = t->position - n->position;
  // At this closeness no path is needed, so the answer costs no navigation query.
  if (std::fabs(offset.y) < height_limit && offset.x * offset.x + offset.z * offset.z <= AI_MELEE_NEAR_SQ) return true;
  nav_cell* own_cell = nullptr;
  nav_cell* target_cell = nullptr;
  const bool own_ground = ai_object_on_navmesh_ground(n, AI_GROUND_TOLERANCE, &own_cell);
  const bool target_ground = ai_object_on_navmesh_ground(t, AI_GROUND_TOLERANCE, &target_cell);
  // Their own footprints must not block the way between them.
  nav_obstacle_drop_detour(n->nav_obstacle);
  nav_obstacle_drop_detour(t->nav_obstacle);
  if (own_ground && target_ground) {
    if (!detour_allows(own_cell, n->position, t->position)) return false;
    return probe_clear(own_cell, n->position, t->position, nullptr);
  }
  float own_clear = 0.0f, target_clear = 0.0f;
  navpoint* own_point = graph_stand(n->position, &own_clear);
  navpoint* target_point = graph_stand(t->position, &target_clear);
  // Both clearances below 0.25 mean within half a metre of the graph. The graph's answer is then
  // final; a failure does not fall through to the mesh.
  if (own_point && target_point && own_clear < ON_GRAPH_SQ && target_clear < ON_GRAPH_SQ)
    return navpoint_graph_reachable(own_point->handle, target_point->handle, n, t->position);
  vector3 from = n->position, to = t->position;
  nav_cell* from_cell = own_cell;
  // Someone off the ground is moved to the nearest mesh border, but only if that is no farther
  // than the nearest navpoint. A navpoint closer than the border means the mesh is not where he
  // belongs, and the check fails.
  if (!own_ground) {
    nav_cell* c = nullptr;
    if (!nav_find_nearest_border_point(n->position, NAV_MESH_FOOT, &from, &c) || dist_sq(from, n->position) > own_clear)
      return false;
    from_cell = c;
  }
  if (!target_ground) {
    nav_cell* c = nullptr;
    if (!nav_find_nearest_border_point(t->position, NAV_MESH_FOOT, &to, &c) || dist_sq(to, t->position) > target_clear)
      return false;
  }
  if (!from_cell || !detour_allows(from_cell, from, to)) return false;
  vector3 end;
  // The probe is horizontal, so height is checked at its end: the target may be above that point
  // by at most the limit. A target below it passes.
  return probe_clear(from_cell, from, to, &end) && t->position.y - end.y <= height_limit;
}

int ai_melee_nav_queries() { return g_melee_nav_queries; }

// ---- world queries ----

namespace {

// Clamping the centre into the box gives the box's nearest point to it; a centre inside the box
// gives distance 0. Touching counts as meeting.
bool box_meets_sphere(const vector3& lo, const vector3& hi, const vector3& c, float r) {
  const vector3 nearest{std::clamp(c.x, lo.x, hi.x), std::clamp(c.y, lo.y, hi.y), std::clamp(c.z, lo.z, hi.z)};
  return dist_sq(nearest, c) <= r * r;
}

struct physics_collect {
  ai_collect_filter filter;
  void* user;
};

// Fits the caller's filter to the physics callback. A null filter accepts every object, and the
// index passed on is -1, the same as in the list walk.
bool collect_one(object* obj, uint32_t, void* user) {
  auto* c = static_cast<physics_collect*>(user);
  return obj && (!c->filter || c->filter(obj, -1, c->user));
}

}  // namespace

int ai_collect_objects_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                                 ai_collect_filter filter, void* user) {
  // Reset before the argument test, so ai_collect_used_physics speaks of the latest call even when
  // that one returned at once.
  g_collect_physics = false;
  if (!out || capacity <= 0) return 0;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  int movers = 0;
  for (int i = 0; i < list.count; ++i)
    if (is_building_mover(w.objects[list.items[i]])) ++movers;
  // The choice rests on how many building movers the whole world holds, not on how many are near.
  // Up to the limit each box is tested in turn; above it physics does the search, and its hits go
  // through the filter alone, without the building test made below.
  if (movers > AI_COLLECT_LIST_MAX) {
    g_collect_physics = true;
    physics_collect c{filter, user};
    return physics_query_sphere(centre, radius, out, capacity, COLLISION_INFO_LINE_OF_SIGHT, collect_one, &c);
  }
  int count = 0;
  // Stops when out is full. The results come in list order, not by distance, so a small capacity
  // does not yield the nearest ones.
  for (int i = 0; i < list.count && count < capacity; ++i) {
    object* o = w.objects[list.items[i]];
    if (!is_building_mover(o)) continue;
    vector3 lo, hi;
    o->get_world_bbox(&lo, &hi);
    if (!box_meets_sphere(lo, hi, centre, radius)) continue;
    if (filter && !filter(o, -1, user)) continue;
    out[count++] = o->handle;
  }
  return count;
}

// The handles pass through a local array, so the result is capped at AI_COLLECT_LIST_MAX even if
// the caller offers more room.
int ai_collect_objects_in_sphere_objects(const vector3& centre, float radius, object** out, int capacity) {
  object_handle handles[AI_COLLECT_LIST_MAX];
  const int count =
      ai_collect_objects_in_sphere(centre, radius, handles, std::min(capacity, AI_COLLECT_LIST_MAX), nullptr, nullptr);
  for (int i = 0; i < count; ++i) out[i] = object_from_handle(handles[i]);
  return count;
}

bool ai_collect_used_physics() { return g_collect_physics; }

// ---- track, pair ring and iterators ----

const ai_track_sample* ai_track_current(const ai_awareness* a) {
  return a ? &a->track[(a->track_index + AI_TRACK_SAMPLES) % AI_TRACK_SAMPLES] : nullptr;
}

const ai_track_sample* ai_track_back(const ai_awareness* a, int k) {
  if (!a) return nullptr;
  // The remainder of a negative number is negative in C++, so the ring size is added and the
  // remainder taken again. In a ring of 8, index 1 and k = 3 give -2, then 6.
  return &a->track[((a->track_index - k) % AI_TRACK_SAMPLES + AI_TRACK_SAMPLES) % AI_TRACK_SAMPLES];
}

int pair_ring_push(ai_pair_ring* ring, int32_t value) {
  if (!ring) return -1;
  // While the ring fills, the next free slot is used; afterwards 1 - newest picks the other slot,
  // which holds the older value. Pushing 5, 7, 9 fills slots 0 and 1, then 9 overwrites the 5 in
  // slot 0.
  const int slot = ring->count < 2 ? ring->count : 1 - ring->newest;
  ring->slots[slot] = value;
  ring->newest = slot;
  if (ring->count < 2) ++ring->count;
  return slot;
}

// Leaves the iterator on the first building, or with a null current when there is none. A loop
// should end on current being null.
void ai_building_iter_begin(ai_fact_iter* it, const ai_awareness* a) {
  if (!it) return;
  it->awareness = a;
  it->current = ai_awareness_head(a, AI_AW_BUILDING);
  it->current_object = nullptr;
  ai_iter_skip_to_building(it);
}

void ai_building_iter_next(ai_fact_iter* it) {
  if (!it || !it->current) return;
  // The step has to come before the skip: the skip tests the current entry first and would
  // otherwise stop on the same building again.
  it->current = ai_awareness_next_entry(it->awareness, it->current);
  ai_iter_skip_to_building(it);
}

namespace {

// Moves forward from the current entry, that one included, to the first whose object still exists
// and is accepted. Facts about vanished objects are passed over. At the end both current and
// current_object are null.
template <class accept_fn>
void skip_to(ai_fact_iter* it, accept_fn accept) {
  if (!it) return;
  it->current_object = nullptr;
  for (; it->current; it->current = ai_awareness_next_entry(it->awareness, it->current)) {
    object* o = resolve(it->current);
    if (o && accept(o)) {
      it->current_object = o;
      return;
    }
  }
}

}  // namespace

void ai_iter_skip_to_object(ai_fact_iter* it) {
  skip_to(it, [](object*) { return true; });
}
void ai_iter_skip_to_building(ai_fact_iter* it) { skip_to(it, is_building_mover); }
void ai_iter_skip_to_player(ai_fact_iter* it) {
  skip_to(it, [](object* o) { return object_as_player(o) != nullptr; });
}

object* object_as_player(object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER ? obj : nullptr;
}

// The divisor is not checked, so the caller must pass a nonzero s.
vector3 vector3_divided_by(const vector3& v, float s) { return vector3{v.x / s, v.y / s, v.z / s}; }
