/*
 * Steers, draws and applies the arcs of an arc welder, whose state lives in the weapon. Each
 * update first gives arcs to characters in reach, living before dead, then lets the spare arcs
 * probe the cone with random traces, and last draws whatever holds a target. Damage is a separate
 * call that strikes the targets the latest update left in the arcs. Drawing also sets the
 * connected flag, which the next update's sounds read, so the sound follows the arcs one update
 * behind.
 */
#include "weapons/arc_welder.h"

#include <algorithm>
#include <cmath>

#include "app/upgrades.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_impacts.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_types.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "weapons/ai_services.h"
#include "weapons/utility_weapons.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int ARC_DAMAGE_KIND = 3;
constexpr int ARC_DAMAGE_KIND_ITEM = 3;
constexpr collision_filter_info ARC_TRACE_INFO = 2;  // the plain shot layer

// Negative means not yet set; the first welder with table data fills it, and all later ones share
// that value.
float g_radius = -1.0f;

bool multiplayer() { return weapon_services_table_get().is_multiplayer(); }

bool box_meets_sphere(object* o, const vector3& centre, float radius) {
  vector3 lo, hi;
  o->get_world_bbox(&lo, &hi);
  // Clamping the centre to the box gives the box's nearest point. A centre inside the box is its
  // own nearest point, at distance 0, and always meets the sphere.
  const vector3 nearest{std::clamp(centre.x, lo.x, hi.x), std::clamp(centre.y, lo.y, hi.y),
                        std::clamp(centre.z, lo.z, hi.z)};
  return vector3_distance_squared(nearest, centre) <= radius * radius;
}

// missing: the world positions of the character's 28 bones; a random point of the character's box
// stands in for a random bone.
vector3 random_body_point(object* o) {
  vector3 lo, hi;
  o->get_world_bbox(&lo, &hi);
  return {random_float_range(lo.x, hi.x), random_float_range(lo.y, hi.y), random_float_range(lo.z, hi.z)};
}

// The cone is the cosine of its half angle, so a larger value is narrower: 1 admits only points
// straight ahead. Forward must have unit length. A point at the muzzle itself has no direction and
// is rejected before the division.
bool in_cone(const vector3& muzzle, const vector3& forward, const vector3& point, float cone) {
  const vector3 d = point - muzzle;
  const float length = vector3_length(d);
  return length > 0.0f && vector3_dot(d, forward) / length >= cone;
}

struct trace_skip {
  object* a;
  object* b;
};

// The first object on the segment other than the two skipped; false when nothing lies on it.
bool trace(const vector3& from, const vector3& to, object* skip_a, object* skip_b, physics_ray_hit* out) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.filter_info = ARC_TRACE_INFO;
  // The request keeps only a pointer to this local, which therefore has to outlive the cast below.
  trace_skip skip{skip_a, skip_b};
  r.filter_data = &skip;
  r.filter_callback = [](object* obj, void* data) {
    const trace_skip* s = static_cast<const trace_skip*>(data);
    return obj != s->a && obj != s->b;
  };
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return false;
  *out = hits[0];
  return true;
}

int32_t priority_of(human* wielder, object* hit, bool friendly_fire) {
  if (!hit) return ARC_PRIORITY_SURFACE;
  if (human* h = human_of(hit)) {
    if (h->is_dead()) return ARC_PRIORITY_DEAD;
    // The wielder is ranked like an ally, attitude 4, without asking for an attitude to itself.
    return h == wielder ? arc_character_priority(4, friendly_fire)
                        : arc_character_priority(human_get_attitude(wielder, h), friendly_fire);
  }
  if (hit->type == OBJECT_TYPE_VEHICLE) return ARC_PRIORITY_VEHICLE;
  // missing: a mover's part flags; its electric parts count as plain surfaces.
  return ARC_PRIORITY_SURFACE;
}

