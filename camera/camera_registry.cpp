/*
 * Registers the camera folder's debug variables, checks and hook tables in one call. The first
 * call does the work behind a static flag, and any later call returns true at once without
 * registering anything again. The tweak registrations run first and report nothing, so the result
 * depends only on the two checks and the hook tables.
 */
#include "camera/camera_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "camera/camera_follow.h"
#include "camera/camera_satellite.h"
#include "camera/camera_shake.h"
#include "camera/camera_views.h"
#include "camera/controls/control_actions.h"
#include "camera/demo_camera.h"
#include "camera/multiplayer_stand_ins.h"
#include "camera/player_actions.h"
#include "camera/player_movement.h"

bool camera_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  camera_multiplayer_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(camera_context_hooks),
      HOOK_TABLE(satellite_services),
      HOOK_TABLE(camera_subject_hooks),
      HOOK_TABLE(player_dispatch_hooks),
      HOOK_TABLE(camera_ai_services),
      HOOK_TABLE(camera_vehicle_services),
  };
  // clang-format on
  camera_follow_tweaks_register();
  demo_camera_tweaks_register();
  player_actions_tweaks_register();
  camera_satellite_tweaks_register();
  player_movement_tweaks_register();
  control_frame_tweaks_register();
  // The && chain stops at the first failure: the hook tables are registered only after both checks
  // have succeeded.
  return camera_shake_check_register() && camera_views_check_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
