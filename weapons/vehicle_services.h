#pragma once
// Every question weapons/ asks of the vehicles: a turret's parts, tags, doors and seats on the
// vehicle that carries it, and what a hit, an arc or a launch needs to know of a vehicle. The
// vehicles' installer in game/ fills the table; until vehicles are built the defaults answer a
// world without vehicles.

#include <cstdint>

#include "base/matrix.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class object;
struct turret_vehicle_part;
struct turret_vehicle_door;

struct weapons_vehicle_services {
  // The defaults answer a vehicle without parts, tags, doors or seats; the vehicles answer them all.
  int (*part_count)(object* vehicle);
  bool (*part_info)(object* vehicle, int part, turret_vehicle_part* out);
  body_handle (*part_body)(object* vehicle, int part);
  // The part's rigid body in the turret collision layer, made when it has none.
  body_handle (*create_part_body)(object* vehicle, int part);
  body_handle (*vehicle_body)(object* vehicle);
  // A tag of the part (a handle of the vehicle's tags), -1 none.
  int (*find_part_tag)(object* vehicle, int part, const char* name);
  // The part a tag lies on, -1 none.
  int (*tag_part)(object* vehicle, int tag);
  bool (*tag_transform)(object* vehicle, int tag, vector3* position, matrix33* orientation);
  bool (*tag_local_transform)(object* vehicle, int tag, vector3* position, matrix33* orientation);
  int (*subtype)(object* vehicle);
  bool (*is_tank)(object* vehicle);
  bool (*is_min_jetter)(object* vehicle);
  int (*door_count)(object* vehicle, int part);
  turret_vehicle_door* (*door)(object* vehicle, int part, int index);
  // The seat key the human rides in this vehicle, -1 when not riding it.
  int (*rider_seat)(object* vehicle, object* human);
  object_handle (*seat_turret)(object* vehicle, int seat);
  // The vehicle is wrecked: 100,000 damage of kind 6 at its position, pushed down its up axis.
  void (*wreck)(object* vehicle);
  // Whether the target holds the local player (a vehicle's driver or passenger). False by default.
  bool (*holds_local_player)(object* target);
  // The occupant of a vehicle's seat, null when empty. No occupant by default.
  object* (*vehicle_occupant)(object* vehicle, int seat);
  // The collision layer of a vehicle's part by its shape key, -1 unknown. By default no part is
  // known (no armour to glance off).
  int (*vehicle_part_layer)(object* vehicle, uint32_t shape_key);
  // A holder inside a vehicle: the vehicle is pushed by the launch's recoil impulse at its body and
  // its velocity given; false outside one. By default nobody rides one.
  bool (*holder_vehicle_recoil)(object* holder, const vector3& impulse, vector3* vehicle_velocity);
};
weapons_vehicle_services& weapons_vehicle_services_get();
void weapons_vehicle_services_reset();
