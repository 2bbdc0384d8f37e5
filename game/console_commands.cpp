/*
 * Registers console commands by walking one constant table in which each row pairs a unit's name
 * with the function that adds its commands. The walk follows the table's order and stops at the
 * first row whose function returns false, leaving a message that names that row. Nothing is undone
 * on failure, so commands of the rows before it stay registered. A new unit needs its console
 * header included above and a row in the table; the loop itself doesn't change.
 */
#include "game/console_commands.h"
#include "script/script_console.h"

#include "ai/ai_script_services.h"
#include "ai/behaviour_state_console.h"
#include "ai/behaviours/behaviour_console.h"
#include "ai/behaviours/patrol_console.h"
#include "ai/behaviours/scripted_console.h"
#include "ai/campaign/mission_console.h"
#include "ai/campaign/reinforcement_console.h"
#include "ai/campaign/support_console.h"
#include "ai/campaign/world_state_console.h"
#include "ai/civilian/action_node_actions.h"
#include "ai/civilian/ambient_console.h"
#include "ai/civilian/vehicle_flight_console.h"
#include "ai/driving/driving_console.h"
#include "ai/goals/goal_console.h"
#include "ai/population/ambient_population_console.h"
#include "ai/population/spawn_console.h"
#include "ai/vehicle_actions/vehicle_console.h"
#include "app/cheat_console.h"
#include "app/console_on_play.h"
#include "audio/music.h"
#include "base/console.h"
#include "base/message.h"
#include "camera/camera_console.h"
#include "camera/camera_satellite.h"
#include "characters/npc_console.h"
#include "destruction/destruction_console.h"
#include "script/mission_flow.h"
#include "ui/activity_popup.h"
#include "ui/highlights.h"
#include "ui/target_marker_console.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/interaction/boarding_console.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_world.h"
#include "vehicles/walker/walker_console.h"
#include "weapons/turret_fire.h"
#include "weapons/weapon_console.h"
#include "world/level/saved_world.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/roadblock.h"
#include "world/level_objects/squad_console.h"

namespace {

// A row holds plain pointers to a literal and a free function, so the table is constant data with
// no state of its own. Whether a unit is already registered has to be remembered behind its add
// function, not here.
struct console_registration {
  const char* name;  // whose commands, for the failure's reason
  bool (*add)();     // registers them; a second call registers nothing again
};

// One row a unit, the folders in their order bottom first.
const console_registration REGISTRATIONS[] = {
    // app/
    {"cheats", cheat_console_register},
    {"console lines kept for play", console_on_play_register},
    // world/
    {"squads", squad_console_register},
    {"roadblocks", roadblock_console_register},
    {"convoys", convoy_console_register},
    {"restricted areas", restricted_area_console_register},
    {"saved world", saved_world_console_register},
    // destruction/
    {"destruction", destruction_console_register},
    // characters/
    {"characters", npc_console_register},
    // camera/
    {"camera", camera_console_register},
    {"satellite camera", satellite_console_commands_register},
    // weapons/
    {"weapons", weapon_console_register},
    {"turrets", turret_console_register},
    // vehicles/
    {"vehicle tables", vehicles_reload_console_register},
    {"vehicle damage", vehicle_damage_console_register},
    {"vehicle doors", vehicle_door_console_register},
    {"boarding", boarding_console_register},
    {"automobile drive", automobile_drive_console_register},
    {"automobile horn", automobile_horn_console_register},
    {"walker", walker_console_register},
    {"flyer", flyer_console_register},
    // ai/
    {"ai goals", ai_goal_console_register},
    {"ai behaviour state", ai_behaviour_console_register},
    {"ai script services", ai_script_console_register},
    {"behaviours", behaviour_console_register},
    {"scripted behaviours", scripted_console_register},
    {"patrols", patrol_console_register},
    {"action nodes", action_node_console_register},
    {"ambient characters", ambient_console_register},
    {"vehicle flight", vehicle_flight_console_register},
    {"vehicle actions", vehicle_actions_console_register},
    {"driving", driving_console_register},
    {"ambient population", ambient_population_console_register},
    {"spawn requests", spawn_console_register},
    {"world state", world_state_console_register},
    {"reinforcements", reinforcement_console_register},
    {"continuous support and tanks", support_console_register},
    {"missions", mission_console_register},
    {"mission flow", mission_flow_console_register},
    {"mission scripts", script_console_register},
    // audio/
    {"music", music_console_register},
    // ui/
    {"ground markers", target_marker_console_register},
    {"highlights", highlight_console_register},
    {"activity result popup", activity_popup_console_register},
};

}  // namespace

bool console_commands_register() {
  // A repeated call starts again from the first row and calls each add function anew, so a
  // function put in the table must accept being called twice and still return true when its
  // commands are already there.
  for (const console_registration& r : REGISTRATIONS) {
    if (!r.add()) {
      // The name lands in the middle of the sentence, which is why the rows use short lower-case
      // phrases: the row "squads" gives "The squads console commands could not be registered". An
      // add function reports only true or false, so the reason given here is the same for every
      // row: the console's capacity.
      msg_set("The %s console commands could not be registered: the console holds at most %d commands", r.name,
              CONSOLE_MAX_COMMANDS);
      // Rows after the failed one are not tried, so the message keeps naming the first failure.
      return false;
    }
  }
  return true;
}
