/*
 * Turns events in the world into reactions of the non-player characters. A raiser copies a
 * stimulus into a fixed pool and pushes it on a lock-free queue; the pass later broadcasts each
 * one to the characters. Whoever is in range and passes the stimulus's can_hear gets its react,
 * which calls into the AI services. Pool and queue exist twice: raisers fill the current
 * generation while the pass empties the other, so the pass must swap them and wait for late
 * raisers before it reads. Stimuli refer to objects by handle, because an object may be gone by
 * the time of the pass.
 */
#include "characters/stimuli.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/hook_table.h"
#include "characters/ai_services.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// ---- hooks ----

bool uses_no_vehicle(human*, object*) { return false; }
float no_weapon_radius(const weapon_info*) { return 0.0f; }
float no_object_radius(object*) { return 0.0f; }
float no_stress(object*) { return 0.0f; }

// The game installs the characters' and the weapons' facts. A building has no stress value query
// of its own, so building_stress_value reports none.
constexpr stimulus_hooks DEFAULT_HOOKS{.human_uses_vehicle = uses_no_vehicle,
                                       .weapon_sound_radius = no_weapon_radius,
                                       .projectile_flinch_radius = no_object_radius,
                                       .building_stress_value = no_stress};
// Until the game replaces these entries, firearm and bomb stimuli get a default radius of 0, and a
// building's stress reads as 0.
stimulus_hooks g_hooks = DEFAULT_HOOKS;

// ---- the two pools and queues ----

constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t OBJECT_TYPE_PROJECTILE = 1;
constexpr uint8_t OBJECT_SUBTYPE_PROJECTILE = 8;
constexpr uint8_t OBJECT_SUBTYPE_BUILDING = 1;
constexpr float COLLAPSE_RADIUS_MIN = 25.0f;
constexpr float COLLAPSE_RADIUS_MAX = 75.0f;
constexpr float COLLAPSE_RADIUS_OTHER = 30.0f;
constexpr float BUILDING_REACH = 1.25f;
constexpr int GENERATIONS = 2;

// One half of the double buffer. Offsets into storage are counted in charged bytes and multiplied
// by the native scale, so used is compared with the unscaled pool size. writers counts the raisers
// that may still allocate or push here.
struct generation {
  alignas(16) uint8_t storage[NPC_SOUND_INFO_POOL_BYTES * NPC_SOUND_INFO_NATIVE_SCALE];
  std::atomic<size_t> used{0};
  std::atomic<int> writers{0};
  slist_lock_free_stack queue;
};

struct stimulus_queue {
  generation generations[GENERATIONS];
  std::atomic<int> current{0};
};

// Created on first use and not deleted, so raisers can still reach it while static objects are
// being destroyed.
stimulus_queue& queue() {
  static stimulus_queue* q = new stimulus_queue();
  return *q;
}

// Relies on the entry lying at the very start of its link, so that both have the same address. The
// owner pointer then leads to the stimulus.
npc_sound_info* owner_of(slist_entry* entry) { return reinterpret_cast<npc_sound_link*>(entry)->owner; }

// ---- helpers of the classes ----

human* human_of_handle(object_handle handle) { return human_from_handle(handle); }

bool is_player(const object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER;
}

// Null when the source is gone or is something other than a projectile, so callers need no type
// check of their own.
object* projectile_of(const npc_sound_info* s) {
  object* obj = object_from_handle(s->source);
  return obj && obj->type == OBJECT_TYPE_PROJECTILE && obj->subtype == OBJECT_SUBTYPE_PROJECTILE ? obj : nullptr;
}

// Shared by pain and near silent deaths. Without a human attacker there is nobody to react to, and
// nothing happens.
void react_as_pain(npc* listener, object_handle victim, object_handle attacker, const weapon_info* info) {
  human* by = human_of_handle(attacker);
  if (!by) return;
  character_ai_services_get().hear_pain(listener, human_of_handle(victim), by, info);
}

// Carries the broadcast's values through the untyped user pointer; the radius is squared once here
// and not for each listener.
struct broadcast_context {
  npc_sound_info* stimulus;
  vector3 position;
  float radius_sq;
};

