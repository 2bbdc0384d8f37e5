/*
 * Assembles the running game by calling one installer function after another, each putting hooks,
 * tables or steps in place for code that runs later. The registrations of game_register come
 * first, so hooks the wiring adds to the same lists land behind them. Control then walks a fixed
 * array from top to bottom, and the first installer to return false ends the whole installation.
 * Nothing passes between installers as arguments or results, only through the lists and tables
 * they fill, so a line's position in the array is part of the program's behaviour.
 */
#include "game/game_wiring.h"

#include "app/startup_steps.h"
#include "game/activity_nodes_wiring.h"
#include "game/activity_services_wiring.h"
#include "game/ai_services_wiring.h"
#include "game/aim_wiring.h"
#include "game/alerts_wiring.h"
#include "game/ambient_population_wiring.h"
#include "game/ambient_vehicles_wiring.h"
#include "game/anim_tables_wiring.h"
#include "game/anim_wiring.h"
#include "game/app_wiring.h"
#include "game/audio_services_wiring.h"
#include "game/awareness_wiring.h"
#include "game/behaviour_hooks_wiring.h"
#include "game/boarding_wiring.h"
#include "game/camera_wiring.h"
#include "game/character_wiring.h"
#include "game/charges_wiring.h"
#include "game/civilians_join_wiring.h"
#include "game/console_commands.h"
#include "game/controls_wiring.h"
#include "game/convoy_wiring.h"
#include "game/cover_wiring.h"
#include "game/damage_wiring.h"
#include "game/danger_goals_wiring.h"
#include "game/destruction_wiring.h"
#include "game/dispatch_wiring.h"
#include "game/driving_wiring.h"
#include "game/effects_wiring.h"
#include "game/equipment_wiring.h"
#include "game/explosion_wiring.h"
#include "game/frame_passes.h"
#include "game/game_registry.h"
#include "game/hit_wiring.h"
#include "game/hits_wiring.h"
#include "game/human_render_wiring.h"
#include "game/interface_services_wiring.h"
#include "game/items_wiring.h"
#include "game/level_nodes_wiring.h"
#include "game/level_object_services_wiring.h"
#include "game/locomotion_wiring.h"
#include "game/look_wiring.h"
#include "game/movement_wiring.h"
#include "game/multiplayer_services_wiring.h"
#include "game/nav_agent_wiring.h"
#include "game/nav_obstacle_wiring.h"
#include "game/nav_repair_wiring.h"
#include "game/physics_wiring.h"
#include "game/player_wiring.h"
#include "game/population_wiring.h"
#include "game/progress_wiring.h"
#include "game/progression_wiring.h"
#include "game/projectile_wiring.h"
#include "game/region_wiring.h"
#include "game/reinforcement_wiring.h"
#include "game/render_wiring.h"
#include "game/road_network_wiring.h"
#include "game/roadblock_wiring.h"
#include "game/satellite_wiring.h"
#include "game/script_services_wiring.h"
#include "game/shot_wiring.h"
#include "game/spawn_node_wiring.h"
#include "game/spawn_request_wiring.h"
#include "game/spots_wiring.h"
#include "game/squad_wiring.h"
#include "game/throw_wiring.h"
#include "game/turret_wiring.h"
#include "game/utility_weapons_wiring.h"
#include "game/vehicle_damage_wiring.h"
#include "game/vehicle_mesh_wiring.h"
#include "game/vehicle_passes_wiring.h"
#include "game/vehicle_periphery_wiring.h"
#include "game/vehicle_routes_wiring.h"
#include "game/vehicle_services_wiring.h"
#include "game/walker_wiring.h"
#include "game/weapon_use_wiring.h"
#include "game/weapons_wiring.h"
#include "game/weather_wiring.h"
#include "game/world_level_wiring.h"
#include "game/world_state_services_wiring.h"
#include "game/world_state_tables_wiring.h"
#include "game/world_wiring.h"

