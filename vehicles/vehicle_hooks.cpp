#include "vehicles/vehicle_hooks.h"

#include "base/hook_table.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"

namespace {

// MINIMAL: the AI subsystem's driving record is not built: the row's braking and cornering limits
// and the spawn speed are copied here; nothing else of the record is filled.
void drive_init(vehicle* v, vehicle_ai_drive* drive) {
  const float speed = drive->initial_speed;
  *drive = vehicle_ai_drive{};
  drive->initial_speed = speed;
  if (!v || !v->info) return;
  drive->max_braking_decel = v->info->ai_max_braking_decel;
  drive->max_radial_accel = v->info->ai_max_radial_accel;
}
// MINIMAL: the AI subsystem holds no claims on roads or spots yet: nothing to give back.
void drive_release(vehicle*, vehicle_ai_drive*) {}
// MINIMAL: the AI subsystem keeps no path records of vehicles yet.
void path_release(vehicle*) {}
// MINIMAL: the AI subsystem's vehicle pass and lists are not built: no change.
void vehicles_pass() {}
void vehicle_lists_reset() {}
// MINIMAL: the navigation mesh subsystem's obstacles are not built: no obstacle (-1).
int32_t nav_obstacle_register(object_handle, int) { return -1; }
void nav_obstacle_unregister(int32_t) {}
// MINIMAL: the AI subsystem's leaders are not built: nobody follows the player.
bool ai_follows_player(object_handle) { return false; }
// MINIMAL: the AI subsystem's vehicle driving (path following, blocking, road position, claims)
// is not built: nothing steers and the claims hold.
void drive_follow_path(vehicle*) {}
void drive_check_blocked(vehicle*) {}
void drive_update_road_position(vehicle*) {}
bool drive_update_claims(vehicle*) { return true; }
// MINIMAL: the navigation mesh subsystem's cell refresh of a moved vehicle is not built: nothing.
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
                                       nav_refresh_moved};
vehicle_ai_hooks g_ai = AI_DEFAULTS;

// Until the turrets, occupants, damage, cover, tracks and engine sounds of the vehicles land,
// each of these does nothing (those later pieces install theirs).
void nothing(vehicle*) {}
bool no_occupants(vehicle*) { return false; }
int32_t no_sound(vehicle*, bool) { return -1; }
void no_stop(vehicle*, bool, bool) {}
bool not_playing(int32_t) { return false; }

constexpr vehicle_object_hooks OBJECT_DEFAULTS{nothing, nothing,      nothing, nothing, nothing, nothing,
                                               nothing, no_occupants, nothing, nothing, nothing, no_sound,
                                               no_stop, not_playing,  nothing, nothing, nothing, nothing};
vehicle_object_hooks g_object = OBJECT_DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(vehicle_ai_hooks, g_ai, AI_DEFAULTS);
HOOK_TABLE_DEFINE(vehicle_object_hooks, g_object, OBJECT_DEFAULTS);

vehicle_ai_hooks& vehicle_ai_hooks_get() { return g_ai; }
void vehicle_ai_hooks_reset() { g_ai = AI_DEFAULTS; }
vehicle_object_hooks& vehicle_object_hooks_get() { return g_object; }
void vehicle_object_hooks_reset() { g_object = OBJECT_DEFAULTS; }
