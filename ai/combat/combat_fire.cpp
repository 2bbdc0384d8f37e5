/*
 * Decides whether an NPC's hand weapon or turret may fire now, and leaves the answer as a request
 * and a burst size in ai->combat. An attempt checks the refire timer, then sight, line of fire or
 * blast, turns the distance into a fraction of the weapon's range, and hands that to
 * combat_start_burst. That call starts, continues or ends a burst; when it returns false the
 * callers arm refire_time, which turns away later attempts until it runs out. Hand and mounted
 * weapons share this one record, so an NPC has a single burst and a single pause at a time. The
 * entry points are built to be called repeatedly while the NPC fights.
 */
#include "ai/combat/combat_fire.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_cover_partners.h"
#include "ai/behaviour_hooks.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/look_state.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "app/gameflow.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "services/multiplayer_services.h"
#include "weapons/firing_patterns.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Used in two opposite ways: below this level a pattern's alert modifier applies to targets on
// foot, and from this level up NPCs allied with TEAM_VIZ engage at any distance.
constexpr int ALERT_LEVEL_HIGH = 2;
// Bands below this one count as within the weapon's reach.
constexpr int RANGE_BAND_BEYOND = 3;

// Gives null both for an object that is no weapon and for a weapon without a row, so callers need
// to test only one pointer.
const weapon_info* info_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

npc_ai_info* ai_of(human* h) {
  npc* n = ai_npc_of(h);
  return n ? n->ai_info : nullptr;
}

bool ai_category_is_firearm_weapon(object* o) {
  const weapon_info* wi = info_of(o);
  return wi && ai_category_is_firearm(wi->ammo_type);
}

// The modifier a target's vehicle (or the alert level, on foot) selects; null: none applies.
const firing_pattern_modifier* target_modifier(const firing_pattern& pattern, const human* target) {
  // A handle that resolves to something other than a vehicle falls through to the on-foot rule.
  // The flyer test comes before the heavy one, so a flyer that is also heavy still gets the flyer
  // modifier.
  object* vehicle = target ? object_from_handle(target->vehicle_handle) : nullptr;
  if (vehicle && vehicle->type == OBJECT_TYPE_VEHICLE) {
    if (ai_vehicle_is_flyer(vehicle)) return &pattern.flyer_modifier;
    if (ai_vehicle_is_walker(vehicle) || vehicle_is_heavy(vehicle)) return &pattern.heavy_vehicle_modifier;
    return &pattern.normal_vehicle_modifier;
  }
  int (*level)() = character_world_state_services_get().alert_level_get;
  // Without the alert service the level reads as 0, which selects the alert modifier.
  const int alert = level ? level() : 0;
  return alert < ALERT_LEVEL_HIGH ? &pattern.alert_modifier : nullptr;
}

// In cover in one of the shooting poses (stepped out or popped up).
bool shooting_from_cover(const human* h) {
  // The upper bound is exclusive: the first blind-fire move and those after it do not count as
  // shooting poses here.
  return h->movement_state == HUMAN_ACTION_STATE_COVER && h->move_kind >= HUMAN_COVER_MOVE_STEP_OUT &&
         h->move_kind < HUMAN_COVER_MOVE_BLIND_FIRST;
}

// The local player is the owner's target, holds a melee weapon with the control bit set and stands
// within 20 of the owner.
bool melee_player_close(npc* owner) {
  const player* p = local_player_get();
  if (!p || human_get_target(owner) != static_cast<const human*>(p)) return false;
  if (!(p->player_flags & COMBAT_PLAYER_CONTROL_BIT)) return false;
  const weapon_info* wi = info_of(human_get_weapon(p));
  if (!wi || wi->ammo_type != AMMO_MELEE) return false;
  return vector3_distance_squared(p->position, owner->position) < COMBAT_MELEE_PLAYER_RANGE * COMBAT_MELEE_PLAYER_RANGE;
}