// Reports the whole installation as a single yes or no. It keeps no record of having run: the
// guard against repetition sits inside game_register and covers the registrations alone, so each
// call that gets past it walks the installers from the top.
bool game_wiring_install() {
  // When main has made the registrations already, the static flag in game_register lets this
  // return true at once; a test that calls straight in gets them made here. Either way they
  // precede the installers, so the level-end hooks of destruction and the animation library are
  // listed ahead of "hits", which hit_wiring_install adds.
  if (!game_register()) return false;
  // One installer a line, in the order they must run. The services tables of the subsystems not
  // built yet follow the start-up steps: one installer for each asked subsystem.
  using installer = bool (*)();
  // The array takes its size from its entries, so a new installer needs its include and one line
  // here, and the place of that line decides when it runs. For example, hit_wiring_install inserts
  // start-up steps before the ones named "level objects" and "materials", and so stands after
  // startup_steps_register. The last entry, frame_passes_install, hands over the lists of passes,
  // hub hooks and world state steps, whose entries call into the subsystems wired above it.
  const installer installers[] = {
      startup_steps_register,
      // Every folder's console commands, before anything runs a console line.
      console_commands_register,
      vehicle_services_wiring_install,
      ai_services_wiring_install,
      danger_goals_wiring_install,
      audio_services_wiring_install,
      audio_startup_install,
      interface_services_wiring_install,
      interface_startup_wiring_install,
      multiplayer_services_wiring_install,
      civilians_join_wiring_install,
      world_state_services_wiring_install,
      script_services_wiring_install,
      script_runtime_wiring_install,
      activity_services_wiring_install,
      activity_manager_wiring_install,
      script_activity_services_wiring_install,
      script_point_damage_wiring_install,
      level_object_services_wiring_install,
      road_network_wiring_install,
      level_nodes_wiring_install,
      convoy_wiring_install,
      world_state_tables_wiring_install,
      region_wiring_install,
      squad_wiring_install,
      spawn_node_wiring_install,
      activity_nodes_wiring_install,
      roadblock_wiring_install,
      app_wiring_install,
      world_wiring_install,
      character_wiring_install,
      physics_wiring_install,
      render_wiring_register,
      destruction_wiring_register,
      vehicle_mesh_wiring_register,
      world_level_wiring_install,
      anim_wiring_register,
      camera_wiring_register,
      anim_tables_wiring_install,
      weather_wiring_install,
      effects_wiring_install,
      glass_wiring_install,
      weapons_wiring_install,
      explosion_wiring_install,
      movement_wiring_install,
      hit_wiring_install,
      equipment_wiring_install,
      locomotion_wiring_install,
      damage_wiring_install,
      controls_wiring_install,
      hits_wiring_install,
      shot_wiring_install,
      spots_wiring_install,
      vehicle_routes_wiring_install,
      nav_agent_wiring_install,
      nav_obstacle_wiring_install,
      nav_repair_wiring_install,
      player_wiring_install,
      throw_wiring_install,
      look_wiring_install,
      dispatch_wiring_install,
      human_render_wiring_install,
      progress_wiring_install,
      utility_weapons_wiring_install,
      cover_wiring_install,
      satellite_wiring_install,
      aim_wiring_install,
      charges_wiring_install,
      turret_wiring_install,
      items_wiring_install,
      weapon_use_wiring_install,
      projectile_wiring_install,
      walker_wiring_install,
      vehicle_damage_wiring_install,
      vehicle_passes_wiring_install,
      vehicle_periphery_wiring_install,
      awareness_wiring_install,
      alerts_wiring_install,
      boarding_wiring_install,
      population_wiring_install,
      ambient_population_wiring_install,
      progression_wiring_install,
      reinforcement_wiring_install,
      spawn_request_wiring_install,
      // World load: the AI's reset after the world state's and the population's, then the driving's.
      ai_world_reset_wiring_install,
      driving_wiring_install,
      behaviour_hooks_wiring_install,
      ambient_vehicles_wiring_install,
      frame_passes_install,
  };
  // Stops at the first failure and undoes nothing. If weather_wiring_install returned false, for
  // instance, everything listed above it would stay installed, while effects_wiring_install and
  // the rest down to frame_passes_install would not be called. The loop does not say which entry
  // refused, so an installer has to leave its own reason before it returns false.
  for (installer install : installers) {
    if (!install()) return false;
  }
  // Reached only when every installer in the list returned true.
  return true;
}