struct aim {
  vector3 muzzle;
  matrix33 frame;
  float cone = 1.0f;
  float range = 0.0f;
};

bool aim_of(weapon* w, human* h, aim* out) {
  matrix33 muzzle_orientation;
  // A weapon without a muzzle transform fires its arcs from its own position.
  if (!weapon_get_muzzle_transform(w, &out->muzzle, &muzzle_orientation)) out->muzzle = w->position;
  // The local player aims where the camera looks; everyone else aims along the body.
  out->frame = h->handle == weapon_services_table_get().local_player() ? camera_record().orientation : h->orientation;
  out->cone = w->winfo->fire_cone;
  out->range = arc_welder_radius(w);
  return true;
}

void update_sounds(weapon* w, human* h, bool held, bool connected) {
  weapon_services_table& s = weapon_services_table_get();
  const bool local = h->handle == s.local_player();
  const int fire_sound =
      local ? w->winfo->fire_sound : (w->winfo->npc_fire_sound_count > 0 ? w->winfo->npc_fire_sounds[0] : -1);
  // Only the local player has a separate sound for a connected arc; for others both states use the
  // same one.
  const int hit_sound = local ? w->winfo->special_sound : fire_sound;
  // Setting the instance to -1 makes a second release do nothing and lets the loop start again
  // later.
  auto release = [&](int* instance) {
    if (*instance >= 0) audio_services_get().weapon_sound_stop(*instance, ARC_LOOP_RELEASE_MS);
    *instance = -1;
  };
  if (!held) {
    release(&w->loop_sound);
    // The hit loop outlasts the contact until its timer runs out, 300 ms after the last connected
    // frame. Arcs that flicker between targets therefore don't chop the sound.
    if (timestamp_elapsed(w->hit_loop_timer)) release(&w->sound_instance);
  } else if (connected) {
    release(&w->loop_sound);
    if (w->sound_instance < 0 && hit_sound >= 0)
      w->sound_instance = audio_services_get().alr_play(hit_sound, h->position, 1.0f);
    // Restarted on every connected frame, so it can only run out once contact is lost.
    timestamp_set(w->hit_loop_timer, ARC_HIT_LOOP_MS);
  } else {
    if (timestamp_elapsed(w->hit_loop_timer)) release(&w->sound_instance);
    if (w->loop_sound < 0 && fire_sound >= 0)
      w->loop_sound = audio_services_get().alr_play(fire_sound, h->position, 1.0f);
  }
}

struct target_lists {
  human* live[WEAPON_ARCS];
  human* dead[WEAPON_ARCS];
  int live_count = 0;
  int dead_count = 0;
  bool has(const human* h) const {
    for (int i = 0; i < live_count; ++i)
      if (live[i] == h) return true;
    for (int i = 0; i < dead_count; ++i)
      if (dead[i] == h) return true;
    return false;
  }
  // False only for a character already listed. One that finds its list full is dropped, yet the
  // answer is still true. The limit must not exceed WEAPON_ARCS, the size of both arrays.
  bool add(human* h, int n) {
    if (has(h)) return false;
    if (h->is_dead()) {
      if (dead_count < n) dead[dead_count++] = h;
    } else if (live_count < n) {
      live[live_count++] = h;
    }
    return true;
  }
};

bool hostile_candidate(human* wielder, human* h, bool friendly_fire) {
  const int attitude = human_get_attitude(wielder, h);
  // In single player friendly fire has no say here: attitudes 2 and up are not sought out, and an
  // arc reaches them only through a search trace. In multiplayer friendly fire admits everyone.
  if (!multiplayer()) return attitude < 2;
  return attitude < 2 || friendly_fire;
}