// An ally beside the owner that has just opened fire: the first "closest ally" fact names an npc
// within 15 whose trigger is held with at most 3 rounds fired.
bool ally_just_opened_fire(npc* owner, const ai_awareness* a) {
  // Only the head entry is examined; when it fails a test, no further ally is tried.
  const ai_awareness_entry* e = ai_awareness_head(a, AI_AW_CLOSEST_ALLY);
  npc* ally = e ? ai_npc_of(object_from_handle(e->handle)) : nullptr;
  if (!ally || ally == owner) return false;
  if (vector3_distance_squared(ally->position, owner->position) > COMBAT_FRIENDLY_SPACING * COMBAT_FRIENDLY_SPACING)
    return false;
  const weapon* w = weapon_from_object(human_get_weapon(ally));
  return w && (w->state_flags & WEAPON_TRIGGER_HELD) && w->shots_fired <= COMBAT_FRIENDLY_ROUNDS;
}

// Step 4 of the decision: may the owner fire at the target now.
bool can_fire_at(const combat_target_info& info, ai_awareness* a, const firing_pattern* pattern,
                 bool check_line_of_fire) {
  // Penetration range overrides both sight and line of fire, so it has to be tested first.
  if (info.target_in_penetration_range) return true;
  if (!check_line_of_fire) return ai_can_see_object(a, info.target);
  // The cheaper sight-only answer has already been given above for callers that did not ask for a
  // traced line; from here the line to the target's posture point must be clear.
  if (!ai_clear_line_to_point(a, human_posture_point(info.target), true)) return false;
  const ai_awareness_entry* head = ai_awareness_head(a, AI_AW_SHOT_RESULT);
  // A shot result about this same target, younger than the pattern's longest pause, adds the
  // demand that the target is also seen. With a longest interval of 2000 ms, a result 1500 ms old
  // asks for sight, while one 2500 ms old leaves the clear line as sufficient.
  if (head && head->handle == info.target->handle && timestamp_valid(head->time) &&
      timestamp_time_since(head->time) < firing_pattern_longest_interval(pattern))
    return ai_can_see_object(a, info.target);
  return true;
}

// Steps 7 and 8 of the decision: start or continue a burst, else arm the refire delay.
bool fire_or_wait(const firing_pattern* pattern, object* weapon_object, npc* owner, float fraction, bool can_fire) {
  npc_ai_info* ai = owner->ai_info;
  bool result;
  if (can_fire) {
    result = combat_start_burst(pattern, weapon_object, owner, fraction, false);
  } else {
    const weapon* w = weapon_from_object(weapon_object);
    // Must be read before combat_stop_fire, which zeroes burst_rounds. A burst cut off while the
    // trigger is still down therefore reports true once and arms no pause; on the next call
    // burst_rounds is 0, the result is false and the pause starts.
    result = w && (w->state_flags & WEAPON_TRIGGER_HELD) && ai->combat.burst_rounds > 0;
    combat_stop_fire(ai);
  }
  // The interval is drawn only when the burst is over or refused, so a running burst does not keep
  // pushing its own pause ahead.
  if (!result) timestamp_set(ai->combat.refire_time, combat_burst_interval(pattern, info_of(weapon_object), fraction));
  return result;
}

}  // namespace

const firing_pattern* combat_weapon_pattern(const weapon_info* info) {
  return info ? info->npc_firing_pattern : nullptr;
}

npc* ai_covering_fire_partner(const npc_ai_info* info) {
  return info ? ai_active_npc_from_entry(info->covered_npc) : nullptr;
}

npc* combat_find_nearest_npc(npc* owner) {
  if (!owner || !owner->ai_info) return nullptr;
  object_handle found[COMBAT_NEAREST_CANDIDATES];
  const int count = ai_query_objects_in_sphere(owner->position, COMBAT_FRIENDLY_SPACING, found,
                                               COMBAT_NEAREST_CANDIDATES, nullptr, nullptr);
  npc* best = nullptr;
  // Starting at the squared limit (225) makes the radius part of the search: a candidate at
  // exactly 15 is accepted while none is held yet. Afterwards an equal distance is rejected, so
  // with squared distances 100, 64, 64 the second candidate wins.
  float best_d2 = COMBAT_FRIENDLY_SPACING * COMBAT_FRIENDLY_SPACING;
  for (int i = 0; i < count; ++i) {
    npc* candidate = ai_npc_of(object_from_handle(found[i]));
    if (!candidate || candidate == owner || !ai_cover_partner_suitable(candidate->ai_info, owner->ai_info)) continue;
    const float d2 = vector3_distance_squared(candidate->position, owner->position);
    if (d2 > best_d2 || (best && d2 == best_d2)) continue;
    best = candidate;
    best_d2 = d2;
  }
  return best;
}

