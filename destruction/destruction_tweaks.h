#pragma once
// The destruction module's tweak variables (salvage and the excavator's damage) and the
// destroyable peak that the console command "desired_destroyable_peak" sets.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct destruction_tweak_values {
  float salvage_spawn_dead_prob = 0.25f;
  float excavator_player_damage = 250.0f;
  float excavator_radial_damage_vel_scalar = 2.0f;
  float excavator_tangent_damage_vel_scalar = 6.0f;
};

extern destruction_tweak_values g_destruction_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> destruction_tweak_registrations();
// Adds the module's records to the program's tweak table (destruction's registry).
void destruction_tweaks_register();

// The number of destroyable render instances the debris clean-up aims to stay below. The console
// command "desired_destroyable_peak" shows and sets it; a level start keeps it.
constexpr int DESIRED_DESTROYABLE_PEAK_DEFAULT = 1600;
int desired_destroyable_peak();
// False, with a message and the value kept, for a negative peak.
bool desired_destroyable_peak_set(int peak);
