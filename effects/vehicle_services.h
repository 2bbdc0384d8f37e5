#pragma once
// Every question effects/ asks of the vehicles: an explosion's hit on a vehicle and whether a vehicle
// holds the local player. The vehicles' installer in game/ fills the table; the default hit (tests
// without the game's wiring) is only counted.

#include "base/matrix.h"
#include <cstdint>

class object;
struct explosion_info;

struct effects_vehicle_services {
  void (*vehicle_hit)(object* vehicle, object* owner_human, const vector3& position, float radius, int32_t damage,
                      const vector3& push, const vector3& turn, int32_t weapon, const explosion_info* info,
                      object* source);
  // Whether the vehicle holds the local player (its push uses player_vehicle_impulse_mult).
  bool (*holds_local_player)(object* vehicle);
};
effects_vehicle_services& effects_vehicle_services_get();
void effects_vehicle_services_reset();
