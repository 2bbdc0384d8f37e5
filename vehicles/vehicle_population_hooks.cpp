#include "vehicles/vehicle_population_hooks.h"

#include "base/hook_table.h"
#include "base/message.h"

namespace {

stream2_container* g_spawn_resources[VEHICLE_SPAWN_RESOURCE_MAX] = {};
int g_spawn_resource_count = 0;

// Without the population (tests of the vehicles alone) the spawn resources are a table of 84
// containers and a container is found by pointer; the game installs the vehicle type set.
int spawn_resource_register(stream2_container* container, const char*) {
  if (!container) return -1;
  for (int i = 0; i < g_spawn_resource_count; ++i)
    if (g_spawn_resources[i] == container) return i;
  if (g_spawn_resource_count == VEHICLE_SPAWN_RESOURCE_MAX) {
    msg_set("the spawn resource table holds %d containers.", VEHICLE_SPAWN_RESOURCE_MAX);
    return -1;
  }
  g_spawn_resources[g_spawn_resource_count] = container;
  return g_spawn_resource_count++;
}

// Without the population a registered spawn resource counts as resident (its container's stream
// state is not asked); the game installs the vehicle type set's answer.
bool vehicle_resident_check(int spawn_resource) {
  return spawn_resource >= 0 && spawn_resource < g_spawn_resource_count;
}

bool spawn_resource_keep(int) { return true; }

constexpr vehicle_population_hooks DEFAULTS{spawn_resource_register, vehicle_resident_check, spawn_resource_keep};
vehicle_population_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(vehicle_population_hooks, g_hooks, DEFAULTS);

vehicle_population_hooks& vehicle_population_hooks_get() { return g_hooks; }
void vehicle_population_hooks_reset() {
  g_hooks = DEFAULTS;
  g_spawn_resource_count = 0;
}
