// The atom names of the script files, each with the unit of atoms that registers it: every name already
// registered has the kinds and signature it is documented with, nothing
// else is registered, and the names still to come are counted (the list must end empty).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "script/script_atoms.h"

namespace {

// Holds the registry of script atoms against tables written by hand, in both directions. Each
// listed name is looked up, and landed() decides from its unit whether it must be found or must be
// absent; what is found then has its kinds and signature compared. A last walk over the registry
// catches atoms that no table names. The cases only read the registry, so registration has to be
// finished before they run. A new atom needs its row here, and a new unit needs its name in
// landed(), or the comparison fails.
struct named_atom {
  // Serves both as the lookup key and as the entry in the set of known names. The set compares
  // exact spelling, capitals included, so player_completed_GoT must be written just as the
  // registry returns it.
  const char* name;
  const char* unit;  // the unit of atoms that registers it
};

// Actions carry their result kind in the same row as the name. Functions have theirs in SIGNATURES
// instead, and for events no result kind is compared, so those two lists make do with named_atom.
struct named_action {
  const char* name;
  const char* unit;  // the unit of atoms that registers it
  // Compared with the descriptor's result_kind once the action is found. For spawn_timer that
  // means 22 is checked, as its unit has landed. For air_bomb_start_stationary the 23 waits: its
  // unit is not in landed(), the lookup has to give null, and the loop moves on before it reaches
  // the comparison.
  int32_t result_kind;
};

// Functions (70), in registration order.
const named_atom FUNCTIONS[] = {
    {"and", "logic functions"},
    {"or", "logic functions"},
    {"not", "logic functions"},
    {"equal", "logic functions"},
    {"not_equal", "logic functions"},
    {"less", "logic functions"},
    {"less_or_equal", "logic functions"},
    {"greater", "logic functions"},
    {"greater_or_equal", "logic functions"},
    {"then", "logic functions"},
    {"add", "logic functions"},
    {"subtract", "logic functions"},
    {"multiply", "logic functions"},
    {"divide", "logic functions"},
    {"random", "logic functions"},
    {"get_alert_level", "player queries"},
    {"get_alert_value", "player queries"},
    {"get_vehicle_hitpoints", "object queries"},
    {"player_in_car", "player queries"},
    {"player_in_specific_car", "player queries"},
    {"player_in_any_car", "player queries"},
    {"player_in_turret", "player queries"},
    {"player_in_any_turret", "player queries"},
    {"player_in_building", "player queries"},
    {"player_in_trigger_region", "player queries"},
    {"object_in_trigger_region", "object queries"},
    {"player_in_restricted_area", "player queries"},
    {"player_in_zone", "player queries"},
    {"player_in_radius", "player queries"},
    {"player_in_npc_los", "player queries"},
    {"player_has_radiation_upgrade", "player queries"},
    {"player_has_purchased_nano_forge", "player queries"},
    {"player_completed_GoT", "player queries"},
    {"num_missions_complete", "player queries"},
    {"district_control", "player queries"},
    {"district_specific_control", "player queries"},
    {"player_squad_size", "player queries"},
    {"air_bomb_running", "player queries"},
    {"mission_is_active", "player queries"},
    {"activity_is_active", "player queries"},
    {"get_player_handle", "player queries"},
    {"get_player_vehicle_handle", "player queries"},
    {"get_active_courier_squad_handle", "player queries"},
    {"get_npc_by_name", "object queries"},
    {"get_npc_from_spawn_object", "object queries"},
    {"get_squad_from_spawn_object", "object queries"},
    {"get_vehicle_from_squad", "object queries"},
    {"get_vehicle_from_convoy", "object queries"},
    {"get_vehicle_from_spawn_object", "object queries"},
    {"get_vehicle_from_vrail", "player queries"},
    {"vrail_get_patrol_squad", "player queries"},
    {"get_turret_from_spawn_object", "object queries"},
    {"get_nearest_npc_on_team", "player queries"},
    {"npc_is_alive", "object queries"},
    {"npc_is_in_specific_vehicle", "object queries"},
    {"vehicle_is_functional", "object queries"},
    {"squad_vehicle_is_functional", "object queries"},
    {"vehicle_is_usable", "object queries"},
    {"player_is_damaged", "player queries"},
    {"get_driver_from_vehicle", "object queries"},
    {"squad_exists", "object queries"},
    {"squads_are_alive", "object queries"},
    {"human_is_playing_voice_line", "object queries"},
    {"human_is_assigned_custom_behavior", "object queries"},
    {"timer_has_less_time_remaining", "player queries"},
    {"player_ammo_type_is_full", "player queries"},
    {"turret_is_functional", "object queries"},
    {"mover_is_moving_or_tipped", "object queries"},
    {"human_is_being_rendered", "object queries"},
    {"get_team_dispositions", "player queries"},
};

// Events (75).
const named_atom EVENTS[] = {
    {"building_damaged", "event atoms"},
    {"num_buildings_damaged", "event atoms"},
    {"building_damaged_by_explosion_type", "event atoms"},
    {"player_damaged_by_explosion_type", "event atoms"},
    {"building_destroyed", "event atoms"},
    {"salvage_created", "basic atoms"},
    {"num_buildings_destroyed", "event atoms"},
    {"user_event", "event atoms"},
    {"weapon_acquired", "event atoms"},
    {"ammo_acquired", "event atoms"},
    {"item_acquired", "event atoms"},
    {"raid_status_change", "event atoms"},
    {"ha_defender_change", "event atoms"},
    {"activity_status_change", "event atoms"},
    {"raid_complete", "event atoms"},
    {"mission_vrail_completed", "basic atoms"},
    {"squad_killed", "event atoms"},
    {"squad_member_killed", "event atoms"},
    {"turret_destroyed", "event atoms"},
    {"vehicle_destroyed", "event atoms"},
    {"human_dead", "event atoms"},
    {"human_type_dead", "event atoms"},
    {"dialogue_line_started", "event atoms"},
    {"dialogue_line_finished", "event atoms"},
    {"sub_piece_damaged", "event atoms"},
    {"viz_control_lowered", "event atoms"},
    {"civilian_morale_lowered", "event atoms"},
    {"civilian_morale_raised", "event atoms"},
    {"alert_level_raised", "event atoms"},
    {"player_enter_trigger_region", "event atoms"},
    {"object_enter_trigger_region", "event atoms"},
    {"continuous_attack_num_squads_reached_end", "event atoms"},
    {"player_exit_trigger_region", "event atoms"},
    {"object_exit_trigger_region", "event atoms"},
    {"player_enter_restricted_area", "event atoms"},
    {"player_exit_restricted_area", "event atoms"},
    {"player_kills_any_vehicle", "basic atoms"},
    {"player_kills_vehicle", "event atoms"},
    {"player_kills_vehicle_team", "event atoms"},
    {"player_kills_npc", "event atoms"},
    {"nearest_road_becomes_blocked", "event atoms"},
    {"bridge_becomes_unusable", "event atoms"},
    {"player_kills_vehicle_team_from_vehicle", "event atoms"},
    {"player_damages_vehicle", "event atoms"},
    {"squad_members_despawned", "event atoms"},
    {"npc_despawned", "event atoms"},
    {"vehicle_damage_threshold", "event atoms"},
    {"player_enters_any_vehicle", "basic atoms"},
    {"player_exits_any_vehicle", "basic atoms"},
    {"player_enters_vehicle", "event atoms"},
    {"player_exits_vehicle", "event atoms"},
    {"npc_enters_player_vehicle", "event atoms"},
    {"squad_any_member_enters_vehicle", "event atoms"},
    {"npc_anyone_enters_vehicle", "event atoms"},
    {"mission_success", "basic atoms"},
    {"mission_specific_success", "event atoms"},
    {"mission_failure", "basic atoms"},
    {"mission_specific_failure", "event atoms"},
    {"timer_elapsed", "event atoms"},
    {"objective_complete", "event atoms"},
    {"mission_objective_complete", "event atoms"},
    {"player_under_attack", "event atoms"},
    {"vehicle_under_attack", "event atoms"},
    {"vehicle_under_attack_any_npc", "event atoms"},
    {"player_fires_weapon_or_detonates", "basic atoms"},
    {"patrol_any_squad_reached_node", "event atoms"},
    {"patrol_squad_reached_node", "event atoms"},
    {"squad_members_spawned", "event atoms"},
    {"walker_mount_vehicle", "event atoms"},
    {"player_used_action_node", "event atoms"},
    {"player_started_action_node", "event atoms"},
    {"player_gets_num_salvage", "event atoms"},
    {"satellite_reaches_target", "event atoms"},
    {"player_enters_critical_area", "basic atoms"},
    {"human_stopped_being_rendered", "event atoms"},
};

// Actions (340), with the kind of result each gives.
const named_action ACTIONS[] = {
    {"debug_console_command", "hud messages", 0},
    {"post_radio_message", "basic atoms", 0},
    {"play_radio_message_on_human", "basic atoms", 0},
    {"play_radio_message_on_team", "basic atoms", 0},
    {"play_radio_message_on_persona", "basic atoms", 0},
    {"play_voice_line_on_human", "voice and music", 0},
    {"play_voice_line_on_player", "voice and music", 0},
    {"play_voice_line_on_persona", "voice and music", 0},
    {"play_voice_line_on_pa", "voice and music", 0},
    {"play_unlocking_voice_line_on_human", "voice and music", 0},
    {"briefing_start_voice", "voice and music", 0},
    {"add_dialogue_line_on_human", "voice and music", 0},
    {"add_dialogue_line_on_player", "voice and music", 0},
    {"add_dialogue_line_on_persona", "voice and music", 0},
    {"add_dialogue_line_on_pa", "voice and music", 0},
    {"stop_dialogue", "voice and music", 0},
    {"stop_all_dialogue", "voice and music", 0},
    {"enable_dialogue", "voice and music", 0},
    {"disable_non_pain_voice_lines", "voice and music", 0},
    {"post_message", "basic atoms", 0},
    {"public_address_add_speakers", "voice and music", 0},
    {"public_address_remove_speakers", "voice and music", 0},
    {"public_address_override_ambient", "voice and music", 0},
    {"public_address_stop_ambient", "voice and music", 0},
    {"public_address_restore_ambient", "voice and music", 0},
    {"kiosk_unlock_line", "voice and music", 0},
    {"add_objective", "objectives", 0},
    {"remove_objective", "objectives", 0},
    {"complete_objective", "objectives", 0},
    {"complete_objective_silent", "objectives", 0},
    {"add_objective_icon", "objectives", 0},
    {"add_mission_objective", "objectives", 0},
    {"remove_mission_objective", "objectives", 0},
    {"complete_mission_objective", "objectives", 0},
    {"complete_mission_objective_silent", "objectives", 0},
    {"add_mission_objective_icon", "objectives", 0},
    {"add_player_marker", "objectives", 0},
    {"remove_player_marker", "objectives", 0},
    {"add_mission_objective_icon_closest", "objectives", 0},
    {"remove_objective_icon", "objectives", 0},
    {"mission_add_ground_marker_offset", "objectives", 0},
    {"mission_add_ground_marker_action_node", "objectives", 0},
    {"mission_add_ground_marker_vehicle_entry", "objectives", 0},
    {"mission_remove_ground_marker", "objectives", 0},
    {"mission_draft_mode", "mission flow", 0},
    {"mission_lock_ped_level", "mission flow", 0},
    {"mission_lock_veh_level", "mission flow", 0},
    {"objective_highlight_add_list", "objectives", 0},
    {"objective_highlight_remove_list", "objectives", 0},
    {"objective_highlight_add_func", "objectives", 0},
    {"objective_highlight_remove_func", "objectives", 0},
    {"post_event", "mission flow", 0},
    {"mission_restore_object", "activity framework", 0},  // one implementation with activity_restore_object
    {"activity_restore_object", "activity framework", 0},
    {"activity_spawn", "activity framework", 0},
    {"activity_set_spawn", "activity framework", 0},
    {"activity_disable_diversions", "activity framework", 0},
    {"raid_register_object", "activities", 0},
    {"start_vrail", "basic atoms", 0},
    {"vrail_set_spawn_region", "activities", 0},
    {"vrail_clear_spawn_region", "activities", 0},
    {"vrail_play_next_story_section", "activities", 0},
    {"mover_set_visible_over_fow", "objectives", 0},
    {"start_mission_vrail", "activities", 0},
    {"start_mission_vrail_manual", "activities", 0},
    {"riding_shotgun_start", "activities", 0},
    {"disable_convoys_except", "activities", 0},
    {"disable_convoy", "activities", 0},
    {"disable_all_convoys", "activities", 0},
    {"spawn_convoy", "activities", 0},
    {"spawn_courier", "activities", 0},
    {"vrail_chase_vehicle_count", "activities", 0},
    {"start_raid", "activities", 0},
    {"set_raid_regions", "activities", 0},
    {"release_squad_to_manager", "activity framework", 0},
    {"courier_escape", "activities", 0},
    {"asd_setup_bomber", "basic atoms", 0},
    {"spawn_roadblock", "activities", 0},
    {"add_icon", "objectives", 0},
    {"remove_icon", "objectives", 0},
    {"air_bomb_start_stationary", "air bombs", 23},
    {"air_bomb_start_following", "air bombs", 23},
    {"air_bomb_stop", "air bombs", 0},
    {"air_bomb_stop_type", "air bombs", 0},
    {"air_bomb_stop_all", "air bombs", 0},
    {"air_bomb_avoid_list_add", "air bombs", 0},
    {"air_bomb_avoid_list_remove", "air bombs", 0},
    {"air_bomb_avoid_list_clear", "air bombs", 0},
    {"air_bomb_attack_list_add", "air bombs", 0},
    {"air_bomb_attack_list_remove", "air bombs", 0},
    {"air_bomb_attack_list_clear", "air bombs", 0},
    {"air_bomb_destroy_target", "air bombs", 0},
    {"air_bomb_kill_player", "air bombs", 0},
    {"air_bomb_hit_target", "air bombs", 0},
    {"cap_alert_level", "world metrics", 0},
    {"raise_alert_level", "world metrics", 0},
    {"lower_alert_level", "world metrics", 0},
    {"raise_alert_value", "world metrics", 0},
    {"lower_alert_value", "world metrics", 0},
    {"clear_player_weapons", "player and vehicles", 0},
    {"propaganda_destroyed", "basic atoms", 0},
    {"building_destroyed_message", "hud messages", 0},
    {"new_target_available", "hud messages", 0},
    {"upgrade_unlock_level", "player and vehicles", 0},
    {"player_enter_radiation", "player and vehicles", 0},
    {"player_exit_radiation", "player and vehicles", 0},
    {"give_player_weapon", "player and vehicles", 0},
    {"npc_give_weapon_and_equip", "player and vehicles", 0},
    {"add_weapon_to_arsenal", "player and vehicles", 0},
    {"set_building_owner", "world objects", 0},
    {"building_show_damage_on_minimap", "objectives", 0},
    {"effect_spawn", "world objects", 4},
    {"effect_spawn_at_script_point", "world objects", 4},
    {"explosion_spawn", "world objects", 0},
    {"explosion_spawn_at_script_point", "world objects", 0},
    {"remove_effect", "world objects", 0},
    {"attack_buildings", "attacks and support", 0},
    {"lower_viz_control", "world metrics", 0},
    {"lower_viz_control_at_object", "world metrics", 0},
    {"set_civilian_morale", "world metrics", 0},
    {"disable_threaten_actions", "ai settings", 0},
    {"lower_civilian_morale", "world metrics", 0},
    {"raise_civilian_morale", "world metrics", 0},
    {"temporary_morale_start", "world metrics", 0},
    {"temporary_morale_end", "world metrics", 0},
    {"temporary_morale_set", "world metrics", 0},
    {"temporary_morale_increase", "world metrics", 0},
    {"temporary_morale_decrease", "world metrics", 0},
    {"morale_offset_set", "world metrics", 0},
    {"morale_offset_increase", "world metrics", 0},
    {"morale_offset_decrease", "world metrics", 0},
    {"safehouse_enable", "world objects", 0},
    {"safehouse_disable", "world objects", 0},
    {"safehouse_activity_enable", "world objects", 0},
    {"safehouse_activity_disable", "world objects", 0},
    {"safehouse_disable_until_stream", "world objects", 0},
    {"safehouse_set_visible", "world objects", 0},
    {"safehouse_despawn_squad", "world objects", 0},
    {"enable_restricted_area", "world objects", 0},
    {"disable_restricted_area", "world objects", 0},
    {"delete_chunk", "world objects", 0},
    {"restore_object", "world objects", 0},
    {"mission_terminate", "mission flow", 0},
    {"mission_success", "mission flow", 0},
    {"mission_failure", "mission flow", 0},
    {"mission_set_failed", "mission flow", 0},
    {"mission_set_unique_data", "mission flow", 0},
    {"mission_clear_unique_data", "mission flow", 0},
    {"satellite_camera_position", "basic atoms", 0},
    {"satellite_camera_start", "mission flow", 0},
    {"satellite_camera_stop", "mission flow", 0},
    {"satellite_camera_show_disconnect_screen", "mission flow", 0},
    {"satellite_camera_set_target", "mission flow", 0},
    {"satellite_camera_max_range", "mission flow", 0},
    {"satellite_set_weapon_source", "mission flow", 0},
    {"satellite_temp_message", "mission flow", 0},
    {"spawn_timer", "timers", 22},
    {"remove_timer", "timers", 0},
    {"set_timer", "timers", 0},
    {"add_time_to_timer", "timers", 0},
    {"display_timer", "timers", 0},
    {"hide_timer", "timers", 0},
    {"pause_timer", "timers", 0},
    {"unpause_timer", "timers", 0},
    {"log_objective_complete", "basic atoms", 0},
    {"vehicle_bomb_arm", "player and vehicles", 0},
    {"set_npc_hitpoints", "spawning", 0},
    {"set_vehicle_hitpoints", "player and vehicles", 0},
    {"trigger_region_create", "world objects", 4},
    {"trigger_region_remove", "world objects", 0},
    {"walker_spawn_enable", "spawning", 0},
    {"trigger_region_enable", "world objects", 0},
    {"trigger_region_enable_list", "world objects", 0},
    {"trigger_region_disable", "world objects", 0},
    {"trigger_region_disable_list", "world objects", 0},
    {"release_mission_hostage", "mission flow", 0},
    {"spawn_vehicle_hostage", "spawning", 4},
    {"disable_safehouse_vip", "spawning", 0},
    {"spawn_trapped_npc", "spawning", 4},
    {"player_free_trapped_npc", "spawning", 0},
    {"spawn_jailed_npc", "spawning", 4},
    {"custom_action_wounded_follow", "ai settings", 0},
    {"player_free_jailed_npc", "spawning", 0},
    {"spawn_vururedo_lookout", "spawning", 4},
    {"spawn_saboteur", "spawning", 4},
    {"disable_spawn_node", "mission flow", 0},
    {"spawn_npc", "spawning", 4},
    {"spawn_squad", "spawning", 4},
    {"disable_team_squad_spawns", "spawning", 0},
    {"enable_team_squad_spawns", "spawning", 0},
    {"spawn_squad_with_icons", "spawning", 4},
    {"set_squad_icons", "spawning", 0},
    {"spawn_near_squad", "spawning", 4},
    {"korrid_squad_despawn", "spawning", 0},
    {"squad_despawn", "spawning", 0},
    {"squad_despawn_priority", "spawning", 0},
    {"squad_despawn_object", "spawning", 0},
    {"squad_despawn_immediate", "spawning", 0},
    {"squad_viz_despawn_all", "spawning", 0},
    {"squad_vururedo_despawn_all", "spawning", 0},
    {"squad_assign_team", "spawning", 0},
    {"squad_force_abandon_vehicle", "spawning", 0},
    {"squad_assign_new_vehicle", "spawning", 0},
    {"spawn_region_disable", "spawning", 0},
    {"squad_node_disable_spawning", "spawning", 0},
    {"spawn_turret", "spawning", 4},
    {"disable_turret_for_npcs", "ai settings", 0},
    {"spawn_vehicle", "spawning", 4},
    {"orders_attack", "ai orders", 0},
    {"courier_exit_and_defend", "activities", 0},
    {"orders_defend", "ai orders", 0},
    {"orders_patrol", "ai orders", 0},
    {"orders_terrorize", "ai orders", 4},
    {"orders_terrorize_spawn", "ai orders", 0},
    {"orders_terrorize_attack_chance", "ai orders", 0},
    {"continuous_support_start", "attacks and support", 0},
    {"continuous_support_end", "attacks and support", 0},
    {"continuous_support_update", "attacks and support", 0},
    {"continuous_attack_start", "attacks and support", 0},
    {"continuous_attack_set_attacker_count", "attacks and support", 0},
    {"continuous_attack_change_attacker_count", "attacks and support", 0},
    {"continuous_attack_end", "attacks and support", 0},
    {"continuous_attack_add_priority_spawn", "attacks and support", 0},
    {"continuous_attack_remove_priority_spawn", "attacks and support", 0},
    {"continuous_attack_set_spawn_group", "attacks and support", 0},
    {"turret_start_autofire", "attacks and support", 0},
    {"turret_stop_autofire", "attacks and support", 0},
    {"play_voice_line", "basic atoms", 0},
    {"player_play_voice_line", "basic atoms", 0},
    {"play_animation", "ai settings", 0},
    {"turn_and_play_animation", "ai settings", 0},
    {"play_two_person_animation", "ai settings", 0},
    {"old_coot_tell_story", "ai settings", 0},
    {"npc_combat_damage_enable", "ai settings", 0},
    {"set_reduced_npc_damage", "ai settings", 0},
    {"set_priority_target", "ai settings", 0},
    {"set_vehicle_enabled_for_npc_drivers", "ai settings", 0},
    {"set_vehicle_turrets_enabled_for_npcs", "ai settings", 0},
    {"remove_vehicle_turret_fov_constraints", "player and vehicles", 0},
    {"set_global_vehicle_driver_panic", "ai settings", 0},
    {"player_set_vehicle_disabled", "player and vehicles", 0},
    {"player_set_vehicle_disallow_exit", "player and vehicles", 0},
    {"vehicle_disable_accelerator", "player and vehicles", 0},
    {"vehicle_avoid_despawning_player_vehicles", "player and vehicles", 0},
    {"set_npc_only_ride_with_player", "ai settings", 0},
    {"npc_exit_vehicle", "ai settings", 0},
    {"player_exit_vehicle", "mission flow", 0},
    {"bail_vehicle", "ai settings", 0},
    {"set_viz_progression_level", "world metrics", 0},
    {"set_vururedo_weapon_prob", "basic atoms", 0},
    {"set_vururedo_progression", "world metrics", 0},
    {"set_tech_level", "world metrics", 0},
    {"change_tech_level", "world metrics", 0},
    {"patrol_pause", "ai orders", 0},
    {"patrol_unpause", "ai orders", 0},
    {"patrol_set_override", "ai orders", 0},
    {"patrol_clear_override", "ai orders", 0},
    {"disable_korrid_reinforcement", "ai orders", 0},
    {"reinforcements_enable", "ai orders", 0},
    {"reinforcements_disable", "ai orders", 0},
    {"mission_end_warp", "mission flow", 0},
    {"video_cutscene_play", "hud messages", 0},
    {"video_cutscene_play_with_credits", "hud messages", 0},
    {"audio_play_foley_2D", "voice and music", 4},
    {"audio_play_automobile_megaphone", "voice and music", 0},
    {"object_set_position", "player and vehicles", 0},
    {"object_remove", "basic atoms", 0},
    {"party_time_rock_remove", "mission flow", 0},
    {"remove_item_spawn", "world objects", 0},
    {"move_to_location", "ai orders", 0},
    {"drive_to_location", "ai orders", 0},
    {"drive_to_location_ca", "ai orders", 0},
    {"drive_to_location_vrail", "ai orders", 0},
    {"human_look_at_start", "player and vehicles", 0},
    {"human_look_at_stop", "player and vehicles", 0},
    {"human_teleport", "player and vehicles", 0},
    {"human_teleport_into_vehicle", "player and vehicles", 0},
    {"player_squad_add_npc", "ai orders", 0},
    {"player_squad_add_squad_members", "ai orders", 0},
    {"player_squad_remove_all", "ai orders", 0},
    {"music_set_minimum_level", "voice and music", 0},
    {"music_set_limited_level", "voice and music", 0},
    {"npc_set_team", "ai settings", 0},
    {"npc_set_debris_pusher", "ai settings", 0},
    {"npc_set_ambient_vehicles_disabled", "ai settings", 0},
    {"set_complaint_flag", "ai settings", 0},
    {"human_set_mission_invulnerable", "ai settings", 0},
    {"squad_set_mission_invulnerable_on_humans", "ai settings", 0},
    {"vehicle_set_mission_invulnerable", "ai settings", 0},
    {"squad_set_mission_invulnerable_on_vehicle", "ai settings", 0},
    {"player_set_mission_never_die", "mission flow", 0},
    {"player_ragdoll_on_next_explosion", "player and vehicles", 0},
    {"action_node_set_disabled", "ai settings", 0},
    {"set_desired_target", "ai settings", 0},
    {"clear_desired_target", "ai settings", 0},
    {"man_flyer", "ai orders", 0},
    {"ai_ignore_player", "ai settings", 0},
    {"ai_ignore_npc", "ai settings", 0},
    {"fire_upon_vehicles_in_way", "ai settings", 0},
    {"vehicle_ignore_vehicles_in_path", "ai settings", 0},
    {"set_infinite_mass", "player and vehicles", 0},
    {"set_extra_mass", "player and vehicles", 0},
    {"orders_fodder", "ai orders", 0},
    {"orders_active", "ai orders", 0},
    {"fodder_active_on_object", "ai orders", 0},
    {"break_or_rejoin_road", "ai orders", 0},
    {"change_ambient_flag_on_road", "ai orders", 0},
    {"allow_use_of_special_roads", "ai orders", 0},
    {"bombing_run", "ai orders", 0},
    {"change_flyer_patrol_height", "ai orders", 0},
    {"drive_disabled", "ai orders", 0},
    {"link_nav_points", "ai orders", 0},
    {"enable_nav_cells", "ai orders", 0},
    {"patrol_path_add_to_map", "objectives", 0},
    {"patrol_path_add_to_map_korrid", "objectives", 0},
    {"patrol_path_remove_from_map", "objectives", 0},
    {"post_local_message", "hud messages", 0},
    {"tool_tip_add", "hud messages", 0},
    {"npc_kill_with_phantom_bullet", "mission flow", 0},
    {"mission_save_checkpoint", "mission flow", 0},
    {"enable_mission_critical_area", "mission flow", 0},
    {"disable_mission_critical_area", "mission flow", 0},
    {"force_npc_use_action_node", "mission flow", 0},
    {"enable_minimap_static_zone", "objectives", 0},
    {"disable_minimap_static_zone", "objectives", 0},
    {"show_important_buildings", "objectives", 0},
    {"set_team_dispositions", "world metrics", 0},
    {"set_time_of_day", "mission flow", 0},
    {"pause_time_of_day", "mission flow", 0},
    {"handbook_unlock_entry", "hud messages", 0},
    {"handbook_show", "hud messages", 0},
    {"fullscreen_map_show", "objectives", 0},
    {"hide_hud", "hud messages", 0},
    {"fog_of_war_show_important_buildings", "objectives", 0},
    {"player_disable_input", "hud messages", 0},
    {"player_enable_input", "hud messages", 0},
    {"activity_enable_specific", "activity framework", 0},
    {"mission_hostage_icons_show", "objectives", 0},
    {"mission_hostage_icons_remove", "objectives", 0},
    {"dlc_found_fuel_cell", "hud messages", 0},
};

// Short names for the value kinds keep each signature on one line of the table. They are the
// registry's own constants, so a renumbering of the kinds carries through to the rows that use
// them, while the plain numbers in ACTIONS would have to be changed by hand.
constexpr int32_t N = SCRIPT_VALUE_NUMBER;
constexpr int32_t F = SCRIPT_VALUE_FLAG;
constexpr int32_t O = SCRIPT_VALUE_OBJECT;
// Used by the two functions that take a name as text, district_specific_control and
// get_npc_by_name.
constexpr int32_t S = SCRIPT_VALUE_STRING;
// One kind covers the different enumerations: alert_level, team and weapon literals all parse to
// it. A row with E therefore checks that an enumerated value is taken, but not which enumeration
// it comes from; player_in_car and get_nearest_npc_on_team look alike in this column.
constexpr int32_t E = SCRIPT_VALUE_ENUMERATED;

// The signatures and return kinds of the functions.
struct function_signature {
  const char* name;
  // The kind a caller reads the result as. It is compared exactly here, while the loop over
  // FUNCTIONS only asks that it be one of three kinds.
  int32_t return_kind;
  // The sign matters. A positive count is the number of arguments, as 2 for subtract. A negative
  // one marks a function that takes more than its listed types: add has -2 and two types, yet it
  // parses with three numbers. The sign is compared as it stands, so 2 in place of -2 fails.
  int count;
  // Holds the kinds of the first arguments, as many as count without its sign. Entries left out of
  // a row are zero and are not compared: not has count 1, so only types[0] is looked at. With two
  // entries, count has to stay between -2 and 2; a longer signature needs a larger array first.
  int32_t types[2];
};

// One row for each of the 70 functions. Rows are found by name, so their order is free and differs
// a little from FUNCTIONS, as with vehicle_is_usable. Each function named here must already be
// registered, because a failed lookup ends the case. Note squads_are_alive: it gives a number, not
// a flag, and its count of -1 goes with a single listed type.
const function_signature SIGNATURES[] = {
    {"and", F, -2, {F, F}},
    {"or", F, -2, {F, F}},
    {"not", F, 1, {F}},
    {"equal", F, -2, {N, N}},
    {"not_equal", F, 2, {N, N}},
    {"less", F, 2, {N, N}},
    {"less_or_equal", F, 2, {N, N}},
    {"greater", F, 2, {N, N}},
    {"greater_or_equal", F, 2, {N, N}},
    {"then", F, 2, {F, F}},
    {"add", N, -2, {N, N}},
    {"subtract", N, 2, {N, N}},
    {"multiply", N, -2, {N, N}},
    {"divide", N, 2, {N, N}},
    {"random", N, 2, {N, N}},
    // The world, player and object queries.
    {"get_alert_level", N, 0, {}},
    {"get_alert_value", N, 0, {}},
    {"get_vehicle_hitpoints", N, 1, {O}},
    {"player_in_car", F, 1, {E}},
    {"player_in_specific_car", F, 1, {O}},
    {"player_in_any_car", F, 0, {}},
    {"player_in_turret", F, 1, {O}},
    {"player_in_any_turret", F, 0, {}},
    {"player_in_building", F, 1, {O}},
    {"player_in_trigger_region", F, 1, {O}},
    {"object_in_trigger_region", F, 2, {O, O}},
    {"player_in_restricted_area", F, 1, {O}},
    {"player_in_zone", F, 2, {N, N}},
    {"player_in_radius", F, 2, {O, N}},
    {"player_in_npc_los", F, 1, {O}},
    {"player_has_radiation_upgrade", F, 0, {}},
    {"player_has_purchased_nano_forge", F, 0, {}},
    {"player_completed_GoT", F, 0, {}},
    {"num_missions_complete", N, 0, {}},
    {"district_control", N, 0, {}},
    {"district_specific_control", N, 1, {S}},
    {"player_squad_size", N, 0, {}},
    {"air_bomb_running", F, 1, {E}},
    {"mission_is_active", F, 0, {}},
    {"activity_is_active", F, 0, {}},
    {"get_player_handle", O, 0, {}},
    {"get_player_vehicle_handle", O, 0, {}},
    {"get_active_courier_squad_handle", O, 0, {}},
    {"get_npc_by_name", O, 1, {S}},
    {"get_npc_from_spawn_object", O, 1, {O}},
    {"get_squad_from_spawn_object", O, 1, {O}},
    {"get_vehicle_from_squad", O, 1, {O}},
    {"get_vehicle_from_convoy", O, 2, {O, N}},
    {"get_vehicle_from_spawn_object", O, 1, {O}},
    {"get_vehicle_from_vrail", O, 0, {}},
    {"vrail_get_patrol_squad", O, 0, {}},
    {"get_turret_from_spawn_object", O, 1, {O}},
    {"get_nearest_npc_on_team", O, 1, {E}},
    {"npc_is_alive", F, 1, {O}},
    {"npc_is_in_specific_vehicle", F, 2, {O, O}},
    {"vehicle_is_usable", F, 1, {O}},
    {"vehicle_is_functional", F, 1, {O}},
    {"squad_vehicle_is_functional", F, 1, {O}},
    {"player_is_damaged", F, 0, {}},
    {"get_driver_from_vehicle", O, 1, {O}},
    {"squad_exists", F, 1, {O}},
    {"squads_are_alive", N, -1, {O}},
    {"human_is_playing_voice_line", F, 1, {O}},
    {"human_is_assigned_custom_behavior", F, 1, {O}},
    {"timer_has_less_time_remaining", F, 2, {SCRIPT_VALUE_TIMER, N}},
    {"player_ammo_type_is_full", F, 1, {E}},
    {"turret_is_functional", F, 1, {O}},
    {"mover_is_moving_or_tipped", F, 1, {O}},
    {"human_is_being_rendered", F, 1, {O}},
    {"get_team_dispositions", N, 2, {N, N}},
};

// Declared after SIGNATURES, which is why the row of timer_has_less_time_remaining spells the
// constant out in full. Here seven of the eight timer actions take a timer first; spawn_timer
// takes a number and gives the timer as its result.
constexpr int32_t T = SCRIPT_VALUE_TIMER;

// The signatures of the timer and activity framework actions.
struct action_signature {
  const char* name;
  // Always positive in these rows. The loop that compares the types runs from 0 up to count and
  // does not strip a sign, unlike the one for functions, so a negative count would compare the
  // count itself but none of the types.
  int count;
  // Two entries are enough for the longest rows, such as set_timer with a timer and a number. For
  // a count of 1 the second entry is zero and is not read.
  int32_t types[2];
};

// Covers the eight actions of the timers unit and the seven of the activity framework, and no
// others. Both units are in landed(), which the table relies on: a row for an action that is not
// registered would end the case at its lookup. The two restore actions have the same signature, an
// object and then an object list, in keeping with the one implementation they share.
const action_signature ACTION_SIGNATURES[] = {
    {"spawn_timer", 1, {N}},
    {"remove_timer", 1, {T}},
    {"set_timer", 2, {T, N}},
    {"add_time_to_timer", 2, {T, N}},
    {"display_timer", 1, {T}},
    {"hide_timer", 1, {T}},
    {"pause_timer", 1, {T}},
    {"unpause_timer", 1, {T}},
    {"mission_restore_object", 2, {O, SCRIPT_VALUE_OBJECT_LIST}},
    {"activity_restore_object", 2, {O, SCRIPT_VALUE_OBJECT_LIST}},
    {"activity_spawn", 1, {O}},
    {"activity_set_spawn", 1, {F}},
    {"activity_disable_diversions", 1, {F}},
    {"release_squad_to_manager", 1, {O}},
    {"activity_enable_specific", 1, {SCRIPT_VALUE_OBJECT_LIST}},
};

// The units whose atoms are registered: each one that lands adds itself.
bool landed(const char* unit) {
  // Whole strings are compared, so a unit must be spelled here exactly as in the tables. Any other
  // text counts as not landed, and its atoms must then be absent. For example, spawning is not
  // listed, so spawn_npc has to give null; once that unit registers its atoms, each of them fails
  // the case until the unit is added here. A misspelled unit in a table row shows up the same way,
  // as a registered atom that was not expected.
  return std::strcmp(unit, "logic functions") == 0 || std::strcmp(unit, "player queries") == 0 ||
         std::strcmp(unit, "object queries") == 0 || std::strcmp(unit, "basic atoms") == 0 ||
         std::strcmp(unit, "event atoms") == 0 || std::strcmp(unit, "timers") == 0 ||
         std::strcmp(unit, "mission flow") == 0 || std::strcmp(unit, "objectives") == 0 ||
         std::strcmp(unit, "hud messages") == 0 || std::strcmp(unit, "world metrics") == 0 ||
         std::strcmp(unit, "activity framework") == 0;
}

// Names registered by the cases of this binary for their own use.
bool test_name(const char* name) { return std::strncmp(name, "test_", 5) == 0; }

// Looks at the tables alone and never asks the registry, so it tells a row lost or added by
// accident apart from an atom that is missing. A deliberate change to a list has to change the
// number here, in the name of the case, and in the comment above the list.
TEST(script_atom_names, the_lists_hold_70_functions_75_events_and_340_actions) {
  // Rows are counted, not distinct names: a row copied over another would keep the total at 70.
  // The unsigned suffix matches the type std::size returns and avoids a comparison between signed
  // and unsigned.
  EXPECT_EQ(std::size(FUNCTIONS), 70u);
  EXPECT_EQ(std::size(EVENTS), 75u);
  EXPECT_EQ(std::size(ACTIONS), 340u);
}

// Works in three steps. The name lists come first, filling the sets and checking that presence
// agrees with landed(). The signature tables follow, for atoms that must exist. The walk over the
// registry comes last, because it needs the sets complete. Checks on single atoms use EXPECT, so
// one run reports as many differences as it can; ASSERT is kept for lookups in the signature
// tables.
TEST(script_atom_names, every_registered_atom_is_named_with_its_kinds_and_signature) {
  // Indexed by the atom kind, so the three kinds must have the values 0 to 2. Separate sets are
  // needed because a name may belong to more than one kind: mission_success and mission_failure
  // are both events and actions. With a single set, an action registered under the name of a
  // listed event would go unnoticed.
  std::set<std::string> named[3];
  // Only counted for the line printed at the end; no check depends on it. With every function and
  // event unit landed, a passing run can count actions only.
  int waiting = 0;
  for (const named_atom& f : FUNCTIONS) {
    // Inserted before the lookup and before the loop can move on, so the set holds every listed
    // name, registered or not. The final walk then has the full list to compare with.
    named[SCRIPT_ATOM_FUNCTION].insert(f.name);
    const script_function_descriptor* d = script_find_function(f.name);
    // The comparison adds 1 for a null descriptor and 0 otherwise.
    waiting += d == nullptr;
    // Compares two truths, so it fails both ways: when a landed unit lacks one of its atoms, and
    // when an atom is there though its unit has not landed. The message gives the name and the
    // unit, which tells which of the two lists to look at.
    EXPECT_EQ(d != nullptr, landed(f.unit)) << f.name << " (" << f.unit << ")";
    // Absence has been judged by the check above, and the lines below read through the pointer, so
    // a null one has to leave the loop here.
    if (!d) continue;
    // Functions give a number, a flag or an object; these are also the only return kinds found in
    // SIGNATURES. A function of another kind needs this condition widened as well as its own row.
    EXPECT_TRUE(d->return_kind == N || d->return_kind == F || d->return_kind == SCRIPT_VALUE_OBJECT) << f.name;
    // Only a null pointer fails here; the wording is not compared, so category and help texts can
    // be edited freely.
    EXPECT_NE(d->category, nullptr) << f.name;
    EXPECT_NE(d->help, nullptr) << f.name;
  }
  for (const named_atom& e : EVENTS) {
    named[SCRIPT_ATOM_EVENT].insert(e.name);
    // Events are looked up apart from functions and actions, so mission_failure here gives the
    // event from the basic atoms and not the action of the same name from the mission flow.
    const script_event_descriptor* d = script_find_event(e.name);
    waiting += d == nullptr;
    EXPECT_EQ(d != nullptr, landed(e.unit)) << e.name << " (" << e.unit << ")";
    if (!d) continue;
    // For events there is no signature table. Those of the basic atoms are held to taking no
    // arguments, which is why a mission_failure element with a flag inside is refused when parsed.
    // For the event atoms the signature is left unchecked, as many of them may well take
    // arguments.
    if (std::strcmp(e.unit, "basic atoms") == 0) {
      EXPECT_EQ(d->signature.count, 0) << e.name;
    }
    // Both ends are allowed, 0 and SCRIPT_EVENT_ID_MAX. The limit is the registry's own constant,
    // so raising it there needs no change here.
    EXPECT_TRUE(d->event_id >= 0 && d->event_id <= SCRIPT_EVENT_ID_MAX) << e.name;
  }
  for (const named_action& a : ACTIONS) {
    named[SCRIPT_ATOM_ACTION].insert(a.name);
    const script_action_descriptor* d = script_find_action(a.name);
    waiting += d == nullptr;
    // Actions are the one list where both outcomes occur at present. For set_timer the unit has
    // landed and a descriptor is required; for play_animation the unit is ai settings, so null is
    // the right answer and adds 1 to the waiting count.
    EXPECT_EQ(d != nullptr, landed(a.unit)) << a.name << " (" << a.unit << ")";
    if (!d) continue;
    // Reached only for registered actions. A mismatch means that the table and the descriptor
    // disagree on what the action hands back, for example 0 in one and 22 in the other for
    // spawn_timer.
    EXPECT_EQ(d->result_kind, a.result_kind) << a.name;
    EXPECT_NE(d->category, nullptr) << a.name;
  }
  for (const function_signature& s : SIGNATURES) {
    const script_function_descriptor* d = script_find_function(s.name);
    // Ends the whole case when the name is missing, since the next lines read through the pointer.
    // The remaining rows and the walk over the registry are then skipped, so a missing function
    // should be cured before the rest of the report is trusted.
    ASSERT_NE(d, nullptr) << s.name;
    EXPECT_EQ(d->return_kind, s.return_kind) << s.name;
    EXPECT_EQ(d->signature.count, s.count) << s.name;
    // The bound drops the sign of count: for and, with -2, types[0] and types[1] are compared, and
    // for get_alert_level, with 0, nothing is. The bound comes from the table, not from the
    // descriptor, so a wrong count on the registry's side cannot carry the loop past the row's own
    // two entries.
    for (int i = 0; i < (s.count < 0 ? -s.count : s.count); ++i) EXPECT_EQ(d->signature.types[i], s.types[i]) << s.name;
  }
  for (const action_signature& s : ACTION_SIGNATURES) {
    const script_action_descriptor* d = script_find_action(s.name);
    // The same stop as for functions, and for the same reason. It holds for these rows because
    // their units are all in landed().
    ASSERT_NE(d, nullptr) << s.name;
    EXPECT_EQ(d->signature.count, s.count) << s.name;
    // For set_timer this compares a timer at index 0 and a number at index 1, so swapped arguments
    // are caught although the count would still agree.
    for (int i = 0; i < s.count; ++i) EXPECT_EQ(d->signature.types[i], s.types[i]) << s.name;
  }
  // Nothing is registered that the lists do not name.
  for (script_atom_kind kind : {SCRIPT_ATOM_FUNCTION, SCRIPT_ATOM_EVENT, SCRIPT_ATOM_ACTION}) {
    // Goes by the registry's own count and not by the tables, which is what lets it meet atoms
    // nobody listed. The lookups above cannot do that, as they only ask for names already known.
    for (int i = 0; i < script_atom_count(kind); ++i) {
      const char* name = script_atom_at(kind, i, nullptr);
      // Skipped because such names are in none of the lists. An example is test_count_calls, which
      // the argument cases register for themselves; whether it is present depends on which cases
      // ran earlier, and the result here must not.
      if (test_name(name)) continue;
      // A set holds a name once at most, so the count is 1 for a listed name and 0 for a stranger.
      // An atom renamed in the code alone is reported twice: its old name as missing in the loops
      // above, and its new one here.
      EXPECT_EQ(named[kind].count(name), 1u) << name;
    }
  }
  // The names still to come; the list ends empty once every unit has landed.
  std::printf("script atoms not registered yet: %d\n", waiting);
}

}  // namespace
