#include "world/level_objects/constraint.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"

bool level_objects_install() { return constraint_class_install() && debris_class_install(); }
