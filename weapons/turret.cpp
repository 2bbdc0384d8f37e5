/*
 * Hands out turret objects from a fixed pool and answers questions about a turret's parents,
 * weapons and operator. pool_alloc and give_back keep g_live in step with the pool, so walking the
 * live turrets means walking that array and skipping its nulls. Work that belongs to higher
 * subsystems is reached through g_services, which starts with functions that do nothing. Weapons
 * and operators are held as handles and looked up at each use, so every query copes with one that
 * is missing.
 */
#include "weapons/turret.h"

#include "base/hook_table.h"
#include "base/message.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr float OPERATOR_BACK = 1.2f;
constexpr float STATIONARY_OPERATOR_DOWN = 0.86f;

// Empty functions instead of null pointers let callers such as turret_eject_operator call a
// service without testing it first.
void no_dismount(object*) {}
void no_turret_step(turret*) {}
void no_effect(int, object*, int) {}

const turret_services_table DEFAULT_SERVICES{no_dismount, no_turret_step, no_turret_step, no_effect};
turret_services_table g_services = DEFAULT_SERVICES;

object_class_pool<turret, TURRET_POOL_SIZE> g_pool("turret pool");
turret* g_live[TURRET_POOL_SIZE] = {};

// Free slots hold null, so the same search finds a turret's slot or, given null, the first free
// slot.
int live_slot(const turret* t) {
  for (int i = 0; i < TURRET_POOL_SIZE; ++i)
    if (g_live[i] == t) return i;
  return -1;
}

void give_back(object* obj) {
  const int slot = live_slot(static_cast<turret*>(obj));
  // The slot is emptied before the record returns to the pool; otherwise g_live would still point
  // at a record that can be handed out again.
  if (slot >= 0) g_live[slot] = nullptr;
  g_pool.give_back(obj);
}

object* pool_alloc(const world_class_row* row) {
  turret* t = g_pool.take();
  if (!t) {
    msg_set("turret: all %d turret records are in use", TURRET_POOL_SIZE);
    return nullptr;
  }
  // Binding give_back here is what routes the object's release through this file and so clears its
  // g_live slot.
  t->bind_class(row, give_back);
  const int slot = live_slot(nullptr);
  if (slot >= 0) g_live[slot] = t;
  return t;
}

int pool_used() { return static_cast<int>(g_pool.pool().used_count()); }

object* parent_of(const object* obj) {
  return obj->parent_handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(obj->parent_handle);
}

uint32_t rounds_left(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w ? static_cast<uint32_t>(w->magazine_rounds + w->reserve_rounds) : 0;
}

}  // namespace

HOOK_TABLE_DEFINE(turret_services_table, g_services, DEFAULT_SERVICES);

turret_services_table& turret_services_get() { return g_services; }
void turret_services_reset() { g_services = DEFAULT_SERVICES; }

turret::turret() { reset_state(); }

void turret::reset_state() {
  operator_angle = 0.0f;
  info = nullptr;
  net_state = 0;
  object_set_body(this, BODY_NONE);
  operator_handle = ground_object = next_chained = OBJECT_HANDLE_NONE;
  timestamp_set(npc_avoid_timer, 0);
  off_target_timer = autofire_timer = primary_door_timer = secondary_door_timer = autoaim_hold_timer = timestamp{};
  autoaim_target = OBJECT_HANDLE_NONE;
  turning_sound = -1;
  autofire_on = 0;
  flags = state_flags = 0;
  operator_pose = human_turret_pose{};
}

// The caller's last argument is ignored: the base class is told false in every case.
void turret::set_transform(const vector3& new_position, const matrix33& new_orientation, bool) {
  generic_world_object::set_transform(new_position, new_orientation, false);
}

body_handle turret::get_body(int index) { return index == 0 ? body : BODY_NONE; }

// Without the BODY_NONE test, a turret that has no body would match BODY_NONE and report index 0.
int turret::get_body_index(body_handle which) { return which != BODY_NONE && which == body ? 0 : -1; }

bool turret_class_install() {
  world_class_pool pool;
  pool.alloc = pool_alloc;
  pool.used = pool_used;
  pool.pool_bytes = object_class_pool<turret, TURRET_POOL_SIZE>::BYTES;
  pool.capacity = TURRET_POOL_SIZE;
  return world_class_pool_install("turret", pool);
}

