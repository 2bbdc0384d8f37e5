// The game's registrations for every case of this binary.
#include "game/game_registry.h"
#include "tests/registration_environment.h"

namespace {

::testing::Environment* const REGISTRATIONS = registration_environment_add(game_register);

}  // namespace
