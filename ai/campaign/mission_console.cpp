#include "ai/campaign/mission_console.h"

#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/civilians_join.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_resources.h"
#include "app/mission_flow.h"
#include "base/console.h"
#include "base/message.h"
#include "services/activity_services.h"

namespace {

// mission_start NAME: the mission runs (added to the table when it is not there) and the spawn
// type sets lock to its spawn resource.
// MINIMAL: the mission scripts subsystem: the mission table and its "resource_reservation"; a
// mission's resource is the one of its own name, else "Default".
void mission_start_command() {
  const char* name = console_arg(0);
  if (console_current_mode() != console_mode::run || !name) {
    msg_set("%s", "Usage: mission_start NAME\nRuns the mission and locks the spawn type sets to its resource.\n");
    return;
  }
  const int index = mission_add(name, MISSION_FLAG_UNLOCKED);
  if (index < 0) return;
  mission_flow.running_mission = index;
  mission_at(index)->started = MISSION_STARTED;
  viz_progression_mission_set(viz_progression_here());
  spawn_types_lock(spawn_resource_find_or_default(name));
  // A mission brings its own help: the allied fighters stay away until it ends.
  korrid_reinforcements_set_disabled(true);
  activity_services_get().mission_started();
  msg_set("mission_start: %s, types %s\n", name, spawn_types_ready() ? "ready" : "loading");
}

void mission_end_command() {
  if (console_current_mode() != console_mode::run) return;
  if (mission_record* m = mission_current()) m->started = 0;
  mission_flow.running_mission = -1;
  ambient_vehicles_set_disabled(false);
  korrid_reinforcements_set_disabled(false);
  reinforcements_set_disabled(false);
  korrid_mission_end();
  spawn_types_unlock();
  spawn_types_preload_nearest_nodes();
  activity_services_get().mission_ended();
  msg_set("%s", "mission_end\n");
}

void draft_mode_command() { korrid_draft_mode_start(); }

}  // namespace

bool mission_console_register() {
  return (console_find("mission_start") ||
          console_command_create("mission_start", "mission_start NAME", 0, mission_start_command)) &&
         (console_find("mission_end") ||
          console_command_create("mission_end", "mission_end", 0, mission_end_command)) &&
         (console_find("mission_draft_mode") ||
          console_command_create("mission_draft_mode", "mission_draft_mode", 0, draft_mode_command));
}
