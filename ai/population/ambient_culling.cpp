/*
 * Keeps the number of characters and cars around the player down. At random intervals an update
 * marks stale population characters and removes empty or spare cars; on each call it also checks
 * the car and character limits. Marking and removing are separate steps: ambient_cull_stale_npcs
 * sets a request flag, and ambient_despawn_pass tests the character again before acting on it.
 * What is out of view is generally destroyed at once, while what is in view fades. The timer and
 * the counters in g_state are the only state kept here; the rest is read from the world on each
 * pass.
 */
#include "ai/population/ambient_culling.h"

#include "ai/ai_despawn.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/spawn_helpers.h"
#include "ai/vehicle_use_rules.h"
#include "base/timestamp.h"
#include "characters/human_ai_marks.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "services/script_services.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_population_hooks.h"
#include "vehicles/vehicle_state.h"
#include "world/world.h"

namespace {

// The timer spaces the periodic passes; the counters only record what was done and steer nothing
// here.
struct culling_state {
  timestamp timer;
  ambient_culling_stats stats;
};
culling_state g_state;

world& w() { return world_main(); }
int npc_count() { return w().subtype_lists[OBJECT_SUBTYPE_NPC].count; }
int automobile_count() { return ambient_automobile_count(); }
const vector3& player_position() { return ambient_viewer_get().player_position; }
float to_player_sq(const vector3& p) { return vector3_distance_squared(p, player_position()); }
// Compares squares to spare the root: for 75 m the limit is 5625. Exactly at the limit is not
// beyond it.
bool beyond(const vector3& p, float metres) { return to_player_sq(p) > metres * metres; }

// Without a local player this is OBJECT_HANDLE_NONE, so test for that before comparing it with a
// handle that may itself be empty.
object_handle player_handle() {
  const player* p = local_player_get();
  return p ? p->handle : OBJECT_HANDLE_NONE;
}
object_handle player_car() { return ambient_player_car(); }
object_handle player_last_car() { return ambient_player_last_car(); }

bool removal_started(const npc* n) { return (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) != 0; }
bool despawn_requested(const npc* n) { return (n->npc_flags[2] & NPC_F2_DESPAWN_REQUESTED) != 0; }
// Null gives false, which lets callers pass the car of a character on foot without a test.
bool car_removing(const vehicle* v) { return v && (v->veh_flags & (VEH_F_REMOVING | VEH_F_BEING_DESTROYED)); }
bool kept(const object* o) { return !(o->flags_d & OBJECT_D_DESPAWNABLE); }
// Outside a running mission nobody counts as a mission character, so the wider mission ranges do
// not apply then.
bool mission_character(const npc* n) {
  return script_services_get().mission_running() && script_services_get().mission_character(n);
}

// The character has been out of view for at least `ms` (its visibility is tested now).
bool hidden_for(npc* n, int32_t ms) {
  if (!n->is_off_screen()) return false;
  return timestamp_valid(n->offscreen_since) && timestamp_time_since(n->offscreen_since) >= ms;
}
bool hidden_now(npc* n) { return n->is_off_screen(); }

// The car the local player sits in, or one holding him, is never taken.
bool player_car_or_holds_player(const vehicle* v) {
  return v && (v->handle == player_car() || vehicle_contains_local_player(v));
}

// The early return on a character already being destroyed also keeps it from being counted twice.
void destroy_npc(npc* n) {
  if (!n || n->is_being_destroyed()) return;
  object_destroy(n, &w(), false);
  ++g_state.stats.destroyed;
}
void fade_npc(npc* n) {
  if (!n || removal_started(n)) return;
  npc_start_removal(n, AMBIENT_CULL_NPC_FADE_MS);
  ++g_state.stats.faded;
}
// Destroys the car with whoever still sits in it.
void destroy_car(vehicle* v) {
  if (!v || v->is_being_destroyed() || player_car_or_holds_player(v)) return;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (npc* rider = npc_from_handle(o.human)) destroy_npc(rider);
  object_destroy(v, &w(), false);
  ++g_state.stats.cars_destroyed;
}
// A car already leaving is refused, so its fade is not started again.
void fade_car(vehicle* v, int32_t ms) {
  if (!v || car_removing(v) || player_car_or_holds_player(v)) return;
  vehicle_begin_removal(v, ms, false);
  ++g_state.stats.cars_faded;
}
// A car gone: off screen at once, otherwise by its fade.
void remove_car(vehicle* v, int32_t fade_ms) {
  if (object_is_off_screen(v))
    destroy_car(v);
  else
    fade_car(v, fade_ms);
}

// Visits the characters that still exist and are not being destroyed. A visitor cannot end the
// walk early; it can only return at once on the remaining calls.
template <typename F>
void for_each_npc(F&& visit) {
  world& wm = w();
  const world_object_list& list = wm.subtype_lists[OBJECT_SUBTYPE_NPC];
  for (int i = 0; wm.objects && i < list.count; ++i) {
    object* o = wm.objects[list.items[i]];
    npc* n = o ? npc_from_handle(o->handle) : nullptr;
    if (n && !n->is_being_destroyed()) visit(n);
  }
}
template <typename F>
void for_each_automobile(F&& visit) {
  world& wm = w();
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; wm.objects && i < list.count; ++i) {
    vehicle* v = vehicle_from_object(wm.objects[list.items[i]]);
    if (v && v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE && !v->is_being_destroyed()) visit(v);
  }
}

