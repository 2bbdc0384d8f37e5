/*
 * Steps the projectiles that act after they are placed, and counts them against their owner's
 * limit. A detonation command does not explode anything itself: it sets staggered detonate timers
 * on the charges, tidies up the player's hand and opens a short grace window that the limit check
 * consults. Mines keep their state in their own timers, while the singularity bomb picks its phase
 * from its age and pulls objects one by one towards a point near its anchor. The grace timestamp
 * and the squared mine radii are shared by the whole file, and the service table supplies the
 * limit and the mine safety.
 */
#include "weapons/charges.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "camera/camera_shake.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_hits.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "destruction/destruction_queue.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "weapons/ai_services.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/projectile_stick.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/human_actor.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr int DEFAULT_MAX_CHARGES = 3;
constexpr int32_t FADE_OUT_MS = 1000;
constexpr float SHAKE_RANGE = 55.0f;
constexpr float PULL_SPEED = 2.0f;
constexpr float KNOCK_DOWN_SCALE = 13.0f;
constexpr float OBJECT_PULL_SCALE = 0.3f;
constexpr float CONE = 0.5f;
constexpr uint32_t PIECE_DAMAGE = 500000;
constexpr uint32_t RAY_FILTER = 25;
constexpr uint32_t RAY_FLAGS = 45;
constexpr uint8_t OBJECT_TYPE_VEHICLE_ID = 3;
constexpr uint8_t MOVER_SUBTYPE_BUILDING = 1;
constexpr uint8_t CHARACTER_PULL_EXEMPT = 0xe0;
constexpr uint32_t HUMAN_F0_PULL_EXEMPT = 1u << 29;

int default_max_charges() { return DEFAULT_MAX_CHARGES; }
bool no_safety() { return false; }

constexpr charge_services DEFAULT_SERVICES = {default_max_charges, no_safety};
charge_services g_services = DEFAULT_SERVICES;

// Unset until a command of the local player schedules at least one charge; it then runs for
// CHARGE_GRACE_MS, during which human_may_throw_charge can say yes at the limit.
timestamp g_grace;
// Set once the first mine update has squared the tweak radii. They are not squared again, so the
// tweak values must be loaded before any mine is updated.
bool g_radii_squared = false;
float g_mine_radius_squared = 0.0f;
float g_vehicle_radius_squared = 0.0f;

bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }
bool is_human(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN; }
bool is_local_player(const object* o) { return o && o->handle == weapon_services_table_get().local_player(); }

// The remote charge after `p` in the list (weapons/projectile.h), null after the last.
projectile* next_charge(const projectile* p) {
  // The list is a ring whose last charge links back to the head. Turning that into null gives the
  // loops their end; without it they would go round for ever.
  return p->ring_next == remote_charge_list_head() ? nullptr : p->ring_next;
}

// Slots without a weapon row and projectiles being destroyed are skipped, so the callbacks may
// read winfo without a check, as thermobaric_detonate_owned does.
template <class F>
void for_each_live(F f) {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
    if (live[i] && live[i]->winfo && !live[i]->is_being_destroyed()) f(live[i]);
}

// A detonation set for later, or reached no more than 500 ms ago.
bool detonation_pending(const projectile* p) {
  // An unset timer is not pending. A timer that ran out 300 ms ago still blocks a second command,
  // one that ran out 600 ms ago no longer does.
  if (!timestamp_valid(p->detonate_timer)) return false;
  return timestamp_time_left(p->detonate_timer) > 0 || timestamp_time_since(p->detonate_timer) <= CHARGE_PENDING_MS;
}

// The weapon the player uses: the mounted turret's, else the one in hand.
weapon* weapon_in_use(human* h) { return weapon_from_object(human_get_weapon(h)); }

// Acts only when the weapon in use is a thrown charge. With no rounds left the selection is
// cleared. With rounds left but no further charge allowed, the weapon is holstered and its entry
// selected again; the entry is read before the holster call, so the selection does not depend on
// what holstering does to equipped_entry.
void after_detonation_command(human* h, bool scheduled) {
  weapon* w = weapon_in_use(h);
  if (!w || !w->winfo || w->winfo->weapon_class != WEAPON_CLASS_THROWN_CHARGE) return;
  if (w->magazine_rounds + w->reserve_rounds == 0) {
    human_select_inventory_entry(h, nullptr);
  } else if (scheduled && !human_may_throw_charge(h->handle, false)) {
    inventory_entry* entry = h->equipped_entry;
    human_holster_weapon(h);
    human_select_inventory_entry(h, entry);
  }
}

}  // namespace