bool combat_engage_target(npc* owner, bool keep_alert) {
  if (!owner || !owner->ai_info) return false;
  npc_ai_info* ai = owner->ai_info;
  ai_awareness* a = &ai->awareness;
  combat_target_info info;
  combat_target_info_init(owner, &info);
  const human* target = human_get_target(owner);
  // The order matters: the target must be non-null before its handle is looked up, and info.target
  // and info.weapon are relied on only after combat_target_info_update has succeeded. The later
  // branches use info.target under the protection of this flag.
  const bool engaged = owner->move_mode < COMBAT_SPRINT_MODE && target &&
                       ai_awareness_find_entry(a, target->handle, AI_AW_FIRST_CONTACT) &&
                       combat_target_info_update(&info, false) && ai_category_is_firearm_weapon(info.weapon);
  if (engaged && combat_target_worth_engaging(info)) {
    human_refresh_alert_timer(owner, 0, true);
    ai_awareness_set_target(a, info.target->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
    // Passing false asks for sight of the target rather than a traced line of fire.
    return combat_try_fire(info, false);
  }
  // Not worth a shot now: the target stays watched (mode 2) or the NPC goes back to scanning.
  if (engaged)
    ai_awareness_set_target(a, info.target->handle, AI_AW_SHOT_RESULT, keep_alert ? AI_LOOK_FACT_AIMING : -1, -1, -1);
  else if (a->look.look_state != AI_LOOK_ALERT)
    ai_set_look_state(a, AI_LOOK_ALERT, keep_alert ? 2 : 1, -1);
  // Both branches that decline to shoot end here, so a burst begun on an earlier call does not
  // outlive the decision to stop engaging.
  combat_stop_fire(ai);
  return false;
}

void combat_stop_fire(npc_ai_info* info) {
  if (!info) return;
  info->combat.burst_rounds = 0;
  info->combat.fire_request = 0;
  info->combat.burst_pulled = false;
}

float combat_firing_range_fraction(object* weapon_object, human* owner, float distance, human* target,
                                   const firing_pattern* pattern, bool use_modifiers) {
  const weapon* w = weapon_from_object(weapon_object);
  const weapon_info* wi = w ? w->winfo : nullptr;
  // Full range is the fallback for a weapon without a row or with a range of 0, which also keeps
  // the division below valid.
  if (!wi || wi->range <= 0.0f) return 1.0f;
  const float fraction = distance / wi->range;
  if (!pattern) return fraction;
  // Neutral values: with no modifier chosen the result is the plain fraction, held at 0 or above.
  // For example, distance 30 with range 60 gives 0.5; a multiplier of 1.2 and an adjustment of 0.1
  // make it 0.7, and an ammunition floor of 0.8 would then raise it to 0.8.
  float multiplier = 1.0f, adjustment = 0.0f, floor = 0.0f;
  if (use_modifiers) {
    // Share of the magazine still loaded, so 6 of 30 rounds is 0.2. The cast comes before the
    // division, which would otherwise truncate to 0 for every partly filled magazine.
    const float ammo = wi->magazine_size > 0 ? static_cast<float>(w->magazine_rounds) / wi->magazine_size : 1.0f;
    if (const firing_pattern_modifier* m = target_modifier(*pattern, target)) {
      multiplier = m->multiplier;
      adjustment = m->adjustment;
    }
    // The ammunition floor is dropped for an owner shooting from cover, so there a low magazine
    // does not push the fraction up.
    if (!owner || !shooting_from_cover(owner)) floor = firing_pattern_min_range_for_ammo(pattern, ammo);
  }
  // Applies even when use_modifiers is false. It stacks on the target's modifier: multipliers are
  // multiplied and adjustments added, so 1.2 and 1.5 combine to 1.8.
  if (ai_covering_fire_partner(owner ? ai_of(owner) : nullptr)) {
    multiplier *= pattern->covering_fire_modifier.multiplier;
    adjustment += pattern->covering_fire_modifier.adjustment;
  }
  return std::max(floor, multiplier * fraction + adjustment);
}

bool combat_start_burst(const firing_pattern* pattern, object* weapon_object, npc* owner, float range_fraction,
                        bool secondary) {
  const weapon* w = weapon_from_object(weapon_object);
  npc_ai_info* ai = owner ? owner->ai_info : nullptr;
  if (!w || !ai) return false;
  if (w->state_flags & WEAPON_TRIGGER_HELD) {
    // Both limits are checked on each call, because the fraction can change during a burst. If 5
    // rounds were drawn but the pattern now allows at most 3 at this distance, the burst ends once
    // 3 have been fired.
    if (w->shots_fired < ai->combat.burst_rounds &&
        w->shots_fired < firing_pattern_max_burst_size(pattern, range_fraction))
      return true;
    combat_stop_fire(ai);
    return false;
  }
  // The request stands but the trigger is up: the weapon-use code let go of it once the burst had
  // its rounds (or could not pull it). The burst is over, and the pause follows before the next.
  if (ai->combat.fire_request && ai->combat.burst_rounds > 0) {
    combat_stop_fire(ai);
    return false;
  }
  int32_t size = firing_pattern_burst_size(pattern, range_fraction);
  if (melee_player_close(owner)) size *= 2;
  if (size > 0) {
    ai->combat.burst_rounds = size;
    ai_behaviour_count_burst();
  }
  ai->combat.burst_pulled = false;
  // Set last, after the size is in place, since a standing request with rounds wanted is what the
  // next call takes as a burst already under way.
  ai->combat.fire_request = secondary ? AI_FIRE_SECONDARY : AI_FIRE_PRIMARY;
  return true;
}

int32_t combat_burst_interval(const firing_pattern* pattern, const weapon_info* info, float range_fraction) {
  // A pattern with no control points has nothing to draw from and is treated like a missing one.
  // The row's delay is in seconds, so 0.35 becomes 350 ms; without a row there is no pause.
  if (pattern && pattern->control_point_count > 0) return firing_pattern_burst_interval(pattern, range_fraction);
  return info ? static_cast<int32_t>(std::lround(info->npc_refire_delay * 1000.0f)) : 0;
}

bool combat_try_fire(combat_target_info& info, bool check_line_of_fire) {
  npc* owner = ai_npc_of(info.owner);
  if (!info.weapon || !info.target || !owner || !owner->ai_info) return false;
  npc_ai_info* ai = owner->ai_info;
  ai_awareness* a = &ai->awareness;
  // Aiming comes before the refire check, so the NPC turns to its target during the pause too. The
  // state test keeps the look from being restarted on each call.
  if (a->look.look_state != AI_LOOK_OBJECT_AIMING) {
    ai_look_at_object(a, info.target, true, 1.0f, true);
    ai_set_look_state(a, AI_LOOK_OBJECT_AIMING, 2, -1);
  }
  if (ai_timer_running(ai->combat.refire_time)) return false;
  const firing_pattern* pattern = combat_weapon_pattern(info_of(info.weapon));
  const bool can_fire = can_fire_at(info, a, pattern, check_line_of_fire);
  const weapon* w = weapon_from_object(info.weapon);
  // A burst already running is exempt from the ally hold below; only the opening of a new one is
  // put off.
  const bool burst_running = w && (w->state_flags & WEAPON_TRIGGER_HELD) && ai->combat.burst_rounds > 0;
  if (!burst_running && can_fire && ally_just_opened_fire(owner, a)) {
    // The random 200 to 400 ms spreads the opening shots of neighbouring NPCs. It reuses
    // refire_time, so the next calls return early until it has passed.
    timestamp_set_random(ai->combat.refire_time, COMBAT_FRIENDLY_DELAY_MIN_MS, COMBAT_FRIENDLY_DELAY_MAX_MS);
    return false;
  }
  const float fraction =
      combat_firing_range_fraction(info.weapon, owner, info.target_distance, info.target, pattern, true);
  return fire_or_wait(pattern, info.weapon, owner, fraction, can_fire);
}

bool combat_try_fire_at_point(npc* owner, const vector3& point) {
  if (!owner || !owner->ai_info) return false;
  object* weapon_object = human_get_weapon(owner);
  const weapon_info* wi = info_of(weapon_object);
  // Thrown and melee weapons are turned away before any state is touched.
  if (!wi || wi->ammo_type == AMMO_THROWN || wi->ammo_type == AMMO_MELEE) return false;
  npc_ai_info* ai = owner->ai_info;
  if (ai_timer_running(ai->combat.refire_time)) return false;
  ai_awareness* a = &ai->awareness;
  object* target = ai_awareness_current_target(a);
  const ai_awareness_entry* contact = nullptr;
  if (human* t = human_get_target(owner)) contact = ai_awareness_find_entry(a, t->handle, AI_AW_LAST_CONTACT);
  // The point must lie within 4 of the target's last contact position, compared as a squared
  // distance of 16. Offsets of 2 and 2 give 8 and pass; 3 and 3 give 18 and fail. Without a human
  // target there is no contact entry, and so no fire.
  const bool can_fire =
      target && ai_can_see_object(a, target) && contact && vector3_distance_squared(contact->position, point) <= 16.0f;
  const firing_pattern* pattern = combat_weapon_pattern(wi);
  const float distance = std::max(COMBAT_MIN_TARGET_DISTANCE, vector3_distance(owner->position, point));
  // With a null target and modifiers off, only covering fire can still alter the fraction.
  const float fraction = combat_firing_range_fraction(weapon_object, owner, distance, nullptr, pattern, false);
  return fire_or_wait(pattern, weapon_object, owner, fraction, can_fire);
}

bool combat_target_worth_engaging(const combat_target_info& info) {
  const weapon* w = weapon_from_object(info.weapon);
  // The tests run from specific to general: weapon reach, then an explicit fact about this target,
  // then the owner's side and the alert level. The first that holds settles it.
  if (w && info.target && weapon_range_band(w, info.target_distance) < RANGE_BAND_BEYOND) return true;
  const ai_awareness* a = info.owner ? ai_awareness_of(info.owner) : nullptr;
  if (a && info.target && ai_awareness_find_entry(a, info.target->handle, AI_AW_SHOULD_ENGAGE_ENEMY)) return true;
  if (!info.owner || !human_team_attitude_is_allied(info.owner, TEAM_VIZ)) return false;
  // In multiplayer the sides hold only in a mode with teams.
  if (game_is_multiplayer() && !multiplayer_services_get().multi_mode_is_team_mode()) return false;
  int (*level)() = character_world_state_services_get().alert_level_get;
  // A missing alert service counts as not high, so this last rule then declines.
  return level && level() >= ALERT_LEVEL_HIGH;
}

bool combat_start_reload(npc* owner) {
  if (!owner) return true;
  object* weapon_object = human_get_weapon(owner);
  human_weapon_view v;
  if (!weapon_object || !human_weapon_view_of(owner, &v) || !ai_category_is_firearm(v.ammo_type)) return true;
  const bool room = v.magazine_size > 0 && v.magazine_rounds < v.magazine_size;
  // A reload already in progress skips this test, so the caller is told to wait even if the
  // magazine figures look complete. Otherwise 12 of 30 rounds with no reserve and no unlimited
  // ammunition returns true, because nothing could be loaded.
  if (!v.reloading && (!room || (v.reserve_rounds <= 0 && !v.unlimited_ammo))) return true;
  if (v.reloading) return false;
  // A fire or reload animation still in its slot delays the start; the caller gets false and has
  // to ask again.
  if (anim_controller* c = human_anim_controller(owner); c && (anim_controller_find_slot(HUMAN_GROUP_FIRE, c) >= 0 ||
                                                               anim_controller_find_slot(HUMAN_GROUP_RELOAD, c) >= 0))
    return false;
  // The reload animation (or the row's delay) sets the reload's length and keeps the alert timer
  // that long ahead.
  human_reload_weapon(weapon_object, owner, true);
  return false;
}

namespace {

// The turret's weapon to fire: the secondary one when asked and present, else the primary.
object* mount_weapon(object* mount, bool* secondary) {
  // The flag is both input and output: it is cleared when there is no secondary weapon, so the
  // fire request made later names the weapon actually returned.
  turret* t = turret_from_object(mount);
  if (!t) return nullptr;
  if (*secondary) {
    if (object* w = turret_get_secondary_weapon(t)) return w;
    *secondary = false;
  }
  return turret_get_primary_weapon(t);
}

// The negative value tells a weapon without an explosion apart from one whose knockdown radius is
// 0. The sweep test refuses on it, while the blast zone test clamps it to 0.
float knockdown_radius(const weapon_info* wi) { return wi && wi->explosion ? wi->explosion->knockdown_radius : -1.0f; }

// Passed by address to the cast, so it must stay alive until the cast returns. The vehicle is null
// for an owner that rides none.
struct mount_ignore {
  const object* owner;
  const object* vehicle;
  const object* mount;
};

// Returning false takes an object out of the sweep. Besides the three named objects this drops
// riders of the owner's vehicle and objects whose parent turret is the mount, which would
// otherwise block the shot from the inside.
bool mount_sweep_filter(object* obj, void* user) {
  const auto* m = static_cast<const mount_ignore*>(user);
  if (obj == m->owner || obj == m->mount || (m->vehicle && obj == m->vehicle)) return false;
  if (m->vehicle) {
    const human* h = human_of(obj);
    if (h && h->vehicle_handle == m->vehicle->handle) return false;
  }
  turret* parent = object_find_parent_turret(obj);
  return !parent || static_cast<object*>(parent) != m->mount;
}

// Steps 7 and 8 of the decision for a mount weapon aimed at `aim`.
bool mount_fire(npc* owner, object* mount, object* weapon_object, const vector3& aim, bool secondary) {
  const weapon_info* wi = info_of(weapon_object);
  const firing_pattern* pattern = combat_weapon_pattern(wi);
  // Distance is measured from the mount to the aim point, not from the owner, and is kept at the
  // minimum so that a very near aim still gives a usable fraction.
  const float fraction = combat_firing_range_fraction(
      weapon_object, owner, std::max(COMBAT_MIN_TARGET_DISTANCE, vector3_distance(mount->position, aim)), nullptr,
      pattern, false);
  const bool result = combat_start_burst(pattern, weapon_object, owner, fraction, secondary);
  if (!result) timestamp_set(owner->ai_info->combat.refire_time, combat_burst_interval(pattern, wi, fraction));
  return result;
}

// The structure-damaging weapon's blast test: out of range it fires freely, in range only with a
// clear sweep.
bool structure_blast_allows(npc* owner, object* mount, const weapon_info* wi, human* target) {
  if (!weapon_info_can_damage_structures(wi)) return true;
  // Without a target there is no distance to judge by, so the decision goes straight to the sweep.
  if (target && !combat_target_in_blast_zone(mount, target)) return true;
  return combat_line_of_fire_clear(owner, mount, MOUNT_LINE_RADIUS);
}

}  // namespace

bool combat_try_fire_mounted_weapon(npc* owner, object* mount, human* target, bool secondary) {
  if (!owner || !owner->ai_info || !mount) return false;
  // Runs first because it may clear the secondary flag, which the fire request at the end depends
  // on.
  object* weapon_object = mount_weapon(mount, &secondary);
  if (!weapon_object || ai_timer_running(owner->ai_info->combat.refire_time)) return false;
  npc_ai_info* ai = owner->ai_info;
  // Sight is demanded only of convoy members. The two tests stop the burst without arming a pause,
  // so firing can resume on the first call that passes them.
  if (object* convoy = ai_get_squad_convoy(ai)) {
    const bool blind = target && !ai_can_see_object(&ai->awareness, target);
    if (blind || combat_convoy_vehicle_in_line_of_fire(owner, mount, convoy, target)) {
      combat_stop_fire(ai);
      return false;
    }
  }
  if (!structure_blast_allows(owner, mount, info_of(weapon_object), target)) {
    combat_stop_fire(ai);
    return false;
  }
  // Non-null here, since mount_weapon returns a weapon only for a turret. The target serves the
  // tests above; the range fraction comes from where the turret is aimed.
  turret* t = turret_from_object(mount);
  return mount_fire(owner, mount, weapon_object, t->aim_point, secondary);
}

bool combat_try_fire_mounted_weapon_at_point(npc* owner, object* mount, const vector3& point, bool secondary) {
  if (!owner || !owner->ai_info || !mount) return false;
  object* weapon_object = mount_weapon(mount, &secondary);
  if (!weapon_object || ai_timer_running(owner->ai_info->combat.refire_time)) return false;
  if (!structure_blast_allows(owner, mount, info_of(weapon_object), nullptr)) {
    combat_stop_fire(owner->ai_info);
    return false;
  }
  return mount_fire(owner, mount, weapon_object, point, secondary);
}

bool combat_line_of_fire_clear(npc* owner, object* mount, float radius) {
  bool secondary = false;
  weapon* w = weapon_from_object(mount_weapon(mount, &secondary));
  const float knockdown = knockdown_radius(w ? w->winfo : nullptr);
  if (!w || knockdown < 0.0f) return false;
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) return false;
  mount_ignore ignore{owner, owner ? object_from_handle(owner->vehicle_handle) : nullptr, mount};
  physics_ray_request r;
  // Starting behind the muzzle lets the sweep meet an object the barrel already reaches into. With
  // a knockdown radius of 4 it runs from 1 behind to 5.25 ahead, 6.25 in all.
  r.from = muzzle - orientation.forward * MOUNT_SWEEP_BEHIND;
  r.to = muzzle + orientation.forward * (knockdown + MOUNT_SWEEP_MARGIN);
  r.radius = radius;
  r.filter_info = COLLISION_INFO_PROJECTILE;
  r.filter_callback = mount_sweep_filter;
  r.filter_data = &ignore;
  physics_hit_list hits;
  return !physics_linear_cast(&r, &hits);
}