void find_targets(weapon* w, human* wielder, const aim& a, const vector3& centre, int n, target_lists* lists,
                  bool friendly_fire) {
  // Characters already held come first, so arcs stay with them rather than jump to others. They
  // need only sphere and cone, with no attitude or sight test; this also keeps a neutral that a
  // search trace struck.
  for (const weapon_arc& arc : w->arcs) {
    human* h = human_from_handle(arc.target);
    if (h && h != wielder && box_meets_sphere(h, centre, a.range) &&
        in_cone(a.muzzle, a.frame.forward, random_body_point(h), a.cone))
      lists->add(h, n);
  }
  world& wm = world_main();
  if (!wm.objects) return;
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_HUMAN];
  // The scan goes on until both lists are full, so a living character late in the world's list is
  // still found after dead ones filled theirs. Candidates are taken in list order, not by
  // distance.
  for (int i = 0; i < list.count && (lists->live_count < n || lists->dead_count < n); ++i) {
    human* h = human_of(wm.objects[list.items[i]]);
    if (!h || h == wielder || lists->has(h) || !box_meets_sphere(h, centre, a.range)) continue;
    const vector3 point = random_body_point(h);
    if (!in_cone(a.muzzle, a.frame.forward, point, a.cone) || !hostile_candidate(wielder, h, friendly_fire)) continue;
    physics_ray_hit hit;
    // Both ends of the segment are skipped, so any hit is an obstacle and the candidate counts as
    // hidden.
    if (trace(a.muzzle, point, wielder, h, &hit)) continue;
    lists->add(h, n);
  }
}

void assign_targets(weapon* w, human* wielder, const aim& a, const target_lists& lists, int k, bool friendly_fire) {
  for (int i = 0; i < k; ++i) {
    weapon_arc& arc = w->arcs[i];
    const bool live = i < lists.live_count;
    // Living characters fill the first arcs. With one living, two dead and two arcs, arc 0 takes
    // live[0] and arc 1 takes dead[1 - 1].
    human* h = live ? lists.live[i] : lists.dead[i - lists.live_count];
    arc.target = h->handle;
    arc.part = -1;
    arc.priority = live ? arc_character_priority(human_get_attitude(wielder, h), friendly_fire) : ARC_PRIORITY_DEAD;
    arc.end_point = random_body_point(h);
    // No surface was traced, so the normal simply points back towards the wielder. The strike code
    // uses it as the direction of the hit.
    arc.end_normal = -a.frame.forward;
  }
}

void search_arc(weapon_arc& arc, human* wielder, const aim& a, bool friendly_fire) {
  // An end that has left the range or the cone is dropped first, so the search below starts from
  // nothing and not from a stale priority.
  if (arc.priority > 0 && (vector3_distance(arc.end_point, a.muzzle) > a.range ||
                           !in_cone(a.muzzle, a.frame.forward, arc.end_point, a.cone)))
    arc = weapon_arc{};
  // One update in ten looks anywhere in the cone. Otherwise an arc with an end probes close around
  // it one time in five, and the rest of the time keeps what it has.
  const bool forced = random_chance(ARC_FORCED_SEARCH);
  vector3 direction;
  if (forced) {
    direction = vector3_random_in_cone(a.frame.forward, a.cone, 1.0f);
  } else if (arc.priority > 0 && random_chance(ARC_NARROW_SEARCH)) {
    direction = vector3_random_in_cone(vector3_normalized_safe(arc.end_point - a.muzzle), ARC_NARROW_CONE, 1.0f);
  } else {
    return;
  }
  physics_ray_hit hit;
  if (!trace(a.muzzle, a.muzzle + direction * a.range, wielder, nullptr, &hit)) return;
  object* struck = object_from_handle(hit.object);
  // The cap puts a hostile character met by chance level with a vehicle: 10 becomes 8. The full
  // value comes when the next update assigns it as a character target.
  const int32_t priority = std::min(priority_of(wielder, struck, friendly_fire), int32_t{ARC_SEARCH_PRIORITY_MAX});
  const float old_distance = arc.priority > 0 ? vector3_distance(arc.end_point, a.muzzle) : 0.0f;
  if (!arc_search_replaces(arc.priority, priority, forced, vector3_distance(hit.position, a.muzzle), old_distance,
                           random_float_range(0.0f, ARC_NEARER_SLACK)))
    return;
  // A forced search may land on something of priority 0, such as an ally with friendly fire off.
  // The arc then keeps the end point but no target, so it neither draws nor strikes.
  arc.target = priority > 0 ? hit.object : OBJECT_HANDLE_NONE;
  arc.part = static_cast<int32_t>(hit.shape_key);
  arc.priority = priority;
  arc.end_point = hit.position;
  arc.end_normal = hit.normal;
}

