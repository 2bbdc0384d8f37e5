/*
 * Creates projectiles, keeps their records and answers questions about their flight.
 * projectile_create packs the launch into a property block, object_create takes a record from the
 * pool, and serialize_prop_block fills it, starting its timers, sound and contact data. Live
 * records are listed in a fixed array, and thrown charges also in a ring. detach_all ends a
 * projectile's effects and links, and give_back unlists the record before the pool gets it again.
 */
#include "weapons/projectile.h"

#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "weapons/item_table.h"
#include "weapons/level_object_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "world/object_classes.h"
#include "world/object_moved.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// Compared with a squared length, so changes in gravity of up to 0.001 are not sent to the body.
constexpr float GRAVITY_CHANGE_MIN_SQUARED = 1e-6f;
constexpr int32_t LOCK_ON_HELD_MS = 2000;
constexpr uint16_t PROJECTILE_LAYER = 16;

int one_rocket() { return 1; }

// The game installs the local player's upgrade over this default.
const projectile_services DEFAULT_SERVICES{one_rocket};
projectile_services g_services = DEFAULT_SERVICES;

object_class_pool<projectile, PROJECTILE_POOL_SIZE> g_pool("projectile pool");
// Null marks a free slot. Slots are never moved together, so a walk must cover the whole array and
// skip the gaps.
projectile* g_live[PROJECTILE_POOL_SIZE] = {};
// Head of a circular, doubly linked ring of thrown charges, null when there is none.
projectile* g_charges_head = nullptr;

// Searching for null finds the first free slot, which is how pool_alloc uses it.
int live_slot(const projectile* p) {
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
    if (g_live[i] == p) return i;
  return -1;
}

void give_back(object* obj) {
  // A record that leaves without its removal (a refused creation) must not stay listed.
  remote_charge_list_remove(static_cast<projectile*>(obj));
  const int slot = live_slot(static_cast<projectile*>(obj));
  if (slot >= 0) g_live[slot] = nullptr;
  g_pool.give_back(obj);
}

object* pool_alloc(const world_class_row* row) {
  projectile* p = g_pool.take();
  if (!p) {
    msg_set("projectile: all %d projectile records are in use", PROJECTILE_POOL_SIZE);
    return nullptr;
  }
  // Binds the release function, so that the record comes back through give_back and leaves both
  // lists.
  p->bind_class(row, give_back);
  const int slot = live_slot(nullptr);
  if (slot >= 0) g_live[slot] = p;
  return p;
}

int pool_used() { return static_cast<int>(g_pool.pool().used_count()); }

template <typename T>
bool read_value(const prop_key& key, const prop_block* block, T* out) {
  // The size comes from T, so a value must be read with the type it was written with.
  return prop_block_get_value(key.hash, block, out, sizeof(T));
}
template <typename T>
bool write_value(const prop_key& key, prop_block* block, const T& value) {
  return prop_block_set_value(block, key.hash, &value, sizeof(T));
}

// Either source is enough to count as a match.
bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }

// The physics layer's view of the projectile, kept in step with its record.
void sync_contact(projectile* p) {
  p->contact.owner = p->owner;
  p->contact.projectile_flags = p->winfo ? p->winfo->projectile_flags : 0;
  p->contact.ammo_type = p->winfo ? p->winfo->ammo_type : AMMO_NONE;
  p->contact.can_damage_structures = p->winfo && weapon_info_can_damage_structures(p->winfo);
}

// Rockets of the local player's volley and the homing upgrade's target.
void read_rocket_count(projectile* p) {
  p->extra_rockets = 0;
  if (!(p->pflags & PROJECTILE_F_ROCKET_FLIGHT) || multiplayer()) return;
  // This projectile is itself one of the volley, so a count of 3 leaves 2 extra rockets.
  p->extra_rockets = g_services.rocket_count() - 1;
  object* owner = object_from_handle(p->owner);
  // A charged volley's rockets: the count its launcher gathered.
  if (human* h = owner ? human_of(owner) : nullptr)
    if (const weapon* w = weapon_from_object(human_get_weapon(h))) p->extra_rockets = w->charge_count;
  if (owner && owner->type == OBJECT_TYPE_HUMAN && owner->subtype == OBJECT_SUBTYPE_PLAYER)
    p->homing_target = weapons_level_object_services_get().lock_on_target(LOCK_ON_HELD_MS);
}

}  // namespace

