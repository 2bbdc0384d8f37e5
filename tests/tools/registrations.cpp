// The data tool's registrations for every case of this binary, also those that run one of its
// commands without zvktool_run.
#include "tests/registration_environment.h"
#include "tools/tool_registry.h"

namespace {

::testing::Environment* const REGISTRATIONS = registration_environment_add(tool_register);

}  // namespace