bool combat_target_in_blast_zone(object* mount, human* target) {
  bool secondary = false;
  weapon* w = weapon_from_object(mount_weapon(mount, &secondary));
  if (!w || !target || !weapon_info_can_damage_structures(w->winfo)) return false;
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) return false;
  const float knockdown = std::max(0.0f, knockdown_radius(w->winfo));
  const float dx = muzzle.x - mount->position.x, dz = muzzle.z - mount->position.z;
  // The blast begins at the muzzle but distances are taken from the mount, so the muzzle's
  // horizontal offset is added. Knockdown 4, margin 1.25 and an offset of 3 give a reach of 8.25.
  const float reach = knockdown + MOUNT_SWEEP_MARGIN + std::sqrt(dx * dx + dz * dz);
  vector3 point = target->position;
  if (object* vehicle = object_from_handle(target->vehicle_handle)) {
    vector3 lo, hi;
    vehicle->get_world_bbox(&lo, &hi);
    // Clamping the mount's position to the box yields the nearest point of the vehicle, so a long
    // vehicle counts as soon as its near end is in reach. A mount inside the box gets distance 0.
    point = vector3{std::clamp(mount->position.x, lo.x, hi.x), std::clamp(mount->position.y, lo.y, hi.y),
                    std::clamp(mount->position.z, lo.z, hi.z)};
  }
  return vector3_distance_squared(point, mount->position) <= reach * reach;
}