void draw_arcs(weapon* w, human* wielder, const aim& a, bool held, float frame_rate) {
  // Cleared before the early return, so letting go of the trigger also ends the connection.
  w->flags2 &= ~ITEM2_ARC_CONNECTED;
  if (!held) return;
  const float chance = arc_welder_draw_chance(frame_rate);
  const bool local = wielder->handle == weapon_services_table_get().local_player();
  for (const weapon_arc& arc : w->arcs) {
    if (arc.target == OBJECT_HANDLE_NONE || arc.priority <= 0) continue;
    // Set before the random draw below, so a frame that skips the trail still counts as connected
    // and the sounds hold steady.
    w->flags2 |= ITEM2_ARC_CONNECTED;
    if (local && w->winfo->secondary_camera_shake) camera_shake_start(w->winfo->secondary_camera_shake, 1.0f);
    if (!random_chance(chance)) continue;
    weapon_draw_arc_trail(w->winfo->special_effect, a.muzzle, arc.end_point, a.frame.forward);
    if (w->winfo->special_hit_effect >= 0 && random_chance(ARC_HIT_EFFECT_CHANCE))
      utility_weapon_services_get().effect_create_at(w->winfo->special_hit_effect, arc.end_point, a.frame, false);
    if (human_from_handle(arc.target) && w->winfo->secondary_special_effect >= 0 &&
        random_chance(ARC_BODY_EFFECT_CHANCE))
      weapon_services_table_get().effect_create(arc.target, w->winfo->secondary_special_effect, -1, false);
  }
}

void strike_character(weapon* w, human* wielder, human* h, const weapon_arc& arc) {
  const float damage = multiplayer() ? ARC_HUMAN_DAMAGE_MULTIPLAYER : ARC_HUMAN_DAMAGE;
  // Damage goes first, so a character killed by this very strike already takes the dead branch
  // below.
  human_apply_damage(h, wielder, damage, ARC_DAMAGE_KIND, w->winfo, w, false, false);
  if (camera_target() == h && w->winfo->player_hit_camera_shake)
    camera_shake_start(w->winfo->player_hit_camera_shake, 1.0f);
  const object_handle local = weapon_services_table_get().local_player();
  // At 23 damage the indicator gets 0.46, at 21 it gets 0.42. A local player who has just killed
  // himself gets none.
  if (wielder->handle == local && !(h->handle == local && h->is_dead()))
    interface_services_get().hud_hit_indicator(damage / 50.0f);
  if (h->is_dead() || human_is_ragdolled(h)) {
    // In multiplayer a dead or limp body takes the damage but no push.
    if (multiplayer()) return;
    human_enter_ragdoll(h, true, 0);
    if (h->body != BODY_NONE)
      physkit_body_apply_point_impulse(h->body, vector3_random_unit() * ARC_RAGDOLL_PUSH,
                                       h->position + vector3_random_unit() * ARC_RAGDOLL_OFFSET);
    return;
  }
  const bool player = player_from_handle(h->handle) != nullptr;
  object* turret = player ? nullptr : human_get_operated_turret(h);
  // Only a turret without a parent object is left; a gunner on a mounted one stays at it.
  if (turret && turret->parent_handle == OBJECT_HANDLE_NONE) human_dismount_turret(h);
  // Players always flinch. Other characters flinch only when the AI reports no startle of its own,
  // so the two reactions don't overlap.
  if (player || !weapons_ai_services_get().npc_startle(h))
    human_play_hit_reaction(h, arc.end_normal, ARC_HIT_STRENGTH, random_int_range(0, ARC_HIT_REACTIONS - 1));
  // missing: the characters' shield drop; a struck character keeps its shield.
}

