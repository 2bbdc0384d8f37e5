// The registrations of the folders this binary links, for every case.
#include "app/app_registry.h"
#include "physics/physics_registry.h"
#include "tests/registration_environment.h"
#include "world/level/world_level_registry.h"
#include "world/world_registry.h"

namespace {

bool register_linked_folders() {
  return app_register() && physics_register() && world_level_register() && world_register();
}

::testing::Environment* const REGISTRATIONS = registration_environment_add(register_linked_folders);

}  // namespace