// Distance comes first, and a mission character has to pass both ranges. After that, either a long
// enough time out of view or the population's own despawn rule for the place is sufficient.
bool vanish_test(npc* n, const vector3& at, float mission_range, float near, bool in_car) {
  if (mission_character(n) && !beyond(at, mission_range)) return false;
  if (!beyond(at, near)) return false;
  // The added 1 makes the wait strictly longer than AMBIENT_CULL_HIDDEN_MS, while
  // ambient_cull_stale_npcs already accepts exactly that time.
  if (hidden_for(n, AMBIENT_CULL_HIDDEN_MS + 1)) return true;
  return in_car ? ambient_veh_despawn_ok(at) : ambient_ped_despawn_ok(at);
}

void despawn_one(npc* n) {
  vehicle* car = vehicle_from_handle(n->vehicle_handle);
  if (car) {
    if (!ambient_car_may_vanish(car, n->ai_info)) return;
    const bool driver = car->driver_handle == n->handle;
    if (object_is_off_screen(car)) {
      // A driver or a sole occupant takes the car along, so no empty car is left behind. With
      // three aboard, a passenger goes alone and the car stays.
      if (driver || car->interaction.occupant_count <= 1)
        destroy_car(car);
      else
        destroy_npc(n);
      return;
    }
    // In view the car fades only with its driver; a passenger fades by himself and the car stays.
    if (driver) fade_car(car, AMBIENT_CULL_DRIVER_CAR_FADE_MS);
    fade_npc(n);
    return;
  }
  if (!ambient_npc_may_vanish(n->ai_info)) return;
  if (hidden_now(n))
    destroy_npc(n);
  else
    fade_npc(n);
}

// Removes one character for the last resort of the caps, only out of view (with its car when it
// drives); true when it went.
bool cap_remove(npc* n) {
  vehicle* car = vehicle_from_handle(n->vehicle_handle);
  if (!(car ? object_is_off_screen(car) : hidden_now(n))) return false;
  if (car && car->driver_handle == n->handle)
    destroy_car(car);
  else
    destroy_npc(n);
  return true;
}

// The dead bodies: off screen at once (anywhere when `anywhere`, else beyond 75 m), on screen by a
// fade beyond `fade_beyond`. The number removed.
int remove_bodies(bool anywhere, float fade_beyond) {
  // Fades just begun are counted too, so a result above 0 does not mean that the bodies are gone
  // already.
  int removed = 0;
  for_each_npc([&](npc* n) {
    if (!n->is_dead() || removal_started(n) || ambient_cull_spared(n)) return;
    if (!anywhere && !beyond(n->position, AMBIENT_CULL_BODY_NEAR)) return;
    if (hidden_now(n)) {
      destroy_npc(n);
      ++removed;
    } else if (beyond(n->position, fade_beyond)) {
      fade_npc(n);
      ++removed;
    }
  });
  return removed;
}

// The passengers of ambient cars holding more than one occupant (only of cars out of view when
// `hidden_cars_only`). The number removed.
int thin_passengers(bool hidden_cars_only, int* remaining) {
  int removed = 0;
  for_each_automobile([&](vehicle* v) {
    if (!ambient_car_is_member(v) || v->interaction.occupant_count <= 1) return;
    if (v->handle == player_car() || v->handle == player_last_car() || player_car_or_holds_player(v)) return;
    const bool off = object_is_off_screen(v);
    if (hidden_cars_only && !off) return;
    for (const vehicle_occupant& o : v->interaction.occupants) {
      npc* rider = npc_from_handle(o.human);
      if (!rider || rider->handle == v->driver_handle || !ambient_npc_is_member(rider)) continue;
      if (removal_started(rider) || ambient_cull_spared(rider)) continue;
      if (off)
        destroy_npc(rider);
      else
        fade_npc(rider);
      ++removed;
      if (remaining) --*remaining;
    }
  });
  return removed;
}