HOOK_TABLE_DEFINE(charge_services, g_services, DEFAULT_SERVICES);

// With a standing delay of 1000 ms, a vehicle delay of 200 ms and a vehicle at half the detonation
// speed, the result is 1000 + 0.5 * (200 - 1000) = 600 ms. A human on foot, or a vehicle without a
// body, gets the standing delay.
float proximity_mine_delay(object* vehicle) {
  const weapon_tweak_values& t = g_weapon_tweaks;
  if (!vehicle || vehicle->body == BODY_NONE) return static_cast<float>(t.proxy_mine_detonation_delay_ms);
  // The projection on the forward axis leaves sideways sliding out, and the absolute value makes
  // reversing count like driving forwards.
  const float speed =
      std::fabs(vector3_dot(physkit_body_get_linear_velocity(vehicle->body), vehicle->orientation.forward));
  const float top = t.proxy_mine_vehicle_detonation_vel;
  // A detonation speed of zero or less cannot be divided by; the vehicle delay then applies in
  // full.
  const float f = top > 0.0f ? std::clamp(speed / top, 0.0f, 1.0f) : 1.0f;
  return static_cast<float>(t.proxy_mine_detonation_delay_ms) +
         f * static_cast<float>(t.proxy_mine_vehicle_detonation_delay_ms - t.proxy_mine_detonation_delay_ms);
}

namespace {

// In a match the owner's friends are spared in every case, elsewhere only while the mine-safety
// service says so. Humans following the leader or the player are spared in both.
bool mine_triggered_by(projectile* p, object* owner, human* h) {
  if (multiplayer() && objects_are_friendly(h, owner)) return false;
  if (weapons_ai_services_get().follows_leader_or_player(h)) return false;
  return !g_services.mine_safety() || !objects_are_friendly(h, owner);
}

// There are two kinds of pull. A human still on its feet and at least SINGULARITY_KNOCK_DOWN_RANGE
// from the anchor is drawn along the ground by a set velocity; a nearer or already ragdolled one
// gets an explosion push. The exempt flags count only outside matches and party mode.
void pull_human(projectile* p, human* h, const vector3& q, float k) {
  if (!multiplayer() && !multiplayer_services_get().party_mode() &&
      ((h->info && (h->info->flags & CHARACTER_PULL_EXEMPT)) || (h->human_flags[0] & HUMAN_F0_PULL_EXEMPT)))
    return;
  const float dist = vector3_distance(h->position, q);
  vector3 dir = q - h->position;
  // A human right at the pull point has no direction to be pulled in; the zero vector avoids a
  // division by zero.
  dir = dist > 1e-6f ? dir * (1.0f / dist) : vector3{};
  if (!human_is_ragdolled(h) && vector3_distance(h->position, p->start_position) >= SINGULARITY_KNOCK_DOWN_RANGE) {
    // The speed falls off linearly with the distance: at 6 m and k = 1 it is (8.5 - 6) / 8.5 * 2,
    // about 0.59. The vertical part is then dropped, so the human is not lifted.
    vector3 v = dir * ((SINGULARITY_REACH - dist) / SINGULARITY_REACH * k * PULL_SPEED);
    v.y = 0.0f;
    // The velocity set by code stands for the outside velocity the movement follows.
    h->velocity = v;
    h->code_set_velocity = true;
    return;
  }
  // The cross product with the up axis gives a horizontal spin axis at right angles to the pull; a
  // pull straight up or down gives no spin.
  const vector3 spin = vector3_cross(dir, vector3{0.0f, 1.0f, 0.0f});
  human_explosion_push(h, dir * ((SINGULARITY_REACH - dist) * k * KNOCK_DOWN_SCALE), spin);
  // Asked again because the push itself may have started the ragdoll. A human that is down but
  // alive then carries the bomb's owner as its last attacker.
  if (human_is_ragdolled(h) && !h->is_dead()) h->damage_records.last_attacker = p->owner;
}

// A building piece on the ray from the pull point towards a mover at rest takes heavy damage.
void crush_piece(projectile* p, object* mover, const vector3& q) {
  // In a match only the host breaks pieces, and not while its destruction acts as a network
  // client.
  if (multiplayer() && (!multi_is_host() || destruction_is_network_client())) return;
  const float reach = vector3_distance(mover->position, p->start_position);
  vector3 dir = mover->position - q;
  const float length = vector3_length(dir);
  if (length < 1e-6f) return;
  // Adding a random unit vector scaled by 0.5 lets the ray stray up to 30 degrees from the mover,
  // so repeated pulls strike different pieces. The sum is between 0.5 and 1.5 long and has to be
  // normalized again.
  dir = dir * (1.0f / length) + vector3_random_unit() * CONE;
  dir = dir * (1.0f / std::max(vector3_length(dir), 1e-6f));
  // One buffer serves all calls and holds the hits of the latest cast only, so this function must
  // not run on two threads at once.
  static physics_hit_list hits;
  physics_ray_request ray;
  ray.from = q;
  ray.to = q + dir * reach;
  ray.filter_info = RAY_FILTER;
  ray.exclude_flags = RAY_FLAGS;
  if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) return;
  object* hit = object_from_handle(hits[0].object);
  // The direct hit is addressed by shape key, so a hit with the key 0xffffffff cannot be passed
  // on. Hits on anything but a building mover are dropped too.
  if (!hit || hit->type != OBJECT_TYPE_MOVER || hit->subtype != MOVER_SUBTYPE_BUILDING || hit->is_being_destroyed() ||
      hits[0].shape_key == 0xffffffffu)
    return;
  const direct_hit_entry entry{static_cast<int32_t>(hits[0].shape_key), PIECE_DAMAGE};
  destruction_queue_add_direct_hit(hit->handle, OBJECT_HANDLE_NONE, 1, &entry, vector3{}, vector3{}, false);
}

