#pragma once
// MINIMAL: the vehicles are not built; their tweak variable is registered here under its name
// and default so that the tweak tables reach it.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct vehicle_tweak_values {
  float vi_impulse_ragdoll_korid_bonus = 1.1f;
};

extern vehicle_tweak_values g_vehicle_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> vehicle_tweak_registrations();
// Adds the module's records to the program's tweak table (vehicles' registry).
void vehicle_tweaks_register();
