#pragma once
// The handlers of the contact tables: touch ends, the contact-mass scaling of special vehicles and
// attaching projectiles, the contact-added decisions of items and vehicles (projectiles passing
// through shattering surfaces, walkers stepping on cars), the after-step impacts of items,
// movers, vehicles and debris, and the pair handlers that turn an impact's energy into damage.
// Every impact energy is multiplied by `Collision_damage_multiplier`.

#include <cstdint>

#include "base/vector.h"
#include "physics/contact_listeners.h"

class object;
struct level_object_state;

constexpr uint8_t CONTACT_OBJECT_HUMAN = 0;
constexpr uint8_t CONTACT_OBJECT_ITEM = 1;
constexpr uint8_t CONTACT_OBJECT_MOVER = 2;
constexpr uint8_t CONTACT_OBJECT_VEHICLE = 3;
constexpr uint8_t CONTACT_OBJECT_DEBRIS = 5;
constexpr uint8_t CONTACT_OBJECT_TURRET = 6;
constexpr uint8_t CONTACT_OBJECT_ZONE = 19;

constexpr int COLLISION_HIT_VEHICLE = 1;
constexpr int COLLISION_HIT_OBJECT = 4;
constexpr int COLLISION_HIT_WORLD = 6;
constexpr float MASS_SCALING_MIN_SPEED = 4.4704f;  // 10 miles per hour
constexpr float INFINITE_MASS_FACTOR = 0.2f;
constexpr float WALKER_FALL_SPEED_SAFE = -23.0f;
constexpr int32_t HUMAN_TOUCH_RAGDOLL_MS = 30000;
constexpr int VEHICLE_DEAD_CONTACT_LIMIT = 300;

// One side of an impact.
struct collision_damage_event {
  object* damaged = nullptr;
  vector3 position;
  vector3 normal;             // as stored in the record
  vector3 relative_velocity;  // the damaged object's point velocity minus the other's
  float energy = 0.0f;        // already multiplied by Collision_damage_multiplier
  const contact_record* record = nullptr;
};

// What the handlers call in the effects and destruction code; defaults do nothing.
struct collision_damage_hooks {
  void (*impact_effect)(const contact_record& record);  // the material impact effect of a contact
  void (*debris_impact_effect)(object* debris, const vector3& position, float speed);
  // A mover's level-object state (default: none; game/ installs the general movers' answer).
  const level_object_state* (*mover_state)(object* mover);
  // The object of a handle (default: the main world's table).
  object* (*resolve)(object_handle handle);
  // A shattering hit on a mover's piece (its cause the owner of what hit): the destruction
  // subsystem queues the shatter request (collision_shatter_request); false when none was queued.
  // Default: none is.
  bool (*shatter_request)(object* mover, uint32_t piece, const vector3& position, const vector3& normal,
                          object_handle cause_owner);
  // A general mover a projectile passed through is marked to be destroyed by its own pass.
  // Default: nothing.
  void (*mover_destroy_mark)(object* mover);
};
collision_damage_hooks& collision_damage_hooks_get();
// Installs the table and makes it the one collision_damage_hooks_reset goes back to; null entries
// take the defaults.
void collision_damage_hooks_install(const collision_damage_hooks& hooks);
// Back to the installed table (the defaults until one is installed).
void collision_damage_hooks_reset();

// Touch end.
void human_touch_end(const touch_event& event);
void automobile_touch_end(const touch_event& event);
// Contact mass.
bool vehicle_vehicle_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t data);
bool mover_vehicle_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t data);
bool attaching_projectile_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t data);
// Contact added.
int item_contact_added(contact_record& record);
int vehicle_contact_added(contact_record& record);
int projectile_contact_added(contact_record& record);
int weapon_contact_added(contact_record& record);
// After step.
void item_impact(const contact_record& record);
void mover_impact(const contact_record& record);
void vehicle_impact(const contact_record& record);
void debris_impact(const contact_record& record);
// Pair handlers.
void collision_damage_pair(const contact_record& record);
void mover_vehicle_damage(const contact_record& record);

void object_damage_from_collision(object* other, uint32_t shape_key, const collision_damage_event& event);
void vehicle_collision_damage(object* vehicle, object* other, const vector3& position, const vector3& normal,
                              const vector3& relative_velocity, float energy, const contact_record& record);
void mover_collision_damage(const contact_record& record);
void item_collision_damage(const contact_record& record);

// What the general mover asks of the vehicle layer: who is credited for what `by` destroys (a
// human itself, a vehicle its driver), and whether a vehicle crushes debris.
object_handle credited_destroyer(object* by);
bool crushing_vehicle(object* vehicle);

// Fills the contact tables with the handlers above (the tables must already be cleared by
// `physics_contact_tables_init`).
void collision_damage_tables_fill();
// Makes every contact-table init of the physics world also fill them (chained onto the world's
// listener registration).
void physics_collision_damage_install();
