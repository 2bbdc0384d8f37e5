#pragma once
// What the building collision path asks of a vehicle.

#include <cstdint>

class object;

// MINIMAL: vehicles carry no vehicle data yet: none is marked for building damage (data flag 0x4),
// none passes the networked contact test, and no touching part is excluded by a building's class.
bool vehicle_marked_for_buildings(object* vehicle);
bool vehicle_contact_test(object* vehicle);
bool vehicle_part_excluded(object* building, object* vehicle, uint32_t key);