HOOK_TABLE_DEFINE(projectile_services, g_services, DEFAULT_SERVICES);

projectile::projectile() {
  spare[0] = -1;  // the last impact sound
}

const item_info* projectile::creation_row(const prop_block* block) {
  // Without a weapon row or a projectile model the item's own choice of row applies.
  if (!winfo || !winfo->projectile_model) return item::creation_row(block);
  return winfo->projectile_model;
}

bool projectile::serialize_prop_block(prop_block* block, bool read) {
  if (!read) return item::serialize_prop_block(block, false) && write_projectile_props(block);
  int32_t index = -1;
  // The weapon row is read before the item part, because creation_row takes the model from it. A
  // block without a valid row fails here, before anything else is read.
  winfo = read_value(pk_prj_w_info, block, &index) ? weapon_info_get(index) : nullptr;
  if (!winfo) {
    msg_set("projectile: the block names no weapon row (\"prj_w_info\" %d)", index);
    return false;
  }
  if (!item::serialize_prop_block(block, true)) return false;
  return read_projectile_props(block);
}

bool projectile::read_projectile_props(prop_block* block) {
  // Fields get their default before each read, so that a key the block lacks leaves a defined
  // value and nothing of the pooled record's previous use.
  pflags = 0;
  flight_sound = -1;
  owner = OBJECT_HANDLE_NONE;
  read_value(pk_prj_owner_h, block, &owner);
  physics_view.owner_handle = owner;
  read_value(pk_prj_pflags, block, &pflags);
  launch_velocity = target_position = vector3{};
  read_value(pk_prj_vel, block, &launch_velocity);
  read_value(pk_prj_target, block, &target_position);
  client_nonce = 0xffffffffu;
  read_value(pk_prj_client_nonce, block, &client_nonce);
  // Set whatever the block says: a projectile just read starts in flight.
  pflags |= PROJECTILE_F_IN_FLIGHT;
  first_impact = timestamp();
  homing_target = OBJECT_HANDLE_NONE;
  // The weapon row decides this bit, overriding the one stored in the block.
  if (winfo->projectile_flags & WEAPON_PROJECTILE_ROCKET_FLIGHT)
    pflags |= PROJECTILE_F_ROCKET_FLIGHT;
  else
    pflags &= static_cast<uint16_t>(~PROJECTILE_F_ROCKET_FLIGHT);
  // Has to follow the owner, the rocket flag and the cleared homing target: it reads the first two
  // and may set the third.
  read_rocket_count(this);
  start_position = position;
  may_split = 1;
  // Started at zero, so that projectile_age_ms counts from this moment; the timers below stay
  // unset.
  timestamp_set(age_timer, 0);
  detonate_timer = arm_timer = fade_out_timer = timestamp();
  net_time = 0.0f;
  net_index = -1;
  spent = 0;
  fade = 1.0f;
  wobble = vector3{};
  // Dropping the vertical part keeps the drift horizontal and often shorter than the full
  // strength: a unit vector (0.6, 0.8, 0) at strength 2 gives (1.2, 0, 0).
  if (winfo->inaccurate_flight > 0.0f) {
    vector3 r = vector3_random_unit();
    r.y = 0.0f;
    wobble = r * winfo->inaccurate_flight;
  }
  if (winfo->projectile_model && winfo->projectile_sound >= 0)
    flight_sound = audio_services_get().alr_play(winfo->projectile_sound, position, 1.0f);
  net_clock_mark = 0;
  constraint = OBJECT_HANDLE_NONE;
  net_word = 0;
  spare[0] = -1;
  repair_skip = repair_pulses = 0;
  if (winfo->weapon_class == WEAPON_CLASS_THROWN_CHARGE) remote_charge_list_add(this);
  // Comes last because it copies the owner and row settled above.
  sync_contact(this);
  return true;
}

bool projectile::write_projectile_props(prop_block* block) {
  // Stores the launch, not the progress of the flight: timers, age and wobble start afresh when
  // the block is read.
  const int32_t index = weapon_info_index(winfo);
  return write_value(pk_prj_owner_h, block, owner) && write_value(pk_prj_w_info, block, index) &&
         write_value(pk_prj_pflags, block, pflags) && write_value(pk_prj_vel, block, launch_velocity) &&
         write_value(pk_prj_target, block, target_position) && write_value(pk_prj_client_nonce, block, client_nonce);
}