// The crush comes before the mass test, so a resting mover too heavy to be pulled can still send
// out a ray. The pull is a change of velocity: at 4.5 m, with k = 1 and a mass factor of 0.5, it
// is (8.5 - 4.5) * 0.3 * 0.5 = 0.6.
void pull_object(projectile* p, object* x, const vector3& q, float k, float full, float initial) {
  if (x->body == BODY_NONE) return;
  if (x->type == OBJECT_TYPE_MOVER && vector3_length_squared(physkit_body_get_linear_velocity(x->body)) == 0.0f)
    crush_piece(p, x, q);
  const float h = singularity_mass_factor(x->get_mass(), full, initial);
  if (h <= 0.0f) return;
  const float dist = vector3_distance(x->position, q);
  vector3 dir = q - x->position;
  dir = dist > 1e-6f ? dir * (1.0f / dist) : vector3{};
  physkit_body_apply_velocity_change(x->body, dir * ((SINGULARITY_REACH - dist) * k * OBJECT_PULL_SCALE * h));
}

}  // namespace

int remote_charges_count_owned(object_handle owner, int* stuck) {
  int count = 0, stuck_count = 0;
  for (projectile* p = remote_charge_list_head(); p; p = next_charge(p)) {
    if (p->owner != owner) continue;
    ++count;
    if (projectile_is_stuck(p)) ++stuck_count;
  }
  if (stuck) *stuck = stuck_count;
  return count;
}

// The counts overlap: a stuck remote charge adds one to the total, one to the charges and one to
// the stuck ones.
int projectiles_count_owned(object_handle owner, int* charges, int* stuck, int* mines) {
  int total = 0, c = 0, s = 0, m = 0;
  for_each_live([&](projectile* p) {
    if (p->owner != owner) return;
    ++total;
    if (is_class(p, WEAPON_CLASS_THROWN_CHARGE)) ++c;
    if (is_class(p, WEAPON_CLASS_THROWN_MINE)) ++m;
    if (projectile_is_stuck(p)) ++s;
  });
  if (charges) *charges = c;
  if (stuck) *stuck = s;
  if (mines) *mines = m;
  return total;
}

bool thermobaric_detonate_owned(object_handle owner) {
  bool any = false;
  for_each_live([&](projectile* p) {
    if (p->owner != owner || !(p->winfo->projectile_flags & WEAPON_PROJECTILE_ALLOW_MID_AIR_DETONATION)) return;
    // Set before the attempt, whose result is ignored, so a projectile that does not go off yet
    // counts too. player_detonate_mid_air counts only those that did.
    any = true;
    projectile_try_mid_air_detonation(p);
  });
  return any;
}

bool player_detonate_mid_air(object_handle owner, const weapon_info* row) {
  bool detonated = false;
  for_each_live([&](projectile* p) {
    // Rows are compared by address. The attempt stands last in the condition, so it is made only
    // on the owner's projectiles of that row.
    if (p->owner == owner && p->winfo == row && projectile_try_mid_air_detonation(p)) detonated = true;
  });
  return detonated;
}

