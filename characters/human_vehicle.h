#pragma once
// MINIMAL: the characters' vehicle seats are not built. The handle of the vehicle a human sits in
// comes from a function the vehicle code installs; without one no human is in a vehicle.

#include "world/object_handle.h"

class object;

using human_vehicle_fn = object_handle (*)(object* human);
void human_vehicle_set(human_vehicle_fn fn);
// The vehicle the human is in, -1 for none (or for an object that is no human).
object_handle human_vehicle_handle(object* human);