void projectile::detach_all() {
  remote_charge_list_remove(this);
  // The constraint object exists for this projectile's attachment and goes with it. The handles
  // are cleared afterwards, so a repeated call finds nothing left to stop.
  if (object* held_by = object_from_handle(constraint)) object_destroy(held_by, &world_main(), false);
  constraint = OBJECT_HANDLE_NONE;
  if (flight_sound >= 0) audio_services_get().weapon_sound_stop(flight_sound, 0);
  flight_sound = -1;
  projectile_stop_effects(this, true, true);
  item::detach_all();
}

void remote_charge_list_add(projectile* p) {
  // A null ring_next means "not listed", so adding a charge twice changes nothing. A lone charge
  // points to itself for this reason.
  if (!p || p->ring_next) return;
  if (!g_charges_head) {
    g_charges_head = p->ring_next = p->ring_prev = p;
    return;
  }
  // The tail is the head's predecessor, so no walk is needed. Adding C to A, B links B to C and C
  // back to A, and the head stays A.
  projectile* tail = g_charges_head->ring_prev;
  p->ring_prev = tail;
  p->ring_next = g_charges_head;
  tail->ring_next = p;
  g_charges_head->ring_prev = p;
}

void remote_charge_list_remove(projectile* p) {
  // detach_all and give_back both call this for the same record; the second call ends here.
  if (!p || !p->ring_next) return;
  if (p->ring_next == p) {
    g_charges_head = nullptr;
  } else {
    p->ring_prev->ring_next = p->ring_next;
    p->ring_next->ring_prev = p->ring_prev;
    if (g_charges_head == p) g_charges_head = p->ring_next;
  }
  // Cleared links mark the record as unlisted and let it be added again.
  p->ring_next = p->ring_prev = nullptr;
}

projectile* remote_charge_list_head() { return g_charges_head; }

projectile* projectile_from_object(object* obj) {
  // The type fields are compared first, so the dynamic cast runs only for objects marked as
  // projectiles.
  if (!obj || obj->type != OBJECT_TYPE_ITEM || obj->subtype != OBJECT_SUBTYPE_PROJECTILE) return nullptr;
  return dynamic_cast<projectile*>(obj);
}

projectile* projectile_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : projectile_from_object(object_from_handle(handle));
}

projectile* projectile_find_by_nonce(uint32_t nonce) {
  // This value means "no nonce"; without the test it would match the first projectile that was
  // created without one.
  if (nonce == 0xffffffffu) return nullptr;
  for (projectile* p : g_live)
    if (p && p->client_nonce == nonce && !p->is_being_destroyed()) return p;
  return nullptr;
}

projectile* const* projectiles_live() { return g_live; }
int projectiles_used() { return pool_used(); }
int projectiles_free() { return PROJECTILE_POOL_SIZE - pool_used(); }

void projectiles_destroy_all() {
  // Destroying can at most empty slots of the array, not shift them, so the walk stays valid.
  for (projectile* p : g_live)
    if (p && !p->is_being_destroyed()) object_destroy(p, &world_main(), false);
}

bool projectile_class_install() {
  world_class_pool pool;
  pool.alloc = pool_alloc;
  pool.used = pool_used;
  pool.pool_bytes = object_class_pool<projectile, PROJECTILE_POOL_SIZE>::BYTES;
  pool.capacity = PROJECTILE_POOL_SIZE;
  return world_class_pool_install("projectile", pool);
}

projectile_contact_state* projectile_contact_of(object* obj) {
  projectile* p = projectile_from_object(obj);
  return p ? &p->contact : nullptr;
}

bool projectile_make_props(prop_block* block, object_handle owner, const item_info* model, const weapon_info* row,
                           const matrix33& orientation, const vector3& position, const vector3& velocity,
                           const vector3& target, uint32_t client_nonce) {
  const int32_t index = weapon_info_index(row);
  // The index is -1 or lower for a row that is not in the weapon table; the message names
  // whichever of the two is absent.
  if (!model || index < 0) {
    msg_set("projectile: no %s to create a projectile of", model ? "weapon row" : "projectile model");
    return false;
  }
  collision_filter_info filter = COLLISION_INFO_PROJECTILE;
  object* shooter = object_from_handle(owner);
  // A projectile fired by a player with a body takes the collision group of that body; others keep
  // the fixed projectile filter.
  if (shooter && shooter->type == OBJECT_TYPE_HUMAN && shooter->subtype == OBJECT_SUBTYPE_PLAYER &&
      shooter->body != BODY_NONE)
    filter =
        collision_filter_make(PROJECTILE_LAYER, collision_filter_group(physkit_body_get_filter_info(shooter->body)));
  // Typed to match the projectile's 16-bit field, because write_value stores the size of what it
  // is given.
  const uint16_t pflags = 0;
  return item_create_props_init(block, position, orientation, model, ITEM_BODY_ACTIVE, filter, -1.0f) &&
         write_value(pk_prj_owner_h, block, owner) && write_value(pk_prj_w_info, block, index) &&
         write_value(pk_prj_pflags, block, pflags) && write_value(pk_prj_vel, block, velocity) &&
         write_value(pk_prj_target, block, target) && write_value(pk_prj_client_nonce, block, client_nonce);
}

