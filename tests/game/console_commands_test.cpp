// The game's console commands after its wiring: every command of the folders' registrations that
// game/console_commands.cpp lists is there under its name (a command lost when its code moved is
// missed here), the wiring adds none that this table does not name, and registering the list again
// adds nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "base/console.h"
#include "base/message.h"
#include "game/console_commands.h"
#include "game/game_wiring.h"
#include "tests/game/fork_record.h"

namespace {

// Every command the list registers, by the folder that owns it.
const char* const COMMANDS[] = {
    // app/
    "cheat",
    "on_play",
    "on_frame",
    // world/
    "squad_place",
    "spawn_roadblock",
    "convoy_spawn",
    "restricted_area_enable",
    "restricted_area_disable",
    "checkpoint",
    // destruction/
    "explode",
    "explode_at",
    // characters/
    "npc_place",
    "npc_move",
    // camera/
    "camera_look_at",
    "teleport_player",
    "satellite_camera_start",
    "satellite_camera_stop",
    "satellite_camera_show_disconnect_screen",
    "satellite_camera_set_target",
    "satellite_camera_max_range",
    "satellite_set_weapon_source",
    // weapons/
    "fire_at",
    "give_weapon",
    "turret_start_autofire",
    "turret_stop_autofire",
    // vehicles/
    "vehicle_tables_reload",
    "vehicle_damage",
    "vehicle_ignite",
    "vehicle_door",
    "vehicle_enter",
    "vehicle_exit",
    "vehicle_drive",
    "vehicle_horn",
    "walker_walk",
    "walker_strike",
    "flyer_goto",
    "flyer_move",
    "flyer_face",
    "flyer_stop",
    // ai/
    "ai_goals",
    "ai_ignore_player",
    "ai_behaviour",
    "set_priority_target",
    "set_vehicle_turrets_enabled_for_npcs",
    "set_npc_only_ride_with_player",
    "play_animation",
    "turn_and_play_animation",
    "human_look_at_start",
    "human_look_at_stop",
    "npc_despawn",
    "spawn_trapped_npc",
    "player_free_trapped_npc",
    "spawn_vururedo_lookout",
    "spawn_saboteur",
    "custom_action_wounded_follow",
    "old_coot_tell_story",
    "orders_terrorize",
    "orders_terrorize_spawn",
    "orders_terrorize_attack_chance",
    "patrol_pause",
    "patrol_unpause",
    "force_npc_use_action_node",
    "npc_ambient",
    "npc_seat",
    "set_global_vehicle_driver_panic",
    "npc_drive_to",
    "npc_leave_vehicle",
    "npc_chase",
    "orders_fodder",
    "drive_to",
    "ambient_stats",
    "ambient_vehicles_disabled",
    "mission_lock_ped_level",
    "mission_lock_veh_level",
    "ambient_prop_give",
    "ambient_prop_drop",
    "spawn_npc",
    "spawn_vehicle",
    "spawn_types_ready",
    "alert_level",
    "alert_value",
    "alert_bounds",
    "alert_bounds_reset",
    "morale_change",
    "viz_control_change",
    "temporary_morale_start",
    "temporary_morale_end",
    "morale_offset",
    "orders_attack",
    "orders_defend",
    "orders_patrol",
    "squad_track",
    "disable_reinforcements",
    "enable_reinforcements",
    "disable_korrid_reinforcement",
    "continuous_support_start",
    "continuous_support_update",
    "continuous_support_end",
    "attack_buildings",
    "mission_start",
    "mission_end",
    "mission_draft_mode",
    "script_user_event",
    // audio/
    "music_state",
    // ui/
    "target_marker_add",
    "target_marker_remove",
    "highlight_add",
    "activity_popup",
};
constexpr int COMMAND_COUNT = static_cast<int>(std::size(COMMANDS));

// What the wired copy of the process found, taken in a forked copy: the wiring adds hub hooks and
// start-up steps that a game run later in this process must not find twice.
struct wiring_record {
  bool installed = false;
  bool registered_again = false;
  int there_before = 0;  // of the table's commands, before the wiring
  int added = 0;         // commands the wiring added
  int added_again = 0;   // commands the list's second registration added
  bool found[COMMAND_COUNT] = {};
  char message[256] = {};
};

wiring_record wired_record() {
  wiring_record record;
  return fork_record(&record, [&] {
    for (const char* name : COMMANDS) record.there_before += console_find(name) != nullptr;
    const int before = console_command_count();
    record.installed = game_wiring_install();
    if (!record.installed) std::snprintf(record.message, sizeof record.message, "%s", thread_scratch_text());
    record.added = console_command_count() - before;
    for (int i = 0; i < COMMAND_COUNT; ++i) record.found[i] = console_find(COMMANDS[i]) != nullptr;
    const int wired = console_command_count();
    record.registered_again = console_commands_register();
    record.added_again = console_command_count() - wired;
  });
}

TEST(console_commands, after_the_wiring_every_listed_command_is_there_and_no_other_was_added) {
  const wiring_record r = wired_record();
  ASSERT_TRUE(r.installed) << r.message;
  for (int i = 0; i < COMMAND_COUNT; ++i) EXPECT_TRUE(r.found[i]) << COMMANDS[i] << " is not registered";
  EXPECT_EQ(r.added, COMMAND_COUNT - r.there_before) << "the wiring registers commands this table does not name";
  EXPECT_TRUE(r.registered_again);
  EXPECT_EQ(r.added_again, 0) << "a second registration of the list added commands";
}

}  // namespace
