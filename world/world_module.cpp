/*
 * Runs three set-up steps in order and stops when the class registration fails.
 */
#include "world/world_module.h"

#include "world/object_classes.h"
#include "world/object_names.h"
#include "world/world.h"

bool world_module_init() {
  if (!world_classes_register()) return false;
  object_names_init();
  return world_init(&world_main());
}