// Last resort: characters that no mission owns, not in the player's cars, in no squad.
void remove_ordinary(int* remaining) {
  const object_handle current = player_car();
  const object_handle last = player_last_car();
  for_each_npc([&](npc* n) {
    // Tested on each visit because the walk cannot be broken off; once the target is reached, the
    // remaining visits do nothing.
    if (*remaining <= AMBIENT_CULL_NPCS_LEFT) return;
    if (mission_character(n) || n->vehicle_handle == current || n->vehicle_handle == last) return;
    if (removal_started(n) || ambient_cull_spared(n)) return;
    if (n->ai_info && n->ai_info->squad != OBJECT_HANDLE_NONE) return;
    if (cap_remove(n)) --*remaining;
  });
}

// missing: the automobiles' holder handles and flag 0x80; a car counts as held when it was not made
// despawnable (placed by the level or a script), a squad adopted it or a vehicle spawn node made
// it; flag 0x80 counts as clear.
bool held(const vehicle* v) {
  if (kept(v)) return true;
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  return s && (s->adopted_squad != OBJECT_HANDLE_NONE || s->spawn_node != OBJECT_HANDLE_NONE);
}

// The character's age in milliseconds (since it was made).
int32_t age_ms(const npc* n) { return human_time_since_spawn(n); }

}  // namespace

// Null counts as spared, so a caller that lost its character removes nothing. The answer covers
// the player, characters not made despawnable, and the player's companions.
bool ambient_cull_spared(const npc* n) {
  if (!n) return true;
  if (n->handle == player_handle() || kept(n)) return true;
  // A civilian fighting beside the player stays until he lets it go.
  if (n->ai_marks.flags & HUMAN_AI_JOINED_PLAYER) return true;
  // The test against OBJECT_HANDLE_NONE keeps a character on foot from matching a player who has
  // no car.
  if (n->vehicle_handle != OBJECT_HANDLE_NONE && n->vehicle_handle == player_car()) return true;
  const npc_services& services = npc_services_get();
  return services.npc_in_player_squad && services.npc_in_player_squad(n);
}

// Someone in a vehicle is judged by the vehicle's position and the car ranges instead of his own.
// Missing info or owner means no.
bool ambient_npc_may_vanish(npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return false;
  if (vehicle* car = vehicle_from_handle(n->vehicle_handle)) return ambient_car_may_vanish(car, info);
  return vanish_test(n, n->position, AMBIENT_CULL_MISSION_FOOT, AMBIENT_CULL_NEAR_FOOT, false);
}

bool ambient_car_may_vanish(object* car, npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n || !car) return false;
  return vanish_test(n, car->position, AMBIENT_CULL_MISSION_CAR, AMBIENT_CULL_NEAR_CAR, true);
}

void ambient_despawn_pass() {
  for_each_npc([](npc* n) {
    if (!despawn_requested(n) || removal_started(n) || ambient_cull_spared(n)) return;
    // Riders of a car already on its way out are left alone here.
    if (car_removing(vehicle_from_handle(n->vehicle_handle))) return;
    despawn_one(n);
  });
}

void ambient_cull_stale_npcs() {
  for_each_npc([](npc* n) {
    if (!ambient_npc_is_member(n) || removal_started(n)) return;
    vehicle* car = vehicle_from_handle(n->vehicle_handle);
    if (car_removing(car)) return;
    if (n->is_dead()) {
      // A dead character stops being a population member; its body is left to remove_bodies, which
      // does not ask for membership.
      ambient_npc_unmark(n);
      return;
    }
    if (kept(n) || despawn_requested(n)) return;
    const vector3& at = car ? car->position : n->position;
    if (!beyond(at, car ? AMBIENT_CULL_NEAR_CAR : AMBIENT_CULL_NEAR_FOOT)) return;
    const int32_t age = age_ms(n);
    if (age < AMBIENT_CULL_STALE_MS || !hidden_for(n, AMBIENT_CULL_HIDDEN_MS)) return;
    // Between AMBIENT_CULL_STALE_MS and AMBIENT_CULL_OLD_MS of age the despawn rule for the place
    // must agree as well; from the older age on, distance and time out of view are enough.
    if (age < AMBIENT_CULL_OLD_MS && !(car ? ambient_veh_despawn_ok(at) : ambient_ped_despawn_ok(at))) return;
    // Nothing is removed yet. Whether the character is spared is not asked here but in
    // ambient_despawn_pass, so that test must stay there.
    n->npc_flags[2] |= NPC_F2_DESPAWN_REQUESTED;
    ++g_state.stats.requested;
  });
}