// Filters one character: the dead, the inactive and those with thought disabled drop out first,
// then can_hear decides, then the distance. It is measured to the eye, and a listener exactly on
// the radius still hears.
void offer(npc* n, void* user) {
  auto* c = static_cast<broadcast_context*>(user);
  if (!n || n->is_dead() || (n->human_flags[0] & HUMAN_F0_NEVER_ACTIVE) || (n->npc_flags[0] & NPC_F0_THOUGHT_DISABLED))
    return;
  if (!c->stimulus->can_hear(n)) return;
  if (vector3_distance_squared(c->position, human_eye(n)) <= c->radius_sq) c->stimulus->react(n);
}

}  // namespace

HOOK_TABLE_DEFINE(stimulus_hooks, g_hooks, DEFAULT_HOOKS);

stimulus_hooks& stimulus_hooks_get() { return g_hooks; }
void stimulus_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// The bytes a stimulus is charged against the pool, by kind. An unknown kind gives 0, which
// allocate refuses.
size_t npc_sound_info_block_size(int32_t kind) {
  switch (kind) {
    case NPC_SOUND_FOOTSTEPS:
    case NPC_SOUND_BUILDING_COLLAPSE: return 32;
    case NPC_SOUND_PAIN:
    case NPC_SOUND_DEATH:
    case NPC_SOUND_SILENT_DEATH:
    case NPC_SOUND_FIREARM:
    case NPC_SOUND_STRESS:
    case NPC_SOUND_BOMB_SET:
    case NPC_SOUND_CHARGE_PLACED:
    case NPC_SOUND_ALERT_DISTURBANCE:
    case NPC_SOUND_ALERT_UNFRIENDLY:
    case NPC_SOUND_ALERT_ENEMY:
    case NPC_SOUND_ALERT_CORPSE:
    case NPC_SOUND_ALERT_THREATEN: return 40;
    case NPC_SOUND_BULLET_STRIKE:
    case NPC_SOUND_BUILDING_DAMAGE: return 56;
    case NPC_SOUND_VEHICLE_DAMAGE:
    case NPC_SOUND_UNIMPORTANT_VEHICLE_DAMAGE: return 64;
    default: return 0;
  }
}

// ---- the base ----

void npc_sound_info::broadcast(int sound) {
  // A stimulus whose source no longer exists is dropped without a reaction.
  if (!object_from_handle(source)) return;
  float radius = 0.0f;
  if (sound != NPC_SOUND_NO_SOUND) radius = audio_services_get().sound_audible_distance(sound);
  // Written as a negation so that a radius that is not a number falls back too, along with zero
  // and negative ones. The pass gives no sound, so queued stimuli end up with default_radius.
  if (!(radius > 0.0f)) radius = default_radius();
  broadcast_context c{this, {}, radius * radius};
  get_position(&c.position);
  npcs_for_each(offer, &c);
}

// A character does not hear what it caused itself as the source.
bool npc_sound_info::can_hear(npc* listener) { return listener && listener->handle != source; }

float npc_sound_info::default_radius() { return NPC_SOUND_DEFAULT_RADIUS; }

// Gives the origin when the source is gone; broadcast has checked the source before it asks.
vector3 npc_sound_info::get_position(vector3* out) {
  object* obj = object_from_handle(source);
  *out = obj ? obj->position : vector3{};
  return *out;
}

// Buildings are movers with a subtype of their own, so both fields must match; otherwise the
// result is null.
object* npc_sound_info_building_of(const npc_sound_info* stimulus) {
  if (!stimulus) return nullptr;
  object* obj = object_from_handle(stimulus->source);
  return obj && obj->type == OBJECT_TYPE_MOVER && obj->subtype == OBJECT_SUBTYPE_BUILDING ? obj : nullptr;
}

// ---- pain, death, silent death ----

npc_sound_info_pain::npc_sound_info_pain(human* victim, object* attacker_object, const weapon_info* weapon)
    : npc_sound_info_pain() {
  source = victim ? victim->handle : OBJECT_HANDLE_NONE;
  // owner_of follows this pointer back from a queue entry, so it has to name the object that holds
  // the link.
  link.owner = this;
  attacker = attacker_object ? attacker_object->handle : OBJECT_HANDLE_NONE;
  info = weapon;
}

void npc_sound_info_pain::react(npc* listener) { react_as_pain(listener, source, attacker, info); }

npc_sound_info_death::npc_sound_info_death(human* victim, object* attacker_object, const weapon_info* weapon)
    : npc_sound_info_death() {
  source = victim ? victim->handle : OBJECT_HANDLE_NONE;
  link.owner = this;
  attacker = attacker_object ? attacker_object->handle : OBJECT_HANDLE_NONE;
  info = weapon;
}

