// The registrations of the folders this binary links, for every case.
#include "script/script_registry.h"
#include "tests/registration_environment.h"

namespace {

::testing::Environment* const REGISTRATIONS = registration_environment_add(script_register);

}  // namespace
