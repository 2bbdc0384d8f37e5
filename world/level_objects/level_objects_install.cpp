#include "world/level_objects/level_objects_install.h"

#include "world/level_objects/constraint.h"

bool level_objects_install() { return constraint_class_install(); }