npc_sound_info_silent_death::npc_sound_info_silent_death(human* victim, object* attacker_object,
                                                         const weapon_info* weapon)
    : npc_sound_info_silent_death() {
  source = victim ? victim->handle : OBJECT_HANDLE_NONE;
  link.owner = this;
  attacker = attacker_object ? attacker_object->handle : OBJECT_HANDLE_NONE;
  info = weapon;
}

// Within the near distance a silent death is taken like a cry of pain, with victim and weapon.
// Further away the listener only learns of a disturbance at the victim's position. The distance
// here runs from the listener's position, not from its eye as in the broadcast.
void npc_sound_info_silent_death::react(npc* listener) {
  human* by = human_of_handle(attacker);
  if (!by) return;
  vector3 victim_position;
  npc_sound_info::get_position(&victim_position);
  if (vector3_distance_squared(listener->position, victim_position) <= NPC_SOUND_SILENT_DEATH_NEAR_SQ)
    react_as_pain(listener, source, attacker, info);
  else
    character_ai_services_get().hear_disturbance(listener, victim_position, by);
}

// ---- footsteps ----

bool npc_sound_info_footsteps::can_hear(npc* listener) {
  object* walker = object_from_handle(source);
  if (!is_player(walker)) return false;
  return objects_are_unfriendly(walker, listener);
}

float npc_sound_info_footsteps::default_radius() { return g_character_tweaks.running_player_footstep_sound_dist; }

// The listener's attitude picks the reaction: 0 merely notices the walker, 1 hears footsteps, and
// other values ignore them.
void npc_sound_info_footsteps::react(npc* listener) {
  human* walker = human_of_handle(source);
  switch (character_ai_services_get().attitude_to(listener, walker)) {
    case 0: character_ai_services_get().notice_object(listener, walker, 1.0f, 1); break;
    case 1: character_ai_services_get().hear_footsteps(listener, walker); break;
    default: break;
  }
}

// ---- firearm and bullet strike ----

float npc_sound_info_firearm::default_radius() { return info ? g_hooks.weapon_sound_radius(info) : 0.0f; }

void npc_sound_info_firearm::react(npc* listener) {
  character_ai_services_get().hear_gunfire(listener, human_of_handle(source), info);
}

void npc_sound_info_bullet_strike::react(npc* listener) {
  character_ai_services_get().hear_bullet_impact(listener, human_of_handle(source), point);
}

// The place of the impact, not the source's position, is the centre of the broadcast.
vector3 npc_sound_info_bullet_strike::get_position(vector3* out) {
  *out = point;
  return point;
}

// ---- buildings ----

npc_sound_info_building_damage::npc_sound_info_building_damage(const vector3& where, object* building,
                                                               object* attacker_object, float damage)
    : npc_sound_info_building_damage() {
  source = building ? building->handle : OBJECT_HANDLE_NONE;
  link.owner = this;
  attacker = attacker_object ? attacker_object->handle : OBJECT_HANDLE_NONE;
  position = where;
  amount = damage;
}

// The attacker must be a human unfriendly to the listener. Members of team 1 then hear it without
// further conditions; others need a tie to the building, such as an allied owner, an activity or
// squad target, or being in reach of it.
bool npc_sound_info_building_damage::can_hear(npc* listener) {
  human* by = human_of_handle(attacker);
  if (!by || !objects_are_unfriendly(by, listener)) return false;
  if (listener->team == 1) return true;
  object* building = npc_sound_info_building_of(this);
  if (!building) return false;
  if (human_team_attitude_is_allied(listener, object_get_team(building))) return true;
  if (activity_services_get().is_activity_target(building)) return true;
  if (character_ai_services_get().squad_target_object(listener) == building) return true;
  return character_ai_services_get().target_mover_in_reach(listener, building, BUILDING_REACH);
}

void npc_sound_info_building_damage::react(npc* listener) {
  human* by = human_of_handle(attacker);
  if (by) character_ai_services_get().hear_building_damage(listener, by, position);
}

vector3 npc_sound_info_building_damage::get_position(vector3* out) {
  *out = position;
  return position;
}