int turrets_used() { return pool_used(); }

turret* const* turrets_live() { return g_live; }

turret* object_find_parent_turret(object* obj) {
  if (!obj) return nullptr;
  // The walk starts at the parent, so a turret passed in is not its own answer. An item on a
  // weapon on a turret climbs two steps to reach the turret.
  object* up = parent_of(obj);
  while (up && up->type == OBJECT_TYPE_ITEM) up = parent_of(up);
  return turret_from_object(up);
}

object* turret_get_vehicle(turret* t) {
  if (!t || !(t->flags & TURRET_F_ON_VEHICLE)) return nullptr;
  object* parent = parent_of(t);
  return parent && parent->type == OBJECT_TYPE_VEHICLE ? parent : nullptr;
}

object* turret_get_primary_weapon(turret* t) { return t ? weapon_from_handle(t->primary_weapon) : nullptr; }

object* turret_get_secondary_weapon(turret* t) { return t ? weapon_from_handle(t->secondary_weapon) : nullptr; }

bool turret_is_usable(turret* t, bool ignore_ammo) {
  if (!t || !t->is_streamed_in() || t->is_dead() || t->is_being_destroyed()) return false;
  object* primary = turret_get_primary_weapon(t);
  // Rounds of the secondary weapon do not count: a turret with an empty primary is unusable unless
  // ignore_ammo is set.
  return primary && (ignore_ammo || rounds_left(primary) > 0);
}

void turret_get_operator_position(turret* t, vector3* out) {
  object* primary = turret_get_primary_weapon(t);
  if (t->info && (t->info->flags & TURRET_STATIONARY_OPERATOR)) {
    // With an upright turret and its gun at height 2, the operator stands 1.2 behind the gun at
    // height 1.14.
    const vector3 from = primary ? primary->position : t->position;
    *out = from - t->orientation.forward * OPERATOR_BACK - t->orientation.up * STATIONARY_OPERATOR_DOWN;
    return;
  }
  vector3 forward{0.0f, 0.0f, 1.0f};
  if (primary) {
    // Dropping the vertical part keeps the operator at the same height and distance while the gun
    // pitches. A gun pointing straight up or down leaves a zero vector, which is not normalized;
    // world forward is used instead.
    vector3 flat{primary->orientation.forward.x, 0.0f, primary->orientation.forward.z};
    if (vector3_length_squared(flat) > 0.0f) forward = vector3_normalized(flat);
  }
  *out = t->position - forward * OPERATOR_BACK;
}

void turret_get_operator_orientation(turret* t, matrix33* out) {
  object* primary = turret_get_primary_weapon(t);
  if (t->info && (t->info->flags & TURRET_STATIONARY_OPERATOR))
    *out = t->orientation;
  else
    *out = primary ? primary->orientation : matrix33();
}

void turret_teleport(turret* t, const vector3& position, const matrix33& orientation) {
  if (t) t->set_transform(position, orientation, false);
}

void turret_eject_operator(turret* t) {
  if (!t || t->operator_handle == OBJECT_HANDLE_NONE) return;
  object* op = object_from_handle(t->operator_handle);
  // The service runs while operator_handle still names the operator. The handle is cleared
  // afterwards even when it no longer resolves to a human.
  if (op && op->type == OBJECT_TYPE_HUMAN) g_services.operator_dismount(op);
  t->operator_handle = OBJECT_HANDLE_NONE;
}

void turrets_destroy_all() {
  for (turret* t : g_live)
    if (t && !t->is_being_destroyed()) {
      t->flags_a |= OBJECT_A_REMOVE_ON_STREAM_OUT;
      object_destroy(t, &world_main(), false);
    }
}

bool turret_create_props_init(prop_block* block, const turret_info* row, const vector3& position,
                              const matrix33& orientation, int32_t attach_tag) {
  const int32_t index = turret_info_index(row);
  if (index < 0) {
    msg_set("turret: the row is not in the turret table");
    return false;
  }
  // The row travels as its table index, not as a pointer. The chain stops at the first failed
  // write, so a false result can leave the block partly filled.
  return prop_block_set_transform(block, pk_op, position, orientation) &&
         prop_block_set_value(block, pk_tinfo.hash, &index, 4) &&
         prop_block_set_value(block, pk_attach_tag.hash, &attach_tag, 4);
}
