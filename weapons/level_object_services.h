#pragma once
// Every question weapons/ asks of the level objects: the lock-on targets and the vehicle-bomb
// pick-up. The level objects' installer in game/ fills the table; until they are built there is
// neither.

#include <cstdint>

#include "world/object_handle.h"

class object;
class item;

struct weapons_level_object_services {
  // The local player's lock-on target held longer than the time, -1 none (none by default).
  object_handle (*lock_on_target)(int32_t held_ms);
  // The vehicle-bomb pick-up: consumed or not. Never consumed by default.
  bool (*vehicle_bomb)(object* character, item* it);
};
weapons_level_object_services& weapons_level_object_services_get();
void weapons_level_object_services_reset();
