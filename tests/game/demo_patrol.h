#pragma once
// The demo's VIZ patrol squad, for the scenes about it: its squad once spawned, and the first frame
// of such a scene (the demo guards at peace, the player beside the patrol so that it spawns).

#include "base/console.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

constexpr object_handle DEMO_PATROL_NODE = 0x78000020;  // the patrol squad's spawn node

inline object_squad* demo_patrol_squad() {
  object_squad_spawn_node* node = squad_spawn_node_from_object(object_from_handle(DEMO_PATROL_NODE));
  return node ? squad_from_handle(node->squad) : nullptr;
}

inline void demo_patrol_scene_start() {
  demo_guards_at_peace();
  console_execute("teleport_player -140 13 -75 270");
}
