// The registrations of the folders this binary links, for every case.
#include "app/app_registry.h"
#include "camera/camera_registry.h"
#include "characters/characters_registry.h"
#include "destruction/destruction_registry.h"
#include "effects/effects_registry.h"
#include "physics/physics_registry.h"
#include "tests/registration_environment.h"
#include "weapons/weapons_registry.h"
#include "world/level/world_level_registry.h"
#include "world/world_registry.h"

namespace {

// The && chain stops at the first registration that returns false: the ones after it do not run,
// and the function reports false as a whole. Only the function is handed to
// registration_environment_add below; it is not called there.
bool register_linked_folders() {
  return characters_register() && destruction_register() && physics_register() && world_register() && app_register() &&
         effects_register() && camera_register() && world_level_register() && weapons_register();
}

::testing::Environment* const REGISTRATIONS = registration_environment_add(register_linked_folders);

}  // namespace
