/*
 * Holds the module's tweak values and the destroyable peak, and ties both to the tweak table and
 * the console. The records give names to the fields of g_destruction_tweaks, while the peak is a
 * private number that the console command and other code change through
 * desired_destroyable_peak_set.
 */
#include "destruction/destruction_tweaks.h"

#include "base/console.h"
#include "base/message.h"

destruction_tweak_values g_destruction_tweaks;

namespace {

const tweak_variable REGISTRATIONS[] = {
    tweak_of("Salvage_spawn_dead_prob", &g_destruction_tweaks.salvage_spawn_dead_prob),
    tweak_of("Excavator_player_damage", &g_destruction_tweaks.excavator_player_damage),
    tweak_of("Excavator_radial_damage_vel_scalar", &g_destruction_tweaks.excavator_radial_damage_vel_scalar),
    tweak_of("Excavator_tangent_damage_vel_scalar", &g_destruction_tweaks.excavator_tangent_damage_vel_scalar),
};

int g_desired_destroyable_peak = DESIRED_DESTROYABLE_PEAK_DEFAULT;

// Shows the peak, or sets it from the command's argument.
void desired_destroyable_peak_command() {
  int peak = console_int_variable("desired_destroyable_peak", "Desired_destroyable_peak", g_desired_destroyable_peak);
  // An unchanged value, as when the command only shows the peak, skips the setter; a new one goes
  // through it, so a negative argument is refused here too.
  if (peak != g_desired_destroyable_peak) desired_destroyable_peak_set(peak);
}

const console_command* const PEAK_COMMAND = console_command_create(
    "desired_destroyable_peak", "Sets Desired_destroyable_peak", 0, desired_destroyable_peak_command);

}  // namespace

int desired_destroyable_peak() { return g_desired_destroyable_peak; }

bool desired_destroyable_peak_set(int peak) {
  // Zero is accepted; -1 is refused.
  if (peak < 0) {
    msg_set("Desired_destroyable_peak cannot be negative (%d); it stays %d\n", peak, g_desired_destroyable_peak);
    return false;
  }
  g_desired_destroyable_peak = peak;
  return true;
}

std::span<const tweak_variable> destruction_tweak_registrations() { return REGISTRATIONS; }

void destruction_tweaks_register() { tweaks_register(REGISTRATIONS); }