// Not limited to one owner. A timer that has already run out but is still set is unset and counted
// as well.
bool remote_charges_cancel_timers() {
  bool any = false;
  for (projectile* p = remote_charge_list_head(); p; p = next_charge(p)) {
    if (!timestamp_valid(p->detonate_timer)) continue;
    p->detonate_timer = timestamp();
    any = true;
  }
  return any;
}

// Charges that are skipped use up no step of the stagger: of four stuck charges with the second
// already pending, the others get 0, 250 and 500 ms. The result is true as soon as one stuck
// charge is found, even if all were pending.
bool player_detonate_remote_charges(object_handle owner) {
  bool result = false;
  bool scheduled = false;
  int32_t delay = 0;
  projectile* next = nullptr;
  for (projectile* p = remote_charge_list_head(); p; p = next) {
    // Fetched first, because p may be destroyed below and its link must not be read after that.
    next = next_charge(p);
    if (p->owner != owner || !is_class(p, WEAPON_CLASS_THROWN_CHARGE) || !projectile_is_stuck(p)) continue;
    result = true;
    // A charge that is not streamed in is destroyed instead of getting a timer. It counts for the
    // result, but neither delays the next charge nor opens the grace window.
    if (!p->is_streamed_in()) {
      object_destroy(p, &world_main(), false);
      continue;
    }
    if (detonation_pending(p)) continue;
    timestamp_set(p->detonate_timer, delay);
    p->detonator = owner;
    delay += CHARGE_DETONATION_STAGGER_MS;
    scheduled = true;
  }
  object* o = object_from_handle(owner);
  human* h = is_human(o) && o->subtype == OBJECT_SUBTYPE_PLAYER ? human_of(o) : nullptr;
  if (h) after_detonation_command(h, scheduled);
  if (scheduled) {
    script_services_get().raise_event(SCRIPT_EVENT_PLAYER_FIRES_OR_DETONATES, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE);
    // Only newly scheduled charges open the window; repeating the command while they are all
    // pending does not extend it.
    if (is_local_player(o)) timestamp_set(g_grace, CHARGE_GRACE_MS);
  }
  return result;
}

namespace {

enum class charge_answer { refused, allowed, at_limit };

// The charge rule up to the limit; `w` gets the weapon in use when the answer is at_limit.
charge_answer charge_rule(object_handle human_handle, object** o_out, weapon** w_out) {
  // Without a free projectile record nothing can be thrown, not even the bomb, so this is tested
  // before the bomb's exemptions below.
  if (projectiles_free() == 0) return charge_answer::refused;
  object* o = object_from_handle(human_handle);
  human* h = is_human(o) ? human_of(o) : nullptr;
  if (!h) return charge_answer::refused;
  weapon* w = weapon_in_use(h);
  if (!w || !w->winfo) return charge_answer::refused;
  const int c = w->winfo->weapon_class;
  const bool bomb = c == WEAPON_CLASS_SINGULARITY_BOMB;
  // Mines fall under this rule only in a match. Elsewhere they are refused here and left out of
  // the count below.
  if (c != WEAPON_CLASS_THROWN_CHARGE && !bomb && !(multiplayer() && c == WEAPON_CLASS_THROWN_MINE))
    return charge_answer::refused;
  if (!bomb && !weapon_has_ammo(w)) return charge_answer::refused;
  int max = g_services.player_max_charges();
  // The product is cut to a whole number: a limit of 3 with a factor of 1.5 gives 4.
  if (o->subtype == OBJECT_SUBTYPE_PLAYER)
    max = static_cast<int>(static_cast<float>(max) * multiplayer_services_get().backpack_charge_factor(o));
  int charges = 0, mines = 0;
  projectiles_count_owned(human_handle, &charges, nullptr, &mines);
  const int used = charges + (multiplayer() ? mines : 0);
  // With a limit of 3, two charges and one mine reach it in a match (3 < 3 fails), but outside one
  // only the two charges count. The bomb is never held to the limit.
  if (used < max || bomb) return charge_answer::allowed;
  *o_out = o;
  *w_out = w;
  return charge_answer::at_limit;
}

}  // namespace

bool human_may_throw_charge(object_handle human_handle, bool grace) {
  object* o = nullptr;
  weapon* w = nullptr;
  const charge_answer answer = charge_rule(human_handle, &o, &w);
  // The pointers are filled only for at_limit, so the other answers must return before w and o are
  // used.
  if (answer != charge_answer::at_limit) return answer == charge_answer::allowed;
  // At the limit the item in the hand is let go of (its callers rely on this).
  w->set_held(o, false);
  return grace && is_local_player(o) && timestamp_valid(g_grace) && !timestamp_elapsed(g_grace);
}