void strike_item(weapon* w, human* wielder, object* target, const weapon_arc& arc) {
  item* it = item_from_object(target);
  if (!it) return;
  // Only a dynamic body can be pushed; fixed and keyframed ones skip the impulse but still take
  // the damage.
  if (it->body != BODY_NONE && physkit_body_get_motion_type(it->body) == KIT_MOTION_DYNAMIC)
    physkit_body_apply_point_impulse(it->body, vector3_random_unit(), arc.end_point);
  // The normal points out of the surface, so its negative gives the direction in which the hit
  // travels.
  it->take_damage(ARC_ITEM_DAMAGE, ARC_DAMAGE_KIND_ITEM, arc.end_point, -arc.end_normal, wielder->handle, false);
  if (weapon* struck = weapon_from_object(target)) weapon_detonate(struck);
}

// The current passes to the people inside: each occupant of seats 0 to 7 takes the damage, and the
// vehicle gets no hit of its own here.
void strike_vehicle(weapon* w, human* wielder, object* vehicle) {
  for (int seat = 0; seat < ARC_VEHICLE_SEATS; ++seat) {
    human* occupant = human_of(weapons_vehicle_services_get().vehicle_occupant(vehicle, seat));
    if (!occupant) continue;
    human_apply_damage(occupant, wielder, ARC_VEHICLE_DAMAGE, ARC_DAMAGE_KIND, w->winfo, w, true, false);
    // Called for its effect alone: a turret gunner who is no player gets the chance to startle,
    // and the answer is ignored.
    if (!player_from_handle(occupant->handle) && human_get_operated_turret(occupant))
      weapons_ai_services_get().npc_startle(occupant);
  }
}

}  // namespace

int32_t arc_character_priority(int attitude, bool friendly_fire) {
  switch (attitude) {
    case 0: return ARC_PRIORITY_ATTITUDE_0;
    case 1: return ARC_PRIORITY_ATTITUDE_1;
    case 2: return ARC_PRIORITY_NEUTRAL;
    case 3: return friendly_fire ? ARC_PRIORITY_ATTITUDE_3 : ARC_PRIORITY_NONE;
    default: return friendly_fire ? ARC_PRIORITY_ALLY : ARC_PRIORITY_NONE;
  }
}

bool arc_search_replaces(int32_t old_priority, int32_t new_priority, bool forced, float new_distance,
                         float old_distance, float slack) {
  if (new_priority > old_priority || forced) return true;
  // Equal priority tolerates a slightly farther hit: with the old end at 10.0 and a slack of 0.15,
  // a hit at 10.1 replaces it and one at 10.2 does not.
  return new_priority == old_priority && new_distance < old_distance + slack;
}

bool arc_welder_friendly_fire() {
  // A running activity is asked first, so it overrules both the match setting and the upgrade.
  if (activity_services_get().activity_running()) return true;
  if (multiplayer()) return multiplayer_services_get().match_friendly_fire();
  return !player_upgrade_enabled("arc_welder_smart");
}

int arc_welder_arc_count() {
  // Multiplayer and activities grant the third arc whether or not the upgrade is owned.
  if (multiplayer() || activity_services_get().activity_running()) return WEAPON_ARCS;
  return player_upgrade_enabled("arc_welder_3rd_arc") ? WEAPON_ARCS : WEAPON_ARCS - 1;
}

// At 30 frames a second the chance is 0.9. At 20 the product 0.6 is raised to 0.7, and from about
// 34 upwards every frame draws.
float arc_welder_draw_chance(float frame_rate) { return std::clamp(frame_rate * ARC_DRAW_RATE, ARC_DRAW_MIN, 1.0f); }

