#include "vehicles/vehicle_tweaks.h"

vehicle_tweak_values g_vehicle_tweaks;

namespace {

const tweak_variable REGISTRATIONS[] = {
    tweak_of("Vi_impulse_ragdoll_korid_bonus", &g_vehicle_tweaks.vi_impulse_ragdoll_korid_bonus),
};

}  // namespace

std::span<const tweak_variable> vehicle_tweak_registrations() { return REGISTRATIONS; }

void vehicle_tweaks_register() { tweaks_register(REGISTRATIONS); }
