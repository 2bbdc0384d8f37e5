#pragma once
// What the physics layer asks of vehicles. What the collision handlers read and write of a vehicle
// (its contact state, mass handling, damage scales, a walker's parts and ground contact) is kept
// in one record per vehicle that the vehicle code hands out through `state_of`; the vehicle's own
// reactions (collision hits, damage, removal, collision response) and its part of a level start
// are entries of a service table with do-nothing defaults.
// The game installs the vehicle classes' answers; without them no object has a vehicle's state
// (a test vehicle class of type 3 answers them in the physics tests).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "physics/body.h"
#include "world/object_handle.h"

class object;

constexpr uint8_t VEHICLE_SUBTYPE_AUTOMOBILE = 4;
constexpr uint8_t VEHICLE_SUBTYPE_FLYER = 5;
constexpr uint8_t VEHICLE_SUBTYPE_WALKER = 6;
constexpr int AUTOMOBILE_CONTACT_SLOTS = 4;
constexpr int WALKER_PARTS = 16;
constexpr uint32_t VEHICLE_STATE_WALKER_GRIP = 0x400;

struct walker_ground_contact {
  object_handle object = OBJECT_HANDLE_NONE;
  vector3 normal;
  vector3 position;
};

struct vehicle_contact_state {
  // Vehicle info values.
  float collision_damage_scale = 1.0f;  // "Collision_Damage_Scale"
  float vehicle_damage_scale = 1.0f;    // "Vehicle_Damage_Scale"
  uint8_t infinite_mass = 0;
  uint8_t mass_scale_active = 0;
  float mass_scale = 1.0f;     // never below 1
  uint8_t crushes_debris = 0;  // the flag byte the vehicle layer sets while it crushes what it touches
  int32_t hit_points = 0;
  object_handle driver = OBJECT_HANDLE_NONE;
  vector3 physics_velocity;
  int32_t dead_contact_count = 0;
  object_handle contact_slots[AUTOMOBILE_CONTACT_SLOTS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                                           OBJECT_HANDLE_NONE};
  uint32_t vehicle_state_flags = 0;
  timestamp state_flag_timer;  // goes with VEHICLE_STATE_WALKER_GRIP
  timestamp walker_contact_timer;
  // A walker.
  int32_t walk_mode = 0;
  body_handle aux_body = BODY_NONE;
  int part_count = 0;
  uint8_t part_collision_flag[WALKER_PARTS] = {};
  float fall_speed = 0.0f;
  float fall_speed_min = 0.0f;
  walker_ground_contact ground_contact;
  // What the walker's animation controller answers for state 988 and action 534.
  bool state_988_active = false;
  int state_988_frames = 0;
  bool action_534_active = false;
  int action_534_frames = 0;
};

struct physics_vehicle_services {
  // The vehicle's contact state; null for an object that is not a vehicle with one.
  vehicle_contact_state* (*state_of)(object* vehicle);
  void (*queue_collision_hit)(object* vehicle, object* other, int unused, int hit_kind, const vector3& position,
                              const vector3& normal, float strength, int damage, const vector3& relative_velocity);
  void (*apply_damage)(object* vehicle, object* attacker, const vector3& position, const vector3& normal, float value,
                       int damage);
  void (*begin_removal)(object* vehicle, object_handle cause, int how);
  void (*collision_response)(object* vehicle, int part, object* other, const vector3& position, const vector3& normal,
                             uint32_t second_body, float approach, float tangent, bool touching);
  // The vehicles' part of a level start, called by the physics world's level start.
  void (*level_setup)();
};
physics_vehicle_services& physics_vehicle_services_get();
void physics_vehicle_services_reset();

// The vehicle's state through the service table (null for none or a non-vehicle).
vehicle_contact_state* vehicle_contact_state_of(object* vehicle);
// Clears the automobile's contact slots that name `other`; all four.
void automobile_release_contact_slot(object* automobile, object* other);
void automobile_release_contact_slots(object* automobile);
// Whether the part index is not one of the walker's parts (-1 or past its part count).
bool walker_part_excluded(const vehicle_contact_state* walker, int part);
