// The vehicle tests read tables the way the data tool checks them: the vehicles' registrations
// (table checks, hook tables) are made before the first case.
#include "tests/registration_environment.h"
#include "vehicles/vehicles_registry.h"

namespace {

::testing::Environment* const REGISTRATIONS = registration_environment_add(vehicles_register);

}  // namespace
