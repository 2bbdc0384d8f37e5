#pragma once
// The particle system manager as far as it is built: the three particle counts the render world
// hands it.
//
// MINIMAL: the particle system manager is not built; it keeps only its copy of the counts.

#include "render/scene/particle_system.h"

particle_system_limits& particle_system_manager_limits();
// What the render world calls: the manager's copy becomes `limits`.
void particle_system_manager_set_limits(const particle_system_limits& limits);
