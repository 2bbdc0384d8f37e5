#include "ai/population/ambient_vehicles.h"

// MINIMAL: the ambient vehicle spawner is not built yet; the pass spawns nothing.
void ambient_vehicles_update() {}