// Larger buildings are heard further, by 1.5 times the root of the box volume. A box of 10 by 10
// by 10 gives about 47.4, one of 5 by 5 by 5 gives 16.8 and is raised to 25, and 20 by 20 by 10
// gives 94.9 and is cut to 75.
float npc_sound_info_building_collapse::default_radius() {
  object* building = npc_sound_info_building_of(this);
  if (!building) return COLLAPSE_RADIUS_OTHER;
  vector3 min, max;
  building->get_local_bbox(&min, &max);
  const float volume = std::fabs((max.x - min.x) * (max.y - min.y) * (max.z - min.z));
  return std::clamp(1.5f * std::sqrt(volume), COLLAPSE_RADIUS_MIN, COLLAPSE_RADIUS_MAX);
}

void npc_sound_info_building_collapse::react(npc* listener) {
  if (object* building = npc_sound_info_building_of(this))
    character_ai_services_get().hear_building_collapse(listener, building);
}

void npc_sound_info_stress::react(npc* listener) {
  object* building = npc_sound_info_building_of(this);
  // The stress is asked for at the time of the reaction, so a building whose value has dropped
  // below the minimum since the raise causes none.
  if (building && g_hooks.building_stress_value(building) >= NPC_SOUND_STRESS_MIN)
    character_ai_services_get().hear_building_stress(listener, building);
}

// ---- vehicles ----

npc_sound_info_vehicle_damage::npc_sound_info_vehicle_damage(const vector3& where, object* occupant_object,
                                                             object* vehicle, object* attacker_object, float damage,
                                                             bool kind_one)
    : npc_sound_info_vehicle_damage() {
  source = vehicle ? vehicle->handle : OBJECT_HANDLE_NONE;
  link.owner = this;
  attacker = attacker_object ? attacker_object->handle : OBJECT_HANDLE_NONE;
  occupant = occupant_object ? occupant_object->handle : OBJECT_HANDLE_NONE;
  position = where;
  amount = damage;
  kind_1 = kind_one;
}

// After the check for an unfriendly human attacker and a source that is still a vehicle, one tie
// is enough: the vehicle's team is allied, the occupant is allied, or the listener's own vehicle
// is this one.
bool npc_sound_info_vehicle_damage::can_hear(npc* listener) {
  human* by = human_of_handle(attacker);
  object* vehicle = object_from_handle(source);
  if (!by || !objects_are_unfriendly(by, listener) || !vehicle || vehicle->type != OBJECT_TYPE_VEHICLE) return false;
  if (human_team_attitude_is_allied(listener, character_vehicle_services_get().vehicle_team(vehicle))) return true;
  human* rider = human_of_handle(occupant);
  if (rider && objects_are_allied(rider, listener)) return true;
  return listener->vehicle_handle == source;
}

void npc_sound_info_vehicle_damage::react(npc* listener) {
  object* vehicle = object_from_handle(source);
  human* by = human_of_handle(attacker);
  if (vehicle && vehicle->type == OBJECT_TYPE_VEHICLE && by)
    character_ai_services_get().hear_vehicle_damage(listener, vehicle, by, position, kind_1);
}

vector3 npc_sound_info_vehicle_damage::get_position(vector3* out) {
  *out = position;
  return position;
}

// Wider than the inherited test: friends and strangers hear it too, and only the attacker is left
// out.
bool npc_sound_info_unimportant_vehicle_damage::can_hear(npc* listener) {
  return listener && listener->handle != attacker;
}

void npc_sound_info_unimportant_vehicle_damage::react(npc* listener) {
  object* vehicle = object_from_handle(source);
  human* by = human_of_handle(attacker);
  if (!vehicle || vehicle->type != OBJECT_TYPE_VEHICLE || !by) return;
  // A listener that uses the vehicle reacts as to ordinary vehicle damage; for others it is just a
  // disturbance at the place of the hit.
  if (g_hooks.human_uses_vehicle(listener, vehicle))
    npc_sound_info_vehicle_damage::react(listener);
  else
    character_ai_services_get().hear_disturbance(listener, position, by);
}

// ---- bombs and charges ----

bool npc_sound_info_bomb_set::can_hear(npc* listener) {
  human* by = human_of_handle(placer);
  return by && objects_are_allied(by, listener);
}

// The range is the projectile's flinch radius, so the warning reaches those who would have to get
// away from it.
float npc_sound_info_bomb_set::default_radius() {
  object* projectile = projectile_of(this);
  return projectile ? g_hooks.projectile_flinch_radius(projectile) : 0.0f;
}

void npc_sound_info_bomb_set::react(npc* listener) {
  object* projectile = projectile_of(this);
  character_ai_services_get().note_object(listener, projectile, NPC_SOUND_DANGER_NOTE_KIND,
                                          NPC_SOUND_DANGER_NOTE_SECONDS);
  character_ai_services_get().set_danger_object(listener, projectile);
  // Requested last, when the note and the danger object are already in place for the new plan.
  character_ai_services_get().request_replan(listener);
}

