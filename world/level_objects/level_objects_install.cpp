#include "world/level_objects/action_node.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/object_classes.h"

bool level_objects_install() {
  return constraint_class_install() && debris_class_install() && path_road_class_install() &&
         navpoint_class_install() && patrol_class_install() && cover_node_class_install() &&
         guard_node_class_install() && action_node_class_install();
}