float arc_welder_radius(const weapon* w) {
  if (g_radius < 0.0f && w && w->winfo) g_radius = w->winfo->range;
  // Before any welder has set the radius this gives 0 rather than the negative mark.
  return std::max(0.0f, g_radius);
}

void arc_welder_update(weapon* w, float frame_rate) {
  human* wielder = w && w->winfo ? human_from_handle(w->owner) : nullptr;
  // A welder that is owned but not in the wielder's hands is left as it is, arcs and sounds
  // included.
  if (!wielder || human_get_weapon(wielder) != w) return;
  const bool held = (w->state_flags & WEAPON_TRIGGER_HELD) != 0;
  update_sounds(w, wielder, held, (w->flags2 & ITEM2_ARC_CONNECTED) != 0);
  aim a;
  aim_of(w, wielder, &a);
  // The sphere sits ahead of and above the wielder, turned with the aim, so characters behind
  // mostly fall outside it.
  const vector3 centre = wielder->position + a.frame.right * ARC_CENTRE_RIGHT + a.frame.up * ARC_CENTRE_UP +
                         a.frame.forward * ARC_CENTRE_FORWARD;
  const int n = arc_welder_arc_count();
  const bool friendly_fire = arc_welder_friendly_fire();
  target_lists lists;
  find_targets(w, wielder, a, centre, n, &lists, friendly_fire);
  // Arcs 0 to k - 1 hold characters; those from k up to n search, and any beyond n are emptied so
  // that no old target is struck.
  const int k = std::min(n, lists.live_count + lists.dead_count);
  assign_targets(w, wielder, a, lists, k, friendly_fire);
  for (int i = k; i < WEAPON_ARCS; ++i) {
    if (i >= n) {
      w->arcs[i] = weapon_arc{};
      continue;
    }
    // An arc that held a character it lost searches afresh.
    if (human_from_handle(w->arcs[i].target)) w->arcs[i] = weapon_arc{};
    search_arc(w->arcs[i], wielder, a, friendly_fire);
  }
  draw_arcs(w, wielder, a, held, frame_rate);
}

void arc_welder_apply_damage(weapon* w, const shot_record*) {
  human* wielder = w && w->winfo ? human_from_handle(w->owner) : nullptr;
  if (!wielder) return;
  for (weapon_arc& arc : w->arcs) {
    if (arc.target == OBJECT_HANDLE_NONE || arc.priority <= 0) continue;
    object* target = object_from_handle(arc.target);
    // The object has gone since the arc was set; emptying the arc frees it for a new search.
    if (!target) {
      arc = weapon_arc{};
      continue;
    }
    if (human* h = human_of(target)) {
      strike_character(w, wielder, h, arc);
    } else if (target->type == OBJECT_TYPE_ITEM) {
      strike_item(w, wielder, target, arc);
    } else if (target->type == OBJECT_TYPE_MOVER) {
      // missing: the movers' registered electric parts; every part takes the plain amount.
      target->take_hit(wielder->handle, ARC_MOVER_DAMAGE, &arc.end_point, &arc.end_normal, w->handle, ARC_DAMAGE_KIND,
                       arc.part);
    } else if (target->type == OBJECT_TYPE_VEHICLE) {
      strike_vehicle(w, wielder, target);
    }
  }
}

// The weapon's hit timer is ignored here: both loops end at once with the usual release time, and
// calling it again does nothing.
void arc_welder_release_sounds(weapon* w) {
  if (!w) return;
  if (w->loop_sound >= 0) audio_services_get().weapon_sound_stop(w->loop_sound, ARC_LOOP_RELEASE_MS);
  if (w->sound_instance >= 0) audio_services_get().weapon_sound_stop(w->sound_instance, ARC_LOOP_RELEASE_MS);
  w->loop_sound = w->sound_instance = -1;
}