bool human_may_place_charge(object_handle human_handle) {
  object* o = nullptr;
  weapon* w = nullptr;
  return charge_rule(human_handle, &o, &w) == charge_answer::allowed;
}

void charge_grace_reset() { g_grace = timestamp(); }

// The timers hold the mine's state: arm_timer set means arming, neither set means watching,
// detonate_timer set means triggered. A call handles one state only, so a mine that finishes
// arming now starts watching with the next call.
void proximity_mine_update(projectile* p) {
  if (!g_radii_squared) {
    g_mine_radius_squared = g_weapon_tweaks.proxy_mine_radius * g_weapon_tweaks.proxy_mine_radius;
    g_vehicle_radius_squared = g_weapon_tweaks.proxy_mine_vehicle_radius * g_weapon_tweaks.proxy_mine_vehicle_radius;
    g_radii_squared = true;
  }
  if (timestamp_valid(p->arm_timer)) {
    if (timestamp_elapsed(p->arm_timer)) {
      // Unsetting the timer is what makes the mine armed. Left elapsed, it would start the sound
      // again on each call and the watch would never begin.
      p->arm_timer = timestamp();
      p->flight_sound = audio_services_get().weapon_sound_play(p->winfo->secondary_sound, p->position, 1.0f);
    }
    return;
  }
  if (timestamp_valid(p->detonate_timer)) return;
  object* owner = object_from_handle(p->owner);
  // A mine whose owner no longer resolves to a human is set off by nobody. In a match the host
  // lets it fade out; the flag keeps later calls from restarting the fade timer.
  if (!is_human(owner)) {
    if (multiplayer() && multi_is_host() && !(p->pflags & PROJECTILE_F_FADING)) {
      timestamp_set(p->fade_out_timer, FADE_OUT_MS);
      p->pflags |= PROJECTILE_F_FADING;
    }
    return;
  }
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    // The owner is skipped on foot and in a vehicle alike, but another human in the same vehicle
    // is still tested.
    if (!h || h == owner || h->is_dead()) continue;
    object* vehicle = human_get_vehicle(h);
    const vector3 at = vehicle ? vehicle->position : h->position;
    const float r2 = vehicle ? g_vehicle_radius_squared : g_mine_radius_squared;
    if (vector3_distance_squared(at, p->position) > r2 || !mine_triggered_by(p, owner, h)) continue;
    p->flight_sound = audio_services_get().weapon_sound_play(p->winfo->special_sound, p->position, 1.0f);
    timestamp_set(p->detonate_timer, static_cast<int32_t>(proximity_mine_delay(vehicle)));
    p->detonator = p->owner;
    // The first match in the table's order ends the search, so that human's vehicle alone sets the
    // delay, even if a faster one is also in range.
    return;
  }
}

// Outside a match a dead player's charge detonates at its next update, with no timer and no
// stagger. An owner that no longer resolves leaves the charge lying.
void remote_charge_update(projectile* p) {
  object* owner = object_from_handle(p->owner);
  if (multiplayer() || !owner || owner->subtype != OBJECT_SUBTYPE_PLAYER || !is_human(owner) || !owner->is_dead())
    return;
  projectile_detonate(p, nullptr, nullptr, nullptr);
}

