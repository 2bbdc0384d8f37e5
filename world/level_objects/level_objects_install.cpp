/*
 * Chains the install function of each level-object class into one call whose result says whether
 * all of them succeeded. There is no state here: every header supplies one or more install
 * functions, and level_objects_install runs them in a fixed order.
 */
#include "world/level_objects/action_node.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/ambient_behavior_region.h"
#include "world/level_objects/ambush_region.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/convoy_end_point.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/level_placed_install.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/start_nodes.h"
#include "world/level_objects/trigger_region.h"
#include "world/level_objects/upgrade_node.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"

// The && chain runs left to right and stops at the first install that returns false, so the
// classes after it are not installed and nothing here undoes the ones before it. If
// squad_classes_install fails, for example, constraints to restricted areas have been installed,
// while spawn nodes and everything later have not. A new class must join the chain, or its install
// never runs from here.
bool level_objects_install() {
  return constraint_class_install() && debris_class_install() && path_road_class_install() &&
         navpoint_class_install() && patrol_class_install() && cover_node_class_install() &&
         guard_node_class_install() && action_node_class_install() && restricted_area_class_install() &&
         squad_classes_install() && spawn_node_classes_install() && convoy_class_install() &&
         convoy_end_point_class_install() && ambush_region_class_install() && level_placed_classes_install() &&
         activity_node_classes_install() && bftp_node_class_install() && start_node_classes_install() &&
         zone_object_class_install() && spawn_region_class_install() && trigger_region_class_install() &&
         safehouse_class_install() && upgrade_node_class_install() && ambient_behavior_region_class_install();
}
