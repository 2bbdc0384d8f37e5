#pragma once
// The "turret" world class (object type 6): every mounted gun, stationary guns placed in the
// levels and the gun mounts of vehicles. A turret points to its row of the turret table, owns a
// primary and an optional secondary weapon attached to it, may be operated by one human and keeps
// its hit points. Turrets come from a pool of 66 that the game installs on the class's row of the
// world's registration.
//
// The record and its look-ups are weapons/turret_state.h; the pool, the services and the queries
// here read the turret and its weapons; what builds and breaks its rig, hits, damages and kills it
// is weapons/turret_life.h, above the rig.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "weapons/turret_state.h"

struct turret_info;

constexpr int TURRET_POOL_SIZE = 66;

// What the turret asks of higher subsystems; the game installs them.
struct turret_services_table {
  // The operator leaves its turret (nothing by default).
  void (*operator_dismount)(object* human);
  // The turret's weapons take its firing hooks at stream-in (none by default).
  void (*weapons_streamed_in)(turret* t);
  // The turning sound stops (nothing by default).
  void (*turning_sound_release)(turret* t);
  // An effect row placed once at a vehicle's tag, attached to it (none by default).
  void (*effect_on_tag)(int effect, object* vehicle, int tag);
};
turret_services_table& turret_services_get();
void turret_services_reset();

// Puts the turret pool on the "turret" row of the world's classes (before the registration).
bool turret_class_install();
int turrets_used();
// Every live turret, in pool order (null entries skipped by the callers).
turret* const* turrets_live();

// The turret an object hangs from: up through item parents to the first other ancestor, when it
// is a turret; null otherwise.
turret* object_find_parent_turret(object* obj);
// The carrying vehicle (type 3) of a vehicle turret, or null.
object* turret_get_vehicle(turret* t);
// The weapon objects, or null.
object* turret_get_primary_weapon(turret* t);
object* turret_get_secondary_weapon(turret* t);
// Streamed in, alive, not being destroyed, with a primary weapon and (unless ammunition is
// ignored) rounds left.
bool turret_is_usable(turret* t, bool ignore_ammo);
// Where an operator stands and how it faces.
void turret_get_operator_position(turret* t, vector3* out);
void turret_get_operator_orientation(turret* t, matrix33* out);
void turret_teleport(turret* t, const vector3& position, const matrix33& orientation);

// The operator, if any, leaves the turret.
void turret_eject_operator(turret* t);
// World unload: every turret is marked removed with the world and destroyed.
void turrets_destroy_all();

// A creation block with "op", "tinfo" (the row's index) and "attach_tag".
bool turret_create_props_init(prop_block* block, const turret_info* row, const vector3& position,
                              const matrix33& orientation, int32_t attach_tag);
