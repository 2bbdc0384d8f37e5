#pragma once
// What vehicles/ asks of the population and the scripts, which sit above it: the spawn resource of
// a stream container, whether a spawn resource is resident, keeping a made vehicle's type, and
// whether the scripts asked to keep the player's vehicles. The game installs the real functions;
// the defaults stand in.

struct stream2_container;

struct vehicle_population_hooks {
  // The spawn type record of a container with its vehicle family (null for none), registered on
  // first use; -1 when none.
  int (*spawn_resource_register)(stream2_container* container, const char* family);
  // Whether the spawn resource exists and its container is loaded and usable.
  bool (*vehicle_resident_check)(int spawn_resource);
  // A vehicle the world made keeps its type in memory: the type is kept loaded without a user, so
  // that it is only dropped once no vehicle of it is left. False when it cannot be kept (full
  // lists, the sets locked for a mission); true without the population.
  bool (*spawn_resource_keep)(int spawn_resource);
};
vehicle_population_hooks& vehicle_population_hooks_get();
void vehicle_population_hooks_reset();

// The stand-in's spawn resource table: each container once, in the order they are registered.
constexpr int VEHICLE_SPAWN_RESOURCE_MAX = 84;