projectile* projectile_create(object_handle owner, const weapon_info* row, const matrix33& orientation,
                              const vector3& position, const vector3& velocity, const vector3& target,
                              uint32_t client_nonce, world_zone* zone) {
  prop_block block;
  if (!row || !projectile_make_props(&block, owner, row->projectile_model, row, orientation, position, velocity, target,
                                     client_nonce))
    return nullptr;
  world& w = world_main();
  // A caller without a zone gets the one that contains the start position.
  if (!zone) zone = zone_from_position(&w, position);
  projectile* made =
      projectile_from_object(object_create(&w, object_type_id("projectile"), &block, zone, OBJECT_HANDLE_NONE));
  // Only successful creations are counted; a full pool or a refused block adds nothing.
  if (made) ++weapon_counts_get().projectiles_created;
  if (made && row->weapon_class == WEAPON_CLASS_THROWN_GRENADE) ++weapon_counts_get().grenades_thrown;
  return made;
}

// Constant-gravity flight from the launch values, with t in seconds; either output may be null.
// Launched upwards at 10 under a gravity of -10, it is 5 higher after one second with a vertical
// velocity of 0.
void projectile_ballistic_state(const projectile* p, float t, vector3* position, vector3* velocity) {
  if (position) *position = p->start_position + p->launch_velocity * t + p->launch_gravity * (0.5f * t * t);
  if (velocity) *velocity = p->launch_velocity + p->launch_gravity * t;
}

void projectile_predicted_state(const projectile* p, vector3* position, vector3* velocity) {
  int32_t age = projectile_age_ms(p);
  // Beyond the limit the prediction stays at the point reached then, instead of running on without
  // end.
  if (age > PROJECTILE_PREDICTION_MAX_MS) age = PROJECTILE_PREDICTION_MAX_MS;
  projectile_ballistic_state(p, static_cast<float>(age) * 0.001f, position, velocity);
}

void projectile_stop_effects(projectile* p, bool stop_trail, bool stop_extra) {
  weapon_services_table& s = weapon_services_table_get();
  auto stop = [&s](object_handle& h) {
    // A handle whose effect has already gone is not stopped again but is still cleared. The light
    // and start effects stop on every call; the trail and extra ones only on request.
    if (h != OBJECT_HANDLE_NONE && object_from_handle(h)) s.effect_stop(h);
    h = OBJECT_HANDLE_NONE;
  };
  if (stop_trail) stop(p->effect_trail);
  stop(p->effect_light);
  stop(p->effect_start);
  if (stop_extra) stop(p->effect_extra);
}

void projectile_set_gravity(projectile* p, const vector3& gravity) {
  // Only the difference is added, since the body already carries the previous value: going from
  // -9.8 to -4.9 adds 4.9.
  const vector3 change = gravity - p->body_gravity;
  if (vector3_length_squared(change) > GRAVITY_CHANGE_MIN_SQUARED && p->body != BODY_NONE)
    physkit_body_add_acceleration(p->body, change);
  p->body_gravity = gravity;
}

int32_t projectile_age_ms(const projectile* p) { return timestamp_time_since(p->age_timer); }

bool projectile_is_stuck(const projectile* p) {
  // Any one attachment is enough: a first constraint, a constraint object or a parent.
  return p->first_constraint || p->constraint != OBJECT_HANDLE_NONE || p->parent_handle != OBJECT_HANDLE_NONE;
}

// In single player this machine decides; in a match only the host does.
bool projectile_authority() { return !multiplayer() || multi_is_host(); }

projectile_services& projectile_services_get() { return g_services; }
void projectile_services_reset() { g_services = DEFAULT_SERVICES; }
