#pragma once
// Every question destruction/ asks of the vehicles: whether an attacker's vehicle hit counts on a
// building and the tests a vehicle's contact passes before it damages one. The vehicles' installer
// in game/ fills the table. The contact tests have no default (null): callers skip them while they
// are unset; no vehicle sets the marked flag and no building class asks for excluded parts, so
// they stay unset.

#include <cstdint>

#include "world/object_handle.h"

class object;

struct destruction_vehicle_services {
  bool (*attacker_counts_vehicle_hit)(object_handle attacker);
  // A vehicle's data flag 0x4 (marked for building damage).
  bool (*vehicle_marked)(object* vehicle);
  // The building's class excludes the vehicle's touching part (a walker's excluded part, or another
  // vehicle's part of kind 0x2F): the request is marked invalid.
  bool (*vehicle_part_excluded)(object* building, object* vehicle, uint32_t key);
};
destruction_vehicle_services& destruction_vehicle_services_get();
void destruction_vehicle_services_reset();
