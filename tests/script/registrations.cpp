// The registrations of the folders this binary links, for every case. The world fixes each class's
// object pool when it registers its classes, so the buildings' pools come first: the cases that
// place buildings get movers, not plain objects.
#include "destruction/destruction_classes.h"
#include "script/script_registry.h"
#include "tests/registration_environment.h"

namespace {

bool register_all() { return destruction_classes_install() && script_register(); }

::testing::Environment* const REGISTRATIONS = registration_environment_add(register_all);

}  // namespace