bool combat_convoy_vehicle_in_line_of_fire(npc* owner, object* mount, object* convoy, human* target) {
  object_convoy* c = convoy_from_object(convoy);
  bool secondary = false;
  weapon* w = weapon_from_object(mount_weapon(mount, &secondary));
  if (!c || !w || !owner || !owner->ai_info) return false;
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) return false;
  const float blast = w->winfo && w->winfo->explosion ? w->winfo->explosion->radius : 0.0f;
  // The segment follows the barrel's direction for the target's distance, so vehicles well beyond
  // the target do not hold fire. With no target it shrinks to the muzzle, and only vehicles close
  // around it count.
  const float reach = target ? vector3_distance(muzzle, target->position) : 0.0f;
  const vector3 shot_end = muzzle + orientation.forward * reach;
  const object_handle own_squad = owner->ai_info->squad;
  for (const convoy_member& m : c->members) {
    // The owner's own squad is skipped, because its vehicle may be the one carrying the mount and
    // would block each shot.
    if (m.squad == OBJECT_HANDLE_NONE || m.squad == own_squad) continue;
    object* vehicle = squad_get_vehicle(squad_from_handle(m.squad));
    if (!vehicle) continue;
    vector3 lo, hi;
    vehicle->get_world_bbox(&lo, &hi);
    const float half_diagonal = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
    // The vehicle is treated as a sphere around its position. A box of 6 by 8 has a half diagonal
    // of 5, scaled to 6.05; a blast radius of 3 widens it to 9.05, and a shot passing nearer than
    // that is held.
    const float radius = half_diagonal * CONVOY_BOX_SCALE + blast;
    const vector3 nearest = nav_segment_closest_point(muzzle, shot_end, vehicle->position);
    if (vector3_distance_squared(nearest, vehicle->position) <= radius * radius) return true;
  }
  return false;
}