void npc_sound_info_charge_placed::react(npc* listener) {
  character_ai_services_get().hear_charge_placed(listener, projectile_of(this));
}

// ---- the queue ----

npc_sound_info_writer::npc_sound_info_writer() {
  stimulus_queue& q = queue();
  for (;;) {
    const int g = q.current.load();
    q.generations[g].writers.fetch_add(1);
    // A pass that swapped meanwhile may already be taking this generation: use the new one.
    if (q.current.load() == g) {
      generation_ = g;
      return;
    }
    q.generations[g].writers.fetch_sub(1);
  }
}

// Releases the generation to a waiting pass, so the copy must be complete and pushed before the
// writer goes out of scope.
npc_sound_info_writer::~npc_sound_info_writer() { queue().generations[generation_].writers.fetch_sub(1); }

// Reserves space with a single atomic add, so raisers on several threads get separate blocks
// without a lock. Null means an unknown kind, an object too large for its scaled charge, or a full
// pool.
void* npc_sound_info_writer::allocate(size_t charge, size_t native_size) {
  if (charge == 0 || native_size > charge * NPC_SOUND_INFO_NATIVE_SCALE) return nullptr;
  generation& g = queue().generations[generation_];
  const size_t offset = g.used.fetch_add(charge);
  // The first comparison keeps the unsigned subtraction from wrapping. A failed request is not
  // taken back: with 32 bytes left, a request for 40 fails and pushes used past the end, so a
  // later one for 32 fails as well until used is reset.
  if (offset > NPC_SOUND_INFO_POOL_BYTES || NPC_SOUND_INFO_POOL_BYTES - offset < charge) return nullptr;
  return g.storage + offset * NPC_SOUND_INFO_NATIVE_SCALE;
}

// Makes the copy visible to the pass, so its fields have to be filled in before.
void npc_sound_info_writer::push(npc_sound_info* copy) {
  queue().generations[generation_].queue.push(&copy->link.entry);
}

