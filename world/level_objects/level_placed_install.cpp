/*
 * Installs four groups of placed classes in order, stopping with false at the first one that
 * fails.
 */
#include "world/level_objects/level_placed_install.h"

#include "world/level_objects/bounding_box.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/placed_light.h"
#include "world/level_objects/roadblock.h"

bool level_placed_classes_install() {
  return bounding_box_class_install() && dummy_class_install() && placed_light_class_install() &&
         roadblock_node_class_install();
}
