#include "vehicles/vehicle_hooks.h"

#include "base/hook_table.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"

namespace {

// The defaults until the game installs the AI's driving layer: the row's braking and cornering
// limits and the spawn speed are copied into the driving record and nothing else of it is filled.
void drive_init(vehicle* v, vehicle_ai_drive* drive) {
  const float speed = drive->initial_speed;
  *drive = vehicle_ai_drive{};
  drive->initial_speed = speed;
  if (!v || !v->info) return;
  drive->max_braking_decel = v->info->ai_max_braking_decel;
  drive->max_radial_accel = v->info->ai_max_radial_accel;
}
// No claims to give back, no path record, no vehicle pass or lists, no obstacle (-1), nobody
// follows the player, nothing steers and nothing swerves.
void drive_release(vehicle*, vehicle_ai_drive*) {}
void path_release(vehicle*) {}
void vehicles_pass() {}
void vehicle_lists_reset() {}
int32_t nav_obstacle_register(object_handle, int) { return -1; }
void nav_obstacle_unregister(int32_t) {}
bool ai_follows_player(object_handle) { return false; }
void drive_follow_path(vehicle*) {}
void no_swerve(vehicle*) {}
// The driving layer's own drive step (the drive orders' follow-path step above) does the blocked
// check and the route position, and its junctions are the only claims it keeps: the three later
// steps have nothing left to do and the claims hold.
void drive_check_blocked(vehicle*) {}
void drive_update_road_position(vehicle*) {}
bool drive_update_claims(vehicle*) { return true; }
// A vehicle keeps no navigation cell of its own: nothing to refresh when one moves.
void nav_refresh_moved(vehicle*) {}

constexpr vehicle_ai_hooks AI_DEFAULTS{drive_init,
                                       drive_release,
                                       path_release,
                                       vehicles_pass,
                                       vehicle_lists_reset,
                                       nav_obstacle_register,
                                       nav_obstacle_unregister,
                                       ai_follows_player,
                                       drive_follow_path,
                                       drive_check_blocked,
                                       drive_update_road_position,
                                       drive_update_claims,
                                       nav_refresh_moved,
                                       no_swerve};
vehicle_ai_hooks g_ai = AI_DEFAULTS;

// The defaults until the game installs the vehicles' turrets, occupants, damage, cover, tracks
// and engine sounds: each of these does nothing.
void nothing(vehicle*) {}
bool no_occupants(vehicle*) { return false; }
int32_t no_sound(vehicle*, bool) { return -1; }
void no_stop(vehicle*, bool, bool) {}
bool not_playing(int32_t) { return false; }

constexpr vehicle_object_hooks OBJECT_DEFAULTS{nothing, nothing,      nothing, nothing, nothing, nothing,
                                               nothing, no_occupants, nothing, nothing, nothing, no_sound,
                                               no_stop, not_playing,  nothing, nothing, nothing};
vehicle_object_hooks g_object = OBJECT_DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(vehicle_ai_hooks, g_ai, AI_DEFAULTS);
HOOK_TABLE_DEFINE(vehicle_object_hooks, g_object, OBJECT_DEFAULTS);

vehicle_ai_hooks& vehicle_ai_hooks_get() { return g_ai; }
void vehicle_ai_hooks_reset() { g_ai = AI_DEFAULTS; }
vehicle_object_hooks& vehicle_object_hooks_get() { return g_object; }
void vehicle_object_hooks_reset() { g_object = OBJECT_DEFAULTS; }
