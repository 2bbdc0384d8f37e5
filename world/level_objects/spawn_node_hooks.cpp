#include "world/level_objects/spawn_node_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_vehicle(object_handle, spawn_vehicle_view*) { return false; }
int no_vehicles_near(const vector3&, float, object_handle*, int) { return 0; }
void mark_nothing(object_handle) {}
// A vehicle keeps no "spawned" flag: a node's vehicle is not marked.
void no_spawned_flag(object_handle) {}
// Without the vehicles table (the game installs it) every named row counts as known, none is a
// walker and every class is 0.
bool any_named(const char* type) { return type && *type; }
bool never_walker(const char*) { return false; }
int32_t class_zero(const char*) { return 0; }
// Until the game installs the characters' answer the player has no last vehicle, and a change is
// dropped.
object_handle no_last_vehicle() { return OBJECT_HANDLE_NONE; }
void drop_last_vehicle(object_handle) {}
bool no_mission_vehicle(object_handle) { return false; }
// The npcs keep no despawn flags, timer or counter that an immediate pass starts again: nothing of
// theirs is reset.
void reset_nothing() {}
// A vehicle keeps no despawn flags, timer or counter: nothing to reset.
void reset_no_vehicle() {}
object_handle no_turret(const char*, const vector3&, const matrix33&, float, object_handle) {
  return OBJECT_HANDLE_NONE;
}
// Until the game installs the districts' liberated flag and the missions' completion, no district
// is liberated and the campaign is not completed.
bool not_liberated(const vector3&) { return false; }
bool not_completed() { return false; }

const spawn_node_hooks DEFAULT_HOOKS{no_vehicle,         no_vehicles_near, no_spawned_flag,  any_named,
                                     never_walker,       class_zero,       no_last_vehicle,  drop_last_vehicle,
                                     no_mission_vehicle, reset_nothing,    reset_no_vehicle, any_named,
                                     no_turret,          not_liberated,    not_completed,    mark_nothing};
spawn_node_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(spawn_node_hooks, g_hooks, DEFAULT_HOOKS);

spawn_node_hooks& spawn_node_hooks_get() { return g_hooks; }
void spawn_node_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
