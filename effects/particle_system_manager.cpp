#include "effects/particle_system_manager.h"

particle_system_limits& particle_system_manager_limits() {
  static particle_system_limits limits;  // MINIMAL: the manager keeps only its counts
  return limits;
}

void particle_system_manager_set_limits(const particle_system_limits& limits) {
  particle_system_manager_limits() = limits;
}