void ambient_cull_empty_cars() {
  const object_handle last = player_last_car();
  // Applies only during a mission that asks for it; the hook may be unset and is tested before the
  // call.
  const bool keep_driven = script_services_get().mission_running() &&
                           script_services_get().avoid_despawning_requested &&
                           script_services_get().avoid_despawning_requested();
  const object_handle me = player_handle();
  for_each_automobile([&](vehicle* v) {
    if (!ambient_car_is_member(v) || car_removing(v) || v->handle == last || v->is_dead()) return;
    if (keep_driven && me != OBJECT_HANDLE_NONE && v->driver_handle == me) return;
    if (v->interaction.occupant_count > 0 || !beyond(v->position, AMBIENT_CULL_EMPTY_CAR)) return;
    remove_car(v, AMBIENT_CULL_CAR_FADE_MS);
  });
}

// Unlike ambient_cull_empty_cars, this takes automobiles that are not population members too, as
// long as nothing holds them. The count is read once, so the pass does not stop when the limit is
// reached again.
void ambient_cull_spare_automobiles() {
  if (automobile_count() <= AMBIENT_CULL_CARS_SOFT) return;
  const object_handle last = player_last_car();
  for_each_automobile([&](vehicle* v) {
    if (held(v) || car_removing(v) || v->handle == last || v->interaction.occupant_count > 0) return;
    if (!beyond(v->position, AMBIENT_CULL_SPARE_NEAR)) return;
    if (beyond(v->position, AMBIENT_CULL_EMPTY_CAR))
      remove_car(v, AMBIENT_CULL_CAR_FADE_MS);
    else if (object_is_off_screen(v))
      destroy_car(v);
  });
}

// Destroys at most one car a call, so an excess of three takes at least three calls. Only cars out
// of view qualify, and with no candidate destroy_car receives null and does nothing.
void ambient_cull_automobile_cap() {
  if (automobile_count() <= AMBIENT_CULL_CARS_HARD) return;
  vehicle* leaving = nullptr;
  vehicle* farthest = nullptr;
  // Starting below zero lets a car at distance 0 still become the candidate.
  float farthest_d = -1.0f;
  const object_handle last = player_last_car();
  for_each_automobile([&](vehicle* v) {
    if (player_car_or_holds_player(v) || !object_is_off_screen(v)) return;
    if (v->veh_flags & VEH_F_REMOVING) {
      // A car already fading is preferred to the farthest one, since finishing it costs no further
      // car.
      if (!leaving) leaving = v;
      return;
    }
    if (held(v) || v->handle == last || v->interaction.occupant_count > 0) return;
    const float d = to_player_sq(v->position);
    if (d > farthest_d) {
      farthest = v;
      farthest_d = d;
    }
  });
  destroy_car(leaving ? leaving : farthest);
}

// Steps run from the least to the most noticeable loss: requested characters, bodies, passengers,
// then ordinary characters. Above the soft limit only the first three are used, and passengers
// only if no body could go.
void ambient_cull_npc_caps() {
  const int count = npc_count();
  if (count > AMBIENT_CULL_NPCS_HARD) {
    ambient_despawn_pass();
    remove_bodies(true, AMBIENT_CULL_BODY_NEAR);
    // Counted afresh after the first two steps and without characters already leaving, so those
    // are not made up for by taking others.
    int remaining = 0;
    for_each_npc([&](npc* n) {
      if (!removal_started(n)) ++remaining;
    });
    if (remaining > AMBIENT_CULL_NPCS_LEFT) thin_passengers(false, &remaining);
    if (remaining > AMBIENT_CULL_NPCS_LEFT) remove_ordinary(&remaining);
    return;
  }
  if (count > AMBIENT_CULL_NPCS_SOFT) {
    ambient_despawn_pass();
    if (remove_bodies(false, AMBIENT_CULL_BODY_FADE) == 0) thin_passengers(true, nullptr);
  }
}

void ambient_culling_update() {
  // A timer that is not valid counts as due, so no separate start is needed.
  if (!timestamp_valid(g_state.timer) || timestamp_elapsed(g_state.timer)) {
    timestamp_set(g_state.timer, ambient_random_range(AMBIENT_CULL_MIN_MS, AMBIENT_CULL_MAX_MS));
    // Marking comes before the limits below, so a request made now can be carried out in the same
    // update when there are too many characters.
    ambient_cull_stale_npcs();
    ambient_cull_empty_cars();
    ambient_cull_spare_automobiles();
  }
  ambient_cull_automobile_cap();
  ambient_cull_npc_caps();
}

// Clears the counters together with the timer.
void ambient_culling_reset() { g_state = culling_state{}; }

const ambient_culling_stats& ambient_culling_stats_get() { return g_state.stats; }