npc_sound_info_pain* npc_sound_info_pain_queue(const npc_sound_info_pain& s) { return npc_sound_info_queue_copy(s); }
npc_sound_info_death* npc_sound_info_death_queue(const npc_sound_info_death& s) { return npc_sound_info_queue_copy(s); }
npc_sound_info_silent_death* npc_sound_info_silent_death_queue(const npc_sound_info_silent_death& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_footsteps* npc_sound_info_footsteps_queue(const npc_sound_info_footsteps& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_firearm* npc_sound_info_firearm_queue(const npc_sound_info_firearm& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_bullet_strike* npc_sound_info_bullet_strike_queue(const npc_sound_info_bullet_strike& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_building_damage* npc_sound_info_building_damage_queue(const npc_sound_info_building_damage& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_building_collapse* npc_sound_info_building_collapse_queue(const npc_sound_info_building_collapse& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_stress* npc_sound_info_stress_queue(const npc_sound_info_stress& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_vehicle_damage* npc_sound_info_vehicle_damage_queue(const npc_sound_info_vehicle_damage& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_unimportant_vehicle_damage* npc_sound_info_unimportant_vehicle_damage_queue(
    const npc_sound_info_unimportant_vehicle_damage& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_bomb_set* npc_sound_info_bomb_set_queue(const npc_sound_info_bomb_set& s) {
  return npc_sound_info_queue_copy(s);
}
npc_sound_info_charge_placed* npc_sound_info_charge_placed_queue(const npc_sound_info_charge_placed& s) {
  return npc_sound_info_queue_copy(s);
}

namespace {

// The cast to T is valid only if the record really is a T. The kind has selected the type, and the
// exact size is checked as a second condition before the cast.
template <class T>
bool queue_as(const npc_sound_info& s, size_t size) {
  return size == sizeof(T) && npc_sound_info_queue_copy(static_cast<const T&>(s)) != nullptr;
}

}  // namespace

// Queues a stimulus known only through its base class, with the size of the full object given by
// the caller. The alert kinds have no case here and give false, like unknown kinds.
bool npc_sound_info_queue_record(const npc_sound_info& s, size_t size) {
  switch (s.kind) {
    case NPC_SOUND_BUILDING_DAMAGE: return queue_as<npc_sound_info_building_damage>(s, size);
    case NPC_SOUND_BUILDING_COLLAPSE: return queue_as<npc_sound_info_building_collapse>(s, size);
    case NPC_SOUND_STRESS: return queue_as<npc_sound_info_stress>(s, size);
    case NPC_SOUND_FIREARM: return queue_as<npc_sound_info_firearm>(s, size);
    case NPC_SOUND_BULLET_STRIKE: return queue_as<npc_sound_info_bullet_strike>(s, size);
    case NPC_SOUND_PAIN: return queue_as<npc_sound_info_pain>(s, size);
    case NPC_SOUND_DEATH: return queue_as<npc_sound_info_death>(s, size);
    case NPC_SOUND_SILENT_DEATH: return queue_as<npc_sound_info_silent_death>(s, size);
    case NPC_SOUND_FOOTSTEPS: return queue_as<npc_sound_info_footsteps>(s, size);
    case NPC_SOUND_VEHICLE_DAMAGE: return queue_as<npc_sound_info_vehicle_damage>(s, size);
    case NPC_SOUND_UNIMPORTANT_VEHICLE_DAMAGE: return queue_as<npc_sound_info_unimportant_vehicle_damage>(s, size);
    case NPC_SOUND_BOMB_SET: return queue_as<npc_sound_info_bomb_set>(s, size);
    case NPC_SOUND_CHARGE_PLACED: return queue_as<npc_sound_info_charge_placed>(s, size);
    default: return false;
  }
}

// For callers that hold handles and not objects. False means that the stimulus was not queued and
// will cause no reactions.
bool npc_sound_info_building_damage_raise(object_handle building, object_handle attacker, const vector3& position,
                                          float amount) {
  npc_sound_info_building_damage s;
  s.source = building;
  s.attacker = attacker;
  s.position = position;
  s.amount = amount;
  return npc_sound_info_building_damage_queue(s) != nullptr;
}

bool npc_sound_info_building_collapse_raise(object_handle building) {
  npc_sound_info_building_collapse s;
  s.source = building;
  return npc_sound_info_building_collapse_queue(s) != nullptr;
}

bool npc_sound_info_stress_raise(object_handle building, float stress) {
  npc_sound_info_stress s;
  s.source = building;
  s.stress = stress;
  return npc_sound_info_stress_queue(s) != nullptr;
}

// Run it from one thread at a time, since the swap is a separate load and store. The caller must
// not hold a writer on the current generation, or the wait below would not end.
void npc_sound_info_pass() {
  stimulus_queue& q = queue();
  const int taken = q.current.load();
  // Flips between 0 and 1 before anything is read. What a reaction raises from here on lands in
  // the other generation and is heard in the next pass, so the chain being walked does not grow.
  q.current.store(1 - taken);
  generation& g = q.generations[taken];
  // A raiser that took this generation before the swap finishes its push first (a few
  // instructions); raisers after the swap use the other generation.
  while (g.writers.load() != 0) std::this_thread::yield();
  slist_entry* chain = g.queue.flush();
  while (chain) {
    // The successor is read first because the entry is unlinked before its broadcast.
    slist_entry* next = chain->next;
    chain->next = nullptr;
    if (npc_sound_info* s = owner_of(chain)) s->broadcast(NPC_SOUND_NO_SOUND);
    chain = next;
  }
  // Only now may the storage be reused, as the chain's stimuli lie in it until their broadcast is
  // done. Their destructors are not run.
  g.used.store(0);
}

// Takes one stimulus from the current generation without broadcasting it. Its pool space stays
// charged, and the pointer is good only until that generation is reset and filled again.
npc_sound_info* npc_sound_info_queue_take() {
  stimulus_queue& q = queue();
  slist_entry* e = q.generations[q.current.load()].queue.pop();
  if (!e) return nullptr;
  e->next = nullptr;
  return owner_of(e);
}

// Drops both generations unheard. Unlike the pass it does not wait for writers, so no thread may
// be raising a stimulus meanwhile.
void npc_sound_info_queue_clear() {
  stimulus_queue& q = queue();
  for (generation& g : q.generations) {
    g.queue.flush();
    g.used.store(0);
  }
}

// Covers the current generation only. Failed requests can carry the counter past the end, so it is
// capped at the pool size.
size_t npc_sound_info_pool_used() {
  stimulus_queue& q = queue();
  return std::min(q.generations[q.current.load()].used.load(), NPC_SOUND_INFO_POOL_BYTES);
}