// The latest phase is tested first. Up to time_until_propelled the bomb does not pull; one update
// past it fixes the anchor, and the following ones pull towards random points. From
// time_until_prop_expire it pulls at double strength towards a point 1 m above the anchor, and
// from time_until_drop it explodes. The drop is looked at only within the expired phase, so it
// cannot come before it.
void singularity_bomb_update(projectile* p) {
  const float t = static_cast<float>(projectile_age_ms(p));
  const weapon_info* w = p->winfo;
  weapon_services_table& s = weapon_services_table_get();
  if (t >= w->time_until_prop_expire) {
    if (!(p->pflags & PROJECTILE_F_PROPULSION_OVER)) {
      p->pflags |= PROJECTILE_F_PROPULSION_OVER;
      for (object_handle* e : {&p->effect_light, &p->effect_start}) {
        if (*e != OBJECT_HANDLE_NONE && object_from_handle(*e)) s.effect_stop(*e);
        *e = OBJECT_HANDLE_NONE;
      }
    }
    if (t >= w->time_until_drop) {
      // Past the drop time a machine without authority stops here: it neither pulls nor detonates
      // any more.
      if (!projectile_authority()) return;
      projectile_stop_effects(p, true, true);
      const vector3 anchor = p->start_position;
      projectile_detonate(p, &anchor, nullptr, nullptr);
      return;
    }
    singularity_bomb_pull(p, 0.0f, 1.0f, 0.0f, 2.0f);
    return;
  }
  if (t > w->time_until_propelled && !(p->pflags & PROJECTILE_F_PROPELLED)) {
    p->pflags |= PROJECTILE_F_PROPELLED;
    projectile_unstick(p);
    // From here on the start position is the anchor: the sphere query, the pull point, the
    // knock-down range and the final explosion all use it. It is taken only after the projectile
    // has been unstuck.
    p->start_position = p->position;
    if (w->attached_effects[3] >= 0)
      p->effect_extra = s.effect_create(OBJECT_HANDLE_NONE, w->attached_effects[3], -1, false);
    if (w->secondary_camera_shake) {
      object* local = object_from_handle(s.local_player());
      const vector3 at = p->start_position + vector3{0.0f, 1.0f, 0.0f};
      // The shake fades linearly with the distance: 11 m away it has the strength 1 - 11 / 55 =
      // 0.8, and from 55 m on, or without a local player, it is 0.
      const float strength =
          local ? std::clamp(1.0f - vector3_distance(local->position, at) / SHAKE_RANGE, 0.0f, 1.0f) : 0.0f;
      camera_shake_start(w->secondary_camera_shake, strength);
    }
    return;
  }
  if (t >= w->time_until_propelled)
    singularity_bomb_pull(p, random_float_range(0.0f, 2.0f), random_float_range(1.0f, 2.5f),
                          random_float_range(0.0f, 2.0f), 1.0f);
}

float singularity_mass_factor(float mass, float full, float initial) {
  // Without a falloff range (missing tweak values give 0 and 0) nothing is pulled.
  if (!(full > initial)) return 0.0f;
  // With an initial falloff of 100 and a full one of 500, a mass of 200 gives (500 - 200) / 400 =
  // 0.75.
  return std::clamp((full - mass) / (full - initial), 0.0f, 1.0f);
}

// The query is centred on the anchor, not on the offset point: the offset changes where things are
// drawn to, not which things are found.
void singularity_bomb_pull(projectile* p, float ox, float oy, float oz, float k) {
  const vector3 q = p->start_position + vector3{ox, oy, oz};
  object_handle found[OBJECT_QUERY_SPHERE_SHAPE_CAPACITY];
  const int n = object_query_sphere_shape(p->start_position, SINGULARITY_RADIUS, found);
  const bool party = multiplayer_services_get().party_mode();
  const float full = party ? g_weapon_tweaks.sb_full_falloff_wc : g_weapon_tweaks.sb_full_falloff;
  const float initial = party ? g_weapon_tweaks.sb_initial_falloff_wc : g_weapon_tweaks.sb_initial_falloff;
  for (int i = 0; i < n; ++i) {
    object* x = object_from_handle(found[i]);
    if (x) singularity_bomb_pull_one(p, x, q, k, full, initial);
  }
}

// Leaves out the bomb itself, other singularity bombs, protected humans and, in a match, items and
// friends of the owner. Humans then go to pull_human, whatever else remains to pull_object, where
// mass counts.
void singularity_bomb_pull_one(projectile* p, object* x, const vector3& q, float k, float full, float initial) {
  if (x == p || x->is_being_destroyed()) return;
  projectile* other = projectile_from_object(x);
  if (other && is_class(other, WEAPON_CLASS_SINGULARITY_BOMB)) return;
  if (multiplayer() && x->type == OBJECT_TYPE_ITEM) return;
  if (is_human(x)) {
    human* h = human_of(x);
    object* owner = object_from_handle(p->owner);
    if (!h || (h->human_flags[0] & HUMAN_F0_PROTECTED)) return;
    if (multiplayer() && owner && objects_are_friendly(x, owner)) return;
    pull_human(p, h, q, k);
    return;
  }
  // A vehicle that explosions do not push is not pulled either.
  if (x->type == OBJECT_TYPE_VEHICLE_ID && character_vehicle_services_get().vehicle_no_push(x)) return;
  pull_object(p, x, q, k, full, initial);
}

charge_services& charge_services_get() { return g_services; }
void charge_services_reset() { g_services = DEFAULT_SERVICES; }
