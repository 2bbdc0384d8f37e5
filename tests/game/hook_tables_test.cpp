// Every hook table of the game's folders, after the game's wiring and a short run of the demo as
// the executable makes them (game_wiring_install, then the start-up steps, the level and its
// frames): a slot that still holds its default is listed here with its reason, either that the
// default is the real code or the subsystem (not built yet) that will install it, as the MINIMAL
// note at that default says. Any other default slot is an install the game's wiring forgot; a
// listed slot that is installed means the list went stale.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "app/frame.h"
#include "app/level_flow.h"
#include "app/pause.h"
#include "app/render_glue.h"
#include "base/hook_table.h"
#include "camera/camera_context.h"
#include "camera/camera_satellite.h"
#include "camera/camera_subject.h"
#include "camera/controls/binding_prompts.h"
#include "camera/controls/control_actions.h"
#include "camera/onlooker.h"
#include "camera/player_dispatch_hooks.h"
#include "characters/anim/anim_triggers.h"
#include "characters/character_services.h"
#include "characters/equipment_services.h"
#include "characters/human_base_state.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_face.h"
#include "characters/human_footsteps.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_locomotion.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_passes.h"
#include "characters/human_pose_schedule.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_throw.h"
#include "characters/human_vehicle.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/player_cover.h"
#include "characters/player_finds.h"
#include "characters/player_hold.h"
#include "characters/player_interaction.h"
#include "characters/player_inventory.h"
#include "characters/player_life.h"
#include "characters/player_pickups.h"
#include "characters/player_progress.h"
#include "characters/player_resupply.h"
#include "characters/player_squads.h"
#include "characters/stimuli.h"
#include "destruction/building_damage.h"
#include "destruction/collision_requests.h"
#include "destruction/debris_budget.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/explosion_requests.h"
#include "destruction/fracture.h"
#include "destruction/general_mover.h"
#include "destruction/machine_movers.h"
#include "destruction/material_effect_requests.h"
#include "destruction/mover_fader.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "destruction/stress.h"
#include "destruction/zvk_mover.h"
#include "effects/ambient_weather.h"
#include "effects/decals.h"
#include "effects/explosions.h"
#include "effects/vfx/effect_template.h"
#include "physics/character_hooks.h"
#include "physics/collision_damage.h"
#include "physics/physics_kit_view.h"
#include "physics/projectile_contact.h"
#include "physics/vehicle_contact.h"
#include "render/assets/cloth_owner.h"
#include "render/core/rl_renderer.h"
#include "render/resources/material_effect.h"
#include "render/scene/scene_renderer.h"
#include "tests/base/scratch_dir.h"
#include "tests/game/demo_game.h"
#include "weapons/arc_welder.h"
#include "weapons/charges.h"
#include "weapons/hit_processing.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/projectile.h"
#include "weapons/salvage.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/level/impact_effects.h"
#include "world/world_hooks.h"

namespace {

constexpr uint32_t FRAMES = 120;

// Every hook table in the tree, by its registered name.
const char* const TABLES[] = {
    "ambient_weather_hooks",
    "anim_audio_hooks",
    "anim_bone_hooks",
    "anim_trigger_services",
    "arc_welder_services",
    "binding_prompt_hooks",
    "building_damage_hooks",
    "building_render_hooks",
    "building_stimuli_hooks",
    "camera_context_hooks",
    "camera_hooks",
    "camera_subject_hooks",
    "character_hooks",
    "character_services",
    "charge_services",
    "cloth_owner_hooks",
    "cloth_sound_hooks",
    "collision_damage_hooks",
    "collision_request_hooks",
    "constraint_object_hooks",
    "contact_building_hooks",
    "control_hooks",
    "debris_budget_hooks",
    "decal_hooks",
    "destroyable_shape_hooks",
    "destruction_handler_hooks",
    "destruction_manager_hooks",
    "destruction_network_hooks",
    "destruction_queue_hooks",
    "dynamic_links_hooks",
    "effect_record_hooks",
    "effect_sound_hooks",
    "equipment_services",
    "explosion_hooks",
    "explosion_request_hooks",
    "footstep_hooks",
    "fracture_hooks",
    "finds_hooks",
    "frame_hooks",
    "gameplay_render_hooks",
    "general_mover_hooks",
    "general_mover_vehicle_queries",
    "hit_processing_hooks",
    "hud_render_hooks",
    "human_actor_hooks",
    "human_base_state_hooks",
    "human_controller_services",
    "human_locomotion_services",
    "human_look_services",
    "human_weapon_services",
    "human_damage_hooks",
    "human_hit_hooks",
    "human_face_hooks",
    "human_movement_hooks",
    "human_nav_hooks",
    "human_query_hooks",
    "human_render_hooks",
    "human_ragdoll_hooks",
    "human_services_hooks",
    "human_turret_hooks",
    "human_vehicle_hooks",
    "human_pass_services",
    "human_pass_table",
    "human_pose_services",
    "impact_effect_hooks",
    "inventory_item_hooks",
    "item_services",
    "item_table_hooks",
    "item_touch_services",
    "ladder_hooks",
    "level_physics_hooks",
    "level_player_hooks",
    "level_world",
    "machine_mover_hooks",
    "material_effect_hooks",
    "melee_services",
    "mover_fader_hooks",
    "nav_hooks",
    "npc_services",
    "object_body_hooks",
    "object_mover_hooks",
    "pause_hooks",
    "physics_ai_hooks",
    "physics_kit_view",
    "physics_world_hooks",
    "player_dispatch_hooks",
    "player_aim_hooks",
    "player_hold_hooks",
    "player_inventory_hooks",
    "player_life_hooks",
    "player_pickup_hooks",
    "player_hooks",
    "progress_hooks",
    "player_cover_hooks",
    "player_interaction_hooks",
    "player_resupply_hooks",
    "projectile_services",
    "render_effect_hooks",
    "render_glue_hooks",
    "rig_registry_hooks",
    "rl_decal_hooks",
    "rl_destroyable_hooks",
    "rl_reset_hooks",
    "rl_scene_hooks",
    "rl_scene_renderer_hooks",
    "salvage_hooks",
    "satellite_services",
    "saved_world_player",
    "script_hooks",
    "shape_cutter_hooks",
    "utility_weapon_services",
    "static_mesh_collision_hooks",
    "stimulus_hooks",
    "onlooker_hooks",
    "squad_hooks",
    "stress_hooks",
    "telemetry_hooks",
    "throw_services",
    "thrown_item_hooks",
    "tod_world_hooks",
    "turret_services_table",
    "ui_prompt_hooks",
    "turret_vehicle_services",
    "upgrade_hooks",
    "vehicle_services",
    "vfx_template_hooks",
    "voice_hooks",
    "weapon_fire_services",
    "weapon_services",
    "weapon_services_table",
    "weapon_table_hooks",
    "world_effect_hooks",
    "world_hooks",
    "world_startup_hooks",
    "zvk_mover_hooks",
};

constexpr const char* IMPLEMENTATION = "the default is the implementation";

struct expected_default {
  const char* table;
  int slot;
  const char* field;
  const char* reason;  // IMPLEMENTATION, or the subsystem that will install the slot
};

#define SLOT(table_type, field) \
#table_type, static_cast < int>(offsetof(table_type, field) / sizeof(void (*)())), #field

// The slots that keep their defaults after the wiring and the run, and why.
const expected_default EXPECTED_DEFAULTS[] = {
    {SLOT(ambient_weather_hooks, terrain_height), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, ground_material), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, camera_transform), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, player_transform), IMPLEMENTATION},
    {SLOT(building_damage_hooks, override_active), "the activities subsystem"},
    {SLOT(building_damage_hooks, activity_state4), "the activities subsystem"},
    {SLOT(building_damage_hooks, activity_damage), "the activities subsystem"},
    {SLOT(building_damage_hooks, tracker_update), "the world state subsystem"},
    {SLOT(building_damage_hooks, telemetry), IMPLEMENTATION},
    {SLOT(building_damage_hooks, nav_drop), "the AI subsystem"},
    {SLOT(building_damage_hooks, smoke_create), "the effects subsystem"},
    {SLOT(building_damage_hooks, objective_member), "the script subsystem"},
    {SLOT(building_damage_hooks, attacker_counts_vehicle_hit), "the vehicles subsystem"},
    {SLOT(camera_context_hooks, modal_screen_count), "the user-interface subsystem"},
    {SLOT(camera_context_hooks, cinematic_playing), "the front end and menus subsystem"},
    {SLOT(camera_context_hooks, cinematic_frame), "the front end and menus subsystem"},
    {SLOT(camera_context_hooks, multi_camera_locked), "the network layer"},
    {SLOT(camera_context_hooks, multi_local_team3), "the network layer"},
    {SLOT(camera_context_hooks, shake_foley_play), "the audio subsystem"},
    {SLOT(camera_context_hooks, foley_playing), "the audio subsystem"},
    {SLOT(camera_subject_hooks, body_contains), "the characters subsystem"},
    {SLOT(onlooker_hooks, vehicle_target), "the vehicles subsystem"},
    {SLOT(camera_subject_hooks, held_item_fade), "the characters subsystem"},
    {SLOT(camera_subject_hooks, vehicle_state), "the vehicles subsystem"},
    {SLOT(camera_subject_hooks, vehicle_speed_shake), "the vehicles subsystem"},
    {SLOT(character_hooks, vehicle_of), "the characters subsystem"},
    {SLOT(character_services, voice_persona_find), "the audio subsystem"},
    {SLOT(character_services, voice_persona_flags), "the audio subsystem"},
    {SLOT(character_services, voice_persona_data_ready), "the audio subsystem"},
    {SLOT(character_services, voice_persona_loaded_count), "the audio subsystem"},
    {SLOT(character_services, voice_persona_request), "the audio subsystem"},
    {SLOT(character_services, multi_class_values), "the multiplayer lobby subsystem"},
    {SLOT(character_services, inventory_item_can_scope), "the weapons subsystem"},
    {SLOT(character_services, district_viz_control_ratio), "the world state subsystem"},
    {SLOT(character_services, alert_level_get), "the world state subsystem"},
    {SLOT(character_services, alert_is_yellow), "the world state subsystem"},
    {SLOT(character_services, multi_rubberband_factor), "the multiplayer lobby subsystem"},
    {SLOT(character_services, party_mode_state), "the multiplayer modes subsystem"},
    {SLOT(character_services, multi_backpack_ability_active), "the multiplayer modes subsystem"},
    {SLOT(character_services, loc_text_by_hash), "the user-interface subsystem"},
    {SLOT(character_services, loc_text_by_name), "the user-interface subsystem"},
    {SLOT(equipment_services, projectile_count_owned), "the weapons subsystem's projectiles"},
    {SLOT(equipment_services, remote_charge_can_place), "the characters subsystem's throwing"},
    {SLOT(equipment_services, backpack_ammo_factor), "the multiplayer modes subsystem"},
    {SLOT(equipment_services, cutscene_playing), "the front end and menus subsystem"},
    {SLOT(equipment_services, item_find_tag), IMPLEMENTATION},
    {SLOT(human_vehicle_hooks, vehicle_get_seat_index), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, vehicle_get_occupant), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, vehicle_get_driver), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, human_vehicle_seat_is_left_side), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, vehicle_seat_kind), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, vehicle_seat_type), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, vehicle_is_active), "the vehicles subsystem"},
    {SLOT(human_vehicle_hooks, human_vehicle_knock_down), "the vehicles subsystem"},
    {SLOT(human_query_hooks, weapon_hand), "the weapons subsystem"},
    {SLOT(human_query_hooks, music_stop_for_death), "the audio subsystem"},
    {SLOT(human_query_hooks, foley_stop), "the audio subsystem"},
    {SLOT(human_query_hooks, cover_node_note_death), "the cover links"},
    {SLOT(human_query_hooks, nav_obstacle_unregister), "the navigation"},
    {SLOT(human_query_hooks, attach_item), "the character prop table"},
    {SLOT(human_query_hooks, item_kind), "the items"},
    {SLOT(human_ragdoll_hooks, apply_damage), IMPLEMENTATION},
    {SLOT(human_ragdoll_hooks, backpack_knock_down), "the multiplayer backpacks"},
    {SLOT(human_ragdoll_hooks, backpack_prevents_knock_down), "the multiplayer backpacks"},
    {SLOT(human_ragdoll_hooks, ragdoll_moving), IMPLEMENTATION},
    {SLOT(human_ragdoll_hooks, npc_cowering), "the AI's awareness"},
    {SLOT(charge_services, player_max_charges), "the player's upgrades"},
    {SLOT(charge_services, backpack_charge_factor), "the multiplayer backpacks"},
    {SLOT(charge_services, follows_leader_or_player), "the AI's squads"},
    {SLOT(charge_services, mine_safety), "the player's upgrades"},
    {SLOT(charge_services, activity_type), "the activities"},
    {SLOT(charge_services, party_mode), "the multiplayer modes"},
    {SLOT(cloth_owner_hooks, player_on_own_turret), "the characters subsystem"},
    {SLOT(cloth_owner_hooks, player_character_mode_is_one), "the characters subsystem"},
    {SLOT(collision_damage_hooks, debris_impact_effect), "the effects subsystem"},
    {SLOT(collision_damage_hooks, activity_notify_damage), "the activities subsystem"},
    {SLOT(collision_damage_hooks, resolve), IMPLEMENTATION},
    {SLOT(collision_request_hooks, joined), IMPLEMENTATION},
    {SLOT(collision_request_hooks, vehicle_marked), "the vehicles subsystem"},
    {SLOT(collision_request_hooks, vehicle_contact_ok), "the vehicles subsystem"},
    {SLOT(collision_request_hooks, vehicle_part_excluded), "the vehicles subsystem"},
    {SLOT(collision_request_hooks, human_velocity), "the characters subsystem"},
    {SLOT(debris_budget_hooks, list_count), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, list_at), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, schedule_removal), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, debris_fade), "the effects subsystem"},
    {SLOT(debris_budget_hooks, render_instances_used), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, physics_step_us), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, replicated), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, has_render_model), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, body_active), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, mover_mark_dirty), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, is_general_mover), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, object_from_handle), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, resolve), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, activity_notify_damage), "the activities subsystem"},
    {SLOT(destruction_handler_hooks, activity_mark_relevant), "the activities subsystem"},
    {SLOT(destruction_handler_hooks, note_damager), "the activities subsystem"},
    {SLOT(destruction_handler_hooks, impulse_reference_mass), "the effects subsystem"},
    {SLOT(destruction_handler_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, frame), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, network_removal), "the network layer"},
    {SLOT(destruction_manager_hooks, override_active), "the activities subsystem"},
    {SLOT(destruction_manager_hooks, settle_check), "the building render model's out-of-view settle"},
    {SLOT(destruction_manager_hooks, settle_clear), "the building render model's out-of-view settle"},
    {SLOT(destruction_manager_hooks, nav_blocker_create), IMPLEMENTATION},
    {SLOT(destruction_manager_hooks, nav_blocker_refresh), IMPLEMENTATION},
    {SLOT(destruction_manager_hooks, nav_blocker_free), IMPLEMENTATION},
    {SLOT(destruction_queue_hooks, resolve), IMPLEMENTATION},
    {SLOT(destruction_queue_hooks, report), "the network layer"},
    {SLOT(destruction_queue_hooks, fracture_building), IMPLEMENTATION},
    {SLOT(dynamic_links_hooks, contacts), IMPLEMENTATION},
    {SLOT(dynamic_links_hooks, set_motion), IMPLEMENTATION},
    {SLOT(dynamic_links_hooks, nav_obstacle_add), "the AI subsystem"},
    {SLOT(fracture_hooks, take_movers), IMPLEMENTATION},
    {SLOT(fracture_hooks, create_building), IMPLEMENTATION},
    {SLOT(fracture_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(fracture_hooks, received_removals), "the network layer"},
    {SLOT(fracture_hooks, crumble_piece), "the effects subsystem"},
    {SLOT(fracture_hooks, attachments_follow), "the level objects subsystem"},
    {SLOT(fracture_hooks, resolve), IMPLEMENTATION},
    {SLOT(frame_hooks, system_requests), IMPLEMENTATION},
    {SLOT(frame_hooks, videos_update), "the front end and menus subsystem"},
    {SLOT(frame_hooks, controller_reset), "the camera and player controls subsystem"},
    {SLOT(binding_prompt_hooks, localized), "the user-interface subsystem"},
    {SLOT(satellite_services, current_mission), "the mission scripts subsystem"},
    {SLOT(satellite_services, checkpoint_at), "the world's checkpoints"},
    {SLOT(satellite_services, ai_ignore_player_set), "the AI subsystem"},
    {SLOT(satellite_services, hud_set_overlay_mode), "the HUD subsystem"},
    {SLOT(satellite_services, hud_remove_highlights), "the HUD subsystem"},
    {SLOT(satellite_services, activities_suspend), "the activities subsystem"},
    {SLOT(satellite_services, activities_resume), "the activities subsystem"},
    {SLOT(satellite_services, sound_play), "the audio subsystem"},
    {SLOT(satellite_services, sound_loop_start), "the audio subsystem"},
    {SLOT(satellite_services, sound_release), "the audio subsystem"},
    {SLOT(frame_hooks, render_handoff), IMPLEMENTATION},
    {SLOT(general_mover_hooks, script_point_damage), "the script subsystem"},
    {SLOT(general_mover_hooks, destroyed), "the activities subsystem"},
    {SLOT(general_mover_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(human_base_state_hooks, no_ammo_pose), "the weapons subsystem"},
    {SLOT(human_base_state_hooks, district_control_ratio), "the world state subsystem"},
    {SLOT(human_base_state_hooks, npc_aims), "the AI subsystem"},
    {SLOT(human_base_state_hooks, ambient_prop_states), "the world state subsystem"},
    {SLOT(human_base_state_hooks, weapon_anim_group), IMPLEMENTATION},
    {SLOT(footstep_hooks, locomotion_markers), IMPLEMENTATION},
    {SLOT(footstep_hooks, ground_material), IMPLEMENTATION},
    {SLOT(footstep_hooks, weapon_ammo_is_attack_type), "the AI subsystem"},
    {SLOT(human_hit_hooks, shot_passes_through), "the weapons subsystem"},
    {SLOT(human_hit_hooks, impact_effect), "the effects subsystem"},
    {SLOT(human_hit_hooks, vehicle_hit_sound), "the audio subsystem"},
    {SLOT(human_hit_hooks, hud_hit_indicator_add), "the HUD"},
    {SLOT(human_hit_hooks, vehicle_velocity), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_wheel_contact_low), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_has_wheels), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_last_driver), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_is_activity_vehicle), "the activities subsystem"},
    {SLOT(human_hit_hooks, activity_relevant_object), "the activities subsystem"},
    {SLOT(human_hit_hooks, vehicle_class), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_armored), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_no_push), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, vehicle_seat_count), "the vehicles subsystem"},
    {SLOT(human_hit_hooks, npc_is_escorted_by_player), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_in_melee_block_action), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_terrorizing), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_ai_on_hit_reaction), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_ai_hear_bump), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_ai_mark_burning), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_ai_knock_down), "the AI subsystem"},
    {SLOT(human_hit_hooks, npc_ai_flinch), "the AI subsystem"},
    {SLOT(human_hit_hooks, player_explosion_radius_scale), "the upgrade table (no row carries an explosion radius)"},
    {SLOT(human_damage_hooks, attacker_lagging), "the network layer"},
    {SLOT(human_damage_hooks, backpack_damage_taken_factor), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, backpack_direct_damage_factor), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, backpack_has_rhino), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, backpack_on_owner_killed), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, xp_award_good_timing), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, match_in_play), "the multiplayer lobby subsystem"},
    {SLOT(human_damage_hooks, friendly_fire), "the multiplayer lobby subsystem"},
    {SLOT(human_damage_hooks, multi_mode_on_player_killed), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, party_on_player_killed), "the multiplayer modes subsystem"},
    {SLOT(human_damage_hooks, current_mission_flags), "the script subsystem"},
    {SLOT(human_damage_hooks, mission_running), "the script subsystem"},
    {SLOT(human_damage_hooks, npc_combat_damage_enabled), "the script subsystem"},
    {SLOT(human_damage_hooks, activity_notify_damage), "the activities subsystem"},
    {SLOT(human_damage_hooks, activity_notify_kill), "the activities subsystem"},
    {SLOT(human_damage_hooks, walker_piloted), "the vehicles subsystem"},
    {SLOT(human_damage_hooks, vehicle_queue_damage), "the vehicles subsystem"},
    {SLOT(human_damage_hooks, vehicle_map_icon_remove), "the vehicles subsystem"},
    {SLOT(human_face_hooks, lip_sync_data), "the audio subsystem"},
    {SLOT(human_face_hooks, sound_length_ms), "the audio subsystem"},
    {SLOT(human_movement_hooks, select_pending_weapon), "the weapon inventory"},
    {SLOT(player_dispatch_hooks, hud_modal_active), "the multiplayer shell"},
    {SLOT(player_dispatch_hooks, backpack_locks_controls), "the multiplayer backpacks"},
    {SLOT(player_dispatch_hooks, backpack_locks_look), "the multiplayer backpacks"},
    {SLOT(player_dispatch_hooks, backpack_forces_run), "the multiplayer backpacks"},
    {SLOT(player_dispatch_hooks, backpack_allows_thrust), "the multiplayer backpacks"},
    {SLOT(player_dispatch_hooks, backpack_activate), "the multiplayer backpacks"},
    {SLOT(player_dispatch_hooks, use_equipped_item), "the items"},
    {SLOT(player_dispatch_hooks, vehicle_view), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.steer), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.walk), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.set_throttle), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.set_brake), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.set_handbrake), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.release_throttle), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.walker_move), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.leave), "the vehicles subsystem"},
    {SLOT(player_dispatch_hooks, vehicle.change_seat), "the vehicles subsystem"},
    {SLOT(player_hooks, super_sprint_cheat), "the cheats"},
    {SLOT(player_hooks, activity_vetoes_hit_timer), "the activities subsystem"},
    {SLOT(player_hooks, district_message), "the HUD"},
    {SLOT(finds_hooks, crates_are_totems), "the content settings"},
    {SLOT(finds_hooks, mission_running), "the script subsystem"},
    {SLOT(progress_hooks, cabinet_has), "the weapon cabinet"},
    {SLOT(progress_hooks, cabinet_unlock), "the weapon cabinet"},
    {SLOT(progress_hooks, district_mission_available), "the script subsystem"},
    {SLOT(progress_hooks, ally_voice_line), "the audio subsystem"},
    {SLOT(progress_hooks, hammer_replace), "the weapon inventory"},
    {SLOT(progress_hooks, attach_item), "the weapons subsystem"},
    {SLOT(progress_hooks, has_armour), "the weapons subsystem"},
    {SLOT(progress_hooks, refresh_straps), "the weapons subsystem"},
    {SLOT(progress_hooks, hammer_effect), "the effects subsystem"},
    {SLOT(progress_hooks, effect_add), "the effects subsystem"},
    {SLOT(progress_hooks, effect_remove), "the effects subsystem"},
    {SLOT(squad_hooks, map_icon_request), "the map"},
    {SLOT(squad_hooks, map_icon_remove), "the map"},
    {SLOT(squad_hooks, script_event_joined), "the script subsystem"},
    {SLOT(squad_hooks, awareness_reset), "the AI subsystem"},
    {SLOT(squad_hooks, replan), "the AI subsystem"},
    {SLOT(squad_hooks, rides_with_player), "the AI subsystem"},
    {SLOT(player_aim_hooks, lock_on_enabled), "the player's upgrades"},
    {SLOT(player_aim_hooks, assist_option), "the options menu"},
    {SLOT(player_aim_hooks, vehicle_state), "the vehicles subsystem"},
    {SLOT(player_aim_hooks, alt_fire), "the weapons subsystem"},
    {SLOT(player_hold_hooks, alternate_grab), "the control dispatch"},
    {SLOT(player_inventory_hooks, refill), "the weapons subsystem"},
    {SLOT(player_inventory_hooks, item_claims), "the items' own take operations"},
    {SLOT(player_inventory_hooks, item_own_pick_up), "the items' own take operations"},
    {SLOT(player_inventory_hooks, inventory_aside), "the activities subsystem"},
    {SLOT(player_inventory_hooks, weapon_changed), "the HUD"},
    {SLOT(player_inventory_hooks, item_by_name), "the real code (the program's item table)"},
    {SLOT(player_life_hooks, sound_play), "the audio subsystem"},
    {SLOT(player_life_hooks, sound_stop), "the audio subsystem"},
    {SLOT(player_life_hooks, jetpack_effect_start), "the effects subsystem"},
    {SLOT(player_life_hooks, effect_stop), "the effects subsystem"},
    {SLOT(player_life_hooks, effect_set_fuel), "the effects subsystem"},
    {SLOT(player_life_hooks, weapons_fade), "the HUD"},
    {SLOT(player_life_hooks, activity_excuses_death), "the activities subsystem"},
    {SLOT(human_movement_hooks, online_speed_limit), "the multiplayer lobby"},
    {SLOT(player_cover_hooks, cover_disabled), "the options menu"},
    {SLOT(player_interaction_hooks, activity_candidate), "the activities subsystem"},
    {SLOT(player_interaction_hooks, activity_start), "the activities subsystem"},
    {SLOT(player_interaction_hooks, vehicle_near), "the vehicles subsystem"},
    {SLOT(player_interaction_hooks, vehicle_enter), "the vehicles subsystem"},
    {SLOT(player_interaction_hooks, vehicle_switch_candidate), "the vehicles subsystem"},
    {SLOT(player_interaction_hooks, mission_running), "the missions"},
    {SLOT(player_interaction_hooks, missions_blocked), "the missions"},
    {SLOT(player_interaction_hooks, mission_start), "the missions"},
    {SLOT(player_interaction_hooks, safehouse_open), "the game states"},
    {SLOT(player_resupply_hooks, script_event_5), "the script subsystem"},
    {SLOT(player_resupply_hooks, restock_shown), "the HUD"},
    {SLOT(player_resupply_hooks, node_use_can_start), "the level objects"},
    {SLOT(player_cover_hooks, weapon_busy), "the weapons subsystem"},
    {SLOT(human_nav_hooks, lay_arc_turn), "the navigation mesh"},
    {SLOT(human_nav_hooks, arc_steer_point), "the navigation mesh"},
    {SLOT(human_nav_hooks, straight_reachable), "the navigation mesh"},
    {SLOT(human_nav_hooks, detour_at), "the navigation mesh"},
    {SLOT(human_nav_hooks, detour_release), "the navigation mesh"},
    {SLOT(human_nav_hooks, path_check), "the navigation mesh"},
    {SLOT(human_nav_hooks, steer), "the navigation mesh"},
    {SLOT(human_services_hooks, exit_vehicle), "the vehicles subsystem"},
    {SLOT(human_services_hooks, ai_forget_position), "the AI subsystem"},
    {SLOT(human_services_hooks, seat_shows_rider), "the vehicles subsystem"},
    {SLOT(human_movement_hooks, blend_up), "the root motion"},
    {SLOT(human_movement_hooks, render_instance_ready), "the character instance"},
    {SLOT(human_movement_hooks, play_landing_sound), "the audio subsystem"},
    {SLOT(decal_hooks, is_protected_character), "the characters subsystem"},
    {SLOT(decal_hooks, place_on_other), "the characters, vehicles and terrain decals"},
    {SLOT(decal_hooks, camera_distance), IMPLEMENTATION},
    {SLOT(hit_processing_hooks, reduced_recovery), "the characters subsystem"},
    {SLOT(hit_processing_hooks, holds_local_player), "the vehicles subsystem"},
    {SLOT(hit_processing_hooks, impact_effect), IMPLEMENTATION},
    {SLOT(hit_processing_hooks, shield_disintegrate), "the weapons subsystem"},
    {SLOT(hit_processing_hooks, player_nano_rifle_factor), "the gameplay tables"},
    {SLOT(hit_processing_hooks, send_bullet_hit), "the multiplayer subsystem"},
    {SLOT(hit_processing_hooks, stats_hit), "the multiplayer subsystem"},
    {SLOT(human_pass_services, cutscene_frame_time), "the front end and menus subsystem"},
    {SLOT(human_pass_services, vehicle_fade), "the vehicles subsystem"},
    {SLOT(human_pass_services, items_follow_owner), "the weapons subsystem"},
    {SLOT(human_pass_services, regen_match_options), "the multiplayer modes subsystem"},
    {SLOT(human_pass_services, team_regen_factor), "the multiplayer modes subsystem"},
    {SLOT(human_pass_services, player_event_record), "the multiplayer modes subsystem"},
    {SLOT(human_pass_services, network_handle), "the network layer"},
    {SLOT(human_pass_services, mission_or_activity_running), "the script subsystem"},
    {SLOT(human_pass_services, difficulty_regen_delay_factor), IMPLEMENTATION},
    {SLOT(human_pass_services, difficulty_regen_gain_factor), "the front end and menus subsystem"},
    {SLOT(human_pass_services, instant_regen), "the front end and menus subsystem"},
    {SLOT(human_locomotion_services, cutscene_playing), "the front end and menus subsystem"},
    {SLOT(human_locomotion_services, weapon_speed_factor), "the weapons subsystem"},
    {SLOT(human_locomotion_services, vehicle_main_body), "the vehicles subsystem"},
    {SLOT(human_locomotion_services, vehicle_wheel_speeds), "the vehicles subsystem"},
    {SLOT(human_locomotion_services, vehicle_shape_property), "the vehicles subsystem"},
    {SLOT(human_locomotion_services, rides_real_seat), "the vehicles subsystem"},
    {SLOT(human_locomotion_services, vehicle_counts_for_activity), "the activities subsystem"},
    {SLOT(human_locomotion_services, mission_or_activity_running), "the script subsystem"},
    {SLOT(human_locomotion_services, highlight_color), "the effects subsystem"},
    {SLOT(human_pose_services, in_render_world), IMPLEMENTATION},
    {SLOT(human_look_services, screen_size), IMPLEMENTATION},
    {SLOT(human_look_services, has_render_instance), IMPLEMENTATION},
    {SLOT(human_look_services, camera_yaw_speed), "the camera subsystem"},
    {SLOT(human_pose_services, holds_object), "the characters subsystem"},
    {SLOT(human_pose_services, operates_turret), "the weapons subsystem"},
    {SLOT(human_pass_table, players_update), IMPLEMENTATION},
    {SLOT(human_pass_table, npcs_think), IMPLEMENTATION},
    {SLOT(human_pass_table, hazards), IMPLEMENTATION},
    {SLOT(human_pass_table, players_rig), IMPLEMENTATION},
    {SLOT(human_pass_table, npcs_rig), IMPLEMENTATION},
    {SLOT(human_pass_table, locomotion), IMPLEMENTATION},
    {SLOT(human_pass_table, root_motion), IMPLEMENTATION},
    {SLOT(human_pass_table, controllers), IMPLEMENTATION},
    {SLOT(human_pass_table, post_physics), IMPLEMENTATION},
    {SLOT(human_pass_table, players_weapons), IMPLEMENTATION},
    {SLOT(human_pass_table, attachments), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, handlers), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, chunk_tags), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, effect_start), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, effect_stop), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, effect_destroy), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, effect_intensity), "the effects subsystem"},
    {SLOT(machine_mover_hooks, linked_object), "the level objects subsystem"},
    {SLOT(machine_mover_hooks, constraint_pivot), "the level objects subsystem"},
    {SLOT(machine_mover_hooks, motor_running), "the level objects subsystem"},
    {SLOT(machine_mover_hooks, motor_off), "the level objects subsystem"},
    {SLOT(machine_mover_hooks, attached_by_constraint), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_linear_velocity), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_angular_velocity), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_activate), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, speaker_event), "the audio subsystem"},
    {SLOT(machine_mover_hooks, limit_repeated_damage), "the characters subsystem"},
    {SLOT(machine_mover_hooks, human_damage), "the characters subsystem"},
    {SLOT(machine_mover_hooks, ragdoll_enter), "the characters subsystem"},
    {SLOT(machine_mover_hooks, ragdoll_impulse), "the characters subsystem"},
    {SLOT(machine_mover_hooks, ragdoll_point_impulse), "the characters subsystem"},
    {SLOT(machine_mover_hooks, grinder_impact), "the effects subsystem"},
    {SLOT(material_effect_hooks, object_effect), "the effects subsystem"},
    {SLOT(material_effect_hooks, object_impact_threshold), "the effects subsystem"},
    {SLOT(material_effect_hooks, object_owns_piece), IMPLEMENTATION},
    {SLOT(material_effect_hooks, object_speed), IMPLEMENTATION},
    {SLOT(material_effect_hooks, object_from_handle), IMPLEMENTATION},
    {SLOT(mover_fader_hooks, owner_from_handle), IMPLEMENTATION},
    {SLOT(npc_services, ai_npc_reset), "the AI subsystem"},
    {SLOT(npc_services, ai_refresh_player_reaction), "the AI subsystem"},
    {SLOT(npc_services, ai_squad_target_object), "the AI subsystem"},
    {SLOT(npc_services, multi_object_register), "the network layer"},
    {SLOT(npc_services, weapon_aim), "the weapons subsystem"},
    {SLOT(npc_services, ambient_prop_attach), "the world state subsystem"},
    {SLOT(object_mover_hooks, activity_hit), "the activities subsystem"},
    {SLOT(object_mover_hooks, nav_obstacle_add), "the AI subsystem"},
    {SLOT(object_mover_hooks, nav_obstacle_remove), "the AI subsystem"},
    {SLOT(object_mover_hooks, game_mode_removed), "the network layer"},
    {SLOT(object_mover_hooks, explosion_lost), "the effects subsystem"},
    {SLOT(object_mover_hooks, speaker_add), "the audio subsystem"},
    {SLOT(object_mover_hooks, district_liberated), "the activities subsystem"},
    {SLOT(object_mover_hooks, district_control_lose), "the activities subsystem"},
    {SLOT(object_mover_hooks, is_night), IMPLEMENTATION},
    {SLOT(pause_hooks, play_time_suspend), IMPLEMENTATION},
    {SLOT(pause_hooks, play_time_resume), IMPLEMENTATION},
    {SLOT(pause_hooks, game_clock_pause), IMPLEMENTATION},
    {SLOT(pause_hooks, game_clock_resume), IMPLEMENTATION},
    {SLOT(pause_hooks, sounds_pause), "the audio subsystem"},
    {SLOT(pause_hooks, sounds_resume), "the audio subsystem"},
    {SLOT(physics_kit_view, memory_statistics), IMPLEMENTATION},
    {SLOT(physics_kit_view, memory_can_provide), IMPLEMENTATION},
    {SLOT(physics_kit_view, island_count), IMPLEMENTATION},
    {SLOT(physics_kit_view, island_get), IMPLEMENTATION},
    {SLOT(physics_kit_view, island_bodies), IMPLEMENTATION},
    {SLOT(physics_kit_view, island_split), IMPLEMENTATION},
    {SLOT(physics_kit_view, island_merge), IMPLEMENTATION},
    {SLOT(physics_kit_view, auto_remove_level), IMPLEMENTATION},
    {SLOT(physics_kit_view, owner), IMPLEMENTATION},
    {SLOT(physics_kit_view, destroy_owner), IMPLEMENTATION},
    {SLOT(render_glue_hooks, release_queued_objects), IMPLEMENTATION},
    {SLOT(rl_decal_hooks, make), IMPLEMENTATION},
    {SLOT(rl_decal_hooks, queue), IMPLEMENTATION},
    {SLOT(rl_decal_hooks, group_add), IMPLEMENTATION},
    {SLOT(rl_decal_hooks, group_remove), IMPLEMENTATION},
    {SLOT(rl_reset_hooks, create_compositor_targets), IMPLEMENTATION},
    {SLOT(rl_scene_renderer_hooks, cull), IMPLEMENTATION},
    {SLOT(rl_scene_renderer_hooks, sky), IMPLEMENTATION},
    {SLOT(rl_scene_renderer_hooks, overlay_entities), "the interface"},
    {SLOT(explosion_hooks, activities_notify), "the activities subsystem"},
    {SLOT(explosion_hooks, raid_claims), "the activities subsystem"},
    {SLOT(explosion_hooks, vehicle_hit), "the vehicles subsystem"},
    {SLOT(explosion_hooks, debris_hit), "the level objects"},
    {SLOT(explosion_hooks, ai_react), "the AI subsystem"},
    {SLOT(explosion_hooks, foliage_disturb), "the world's undergrowth"},
    {SLOT(explosion_hooks, backpack_factor), "the multiplayer subsystem"},
    {SLOT(explosion_hooks, nano_rifle), "the weapons subsystem"},
    {SLOT(explosion_hooks, holds_local_player), "the vehicles subsystem"},
    {SLOT(explosion_request_hooks, spectator_note), "the multiplayer subsystem"},
    {SLOT(salvage_hooks, activity_suppresses), "the activities subsystem"},
    {SLOT(salvage_hooks, vehicle_rail_riding), "the activities subsystem"},
    {SLOT(shape_cutter_hooks, objects_in_sphere), IMPLEMENTATION},
    {SLOT(shape_cutter_hooks, delete_object), IMPLEMENTATION},
    {SLOT(stress_hooks, forbidden), "the activities subsystem"},
    {SLOT(stress_hooks, shake), IMPLEMENTATION},
    {SLOT(stress_hooks, random_range), IMPLEMENTATION},
    // physics/thrown_items.h and physics/projectile_contact.h both name the weapon subtype: by number.
    {"thrown_item_hooks", 0, "thrower_bonus", "the weapons subsystem"},
    {SLOT(item_services, map_icon_add), "the map"},
    {SLOT(item_services, map_icon_remove), "the map"},
    {SLOT(item_services, activity_damage), "the activities subsystem"},
    {SLOT(item_services, is_client), "the multiplayer subsystem"},
    {SLOT(turret_vehicle_services, part_count), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, part_info), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, part_body), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, create_part_body), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, vehicle_body), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, find_part_tag), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, tag_part), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, tag_transform), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, tag_local_transform), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, subtype), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, is_tank), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, is_min_jetter), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, door_count), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, door), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, rider_seat), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, seat_turret), "the vehicles subsystem"},
    {SLOT(turret_vehicle_services, wreck), "the vehicles subsystem"},
    {SLOT(turret_services_table, effect_on_tag), "the effects subsystem"},
    {SLOT(turret_services_table, is_client), "the multiplayer subsystem"},
    {SLOT(turret_services_table, is_multiplayer), "the multiplayer subsystem"},
    {SLOT(turret_services_table, party_mode), "the multiplayer subsystem"},
    {SLOT(vehicle_services, state_of), "the vehicles subsystem"},
    {SLOT(vehicle_services, queue_collision_hit), "the vehicles subsystem"},
    {SLOT(vehicle_services, apply_damage), "the vehicles subsystem"},
    {SLOT(vehicle_services, begin_removal), "the vehicles subsystem"},
    {SLOT(vehicle_services, collision_response), "the vehicles subsystem"},
    {SLOT(vehicle_services, level_setup), "the vehicles subsystem"},
    {SLOT(weapon_fire_services, remote_player_fire_ray), "the multiplayer networking subsystem"},
    {SLOT(weapon_fire_services, hit_valid_target), "the multiplayer modes subsystem"},
    {SLOT(utility_weapon_services, effect_set_particles), "the particle engine"},
    {SLOT(item_touch_services, add_cash), "the characters subsystem"},
    {SLOT(item_touch_services, match_allows_touch), "the multiplayer lobby subsystem"},
    {SLOT(item_touch_services, respawn_time), "the multiplayer lobby subsystem"},
    {SLOT(item_touch_services, raise_tech_level), "the world state subsystem"},
    {SLOT(item_touch_services, backpack_pickup), "the multiplayer modes subsystem"},
    {SLOT(item_touch_services, flag_pickup), "the multiplayer modes subsystem"},
    {SLOT(item_touch_services, vehicle_bomb), "the level objects"},
    {SLOT(arc_welder_services, vehicle_occupant), "the vehicles subsystem"},
    {SLOT(arc_welder_services, npc_startle), "the AI subsystem"},
    {SLOT(arc_welder_services, hud_hit_indicator), "the HUD"},
    {SLOT(arc_welder_services, activity_running), "the activities subsystem"},
    {SLOT(arc_welder_services, match_friendly_fire), "the multiplayer lobby subsystem"},
    {SLOT(utility_weapon_services, humans_in_sphere), "the AI subsystem"},
    {SLOT(utility_weapon_services, players_in_sphere), "the multiplayer modes subsystem"},
    {SLOT(utility_weapon_services, team_may_damage), "the multiplayer modes subsystem"},
    {SLOT(utility_weapon_services, push_camera_by_damage), "the characters subsystem"},
    {SLOT(projectile_services, air_strike_run_active), "the activities subsystem"},
    {SLOT(projectile_services, point_snap_to_terrain), "the AI subsystem"},
    {SLOT(projectile_services, lock_on_target), "the level objects"},
    {SLOT(projectile_services, replication_register), "the multiplayer subsystem"},
    {SLOT(projectile_services, rocket_count), "the player's upgrades"},
    {SLOT(projectile_services, vehicle_part_layer), "the vehicles subsystem"},
    {SLOT(projectile_services, holder_vehicle_recoil), "the vehicles subsystem"},
    {SLOT(projectile_services, host_owned), "the multiplayer subsystem"},
    {SLOT(weapon_services_table, unlimited_reserves), "the game flow's unlimited reserves"},
    {SLOT(weapon_services_table, ammo_upgrade_enabled), "the game flow's ammunition upgrades"},
    {SLOT(weapon_services_table, holder_unlimited_ammo), "the characters' unlimited-ammunition flag"},
    {SLOT(weapon_services_table, backpack_factors), "the multiplayer modes subsystem"},
    {SLOT(weapon_services_table, play_action), IMPLEMENTATION},
    {SLOT(weapon_services_table, holder_reload_length), "the multiplayer modes subsystem"},
    {SLOT(weapon_services_table, weapon_event), "the multiplayer modes subsystem"},
    {SLOT(weapon_services_table, stats_weapon_fired), "the multiplayer modes subsystem"},
    {SLOT(weapon_services_table, scope_sway_option), "the front end's options"},
    {SLOT(world_hooks, container_request), IMPLEMENTATION},
    {SLOT(world_hooks, container_release), IMPLEMENTATION},
    {SLOT(world_hooks, container_state), IMPLEMENTATION},
    {SLOT(world_hooks, container_find), IMPLEMENTATION},
    {SLOT(world_hooks, container_name), IMPLEMENTATION},
    {SLOT(world_hooks, stream_busy), IMPLEMENTATION},
    {SLOT(world_hooks, road_refresh), "the road network"},
    {SLOT(zvk_mover_hooks, delete_object), IMPLEMENTATION},
    {SLOT(zvk_mover_hooks, attachment_release), "the building render model's parent-tag attachments"},
    {SLOT(zvk_mover_hooks, ai_register), "the AI subsystem"},
    {SLOT(stimulus_hooks, squad_target_object), "the AI subsystem"},
    {SLOT(stimulus_hooks, target_mover_in_reach), "the AI subsystem"},
    {SLOT(stimulus_hooks, is_activity_target), "the activities subsystem"},
    {SLOT(stimulus_hooks, vehicle_team), "the vehicles subsystem"},
    {SLOT(stimulus_hooks, human_uses_vehicle), "the characters subsystem"},
    {SLOT(stimulus_hooks, building_stress_value), "the destruction subsystem"},
    {SLOT(voice_hooks, radio_message_playing), "the HUD"},
    {SLOT(voice_hooks, radio_message_end), "the HUD"},
    {SLOT(voice_hooks, radio_message_sound), "the HUD"},
    {SLOT(throw_services, play_sound), "the weapons subsystem's throw sounds"},
    {SLOT(throw_services, weapon_use_allowed), "the multiplayer modes subsystem"},
    {SLOT(throw_services, weapon_used), "the application's weapon-use bookkeeping"},
    {SLOT(throw_services, npc_thrown), "the AI subsystem"},
    {SLOT(throw_services, row_kind), "the weapons subsystem"},
    {SLOT(throw_services, item_is_loaded_charge), "the weapons subsystem"},
    {SLOT(anim_trigger_services, create_code_designated), "the weapons subsystem's code-designated items"},
    {SLOT(melee_services, weapon_melee_tag), "the weapons subsystem's melee tags"},
};

#undef SLOT

// Where the forked run leaves the slots that held their defaults, one "table slot" a line.
std::string g_defaults_file;

// Every frame: the registry's default slots, the last frame's kept.
void record_defaults(float) {
  FILE* f = std::fopen(g_defaults_file.c_str(), "w");
  if (!f) return;
  for (int i = 0; i < hook_table_count(); ++i) {
    const hook_table_record* table = hook_table_at(i);
    for (int slot = 0; slot < hook_table_slots(*table); ++slot)
      if (hook_table_slot_is_default(*table, slot)) std::fprintf(f, "%s %d\n", table->name, slot);
  }
  std::fclose(f);
}

std::set<std::pair<std::string, int>> read_defaults(const std::string& path) {
  std::set<std::pair<std::string, int>> out;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return out;
  char name[128];
  int slot = 0;
  while (std::fscanf(f, "%127s %d", name, &slot) == 2) out.insert({name, slot});
  std::fclose(f);
  return out;
}

class hook_tables : public demo_game {};

TEST_F(hook_tables, every_table_in_the_tree_is_registered_once) {
  EXPECT_EQ(hook_table_refused(), 0);
  EXPECT_EQ(hook_table_count(), static_cast<int>(std::size(TABLES))) << "a registered table is missing from TABLES";
  for (const char* name : TABLES) EXPECT_NE(hook_table_find(name), nullptr) << name << " is not registered";
  for (const expected_default& d : EXPECTED_DEFAULTS) {
    const hook_table_record* table = hook_table_find(d.table);
    ASSERT_NE(table, nullptr) << d.table << " is listed but not registered";
    EXPECT_LT(d.slot, hook_table_slots(*table)) << d.table << " has no slot " << d.slot;
  }
}

TEST_F(hook_tables, after_the_wiring_and_a_run_every_default_slot_is_listed_with_its_reason) {
  scratch_dir dir;
  g_defaults_file = dir.path + "defaults.txt";
  const demo_result r = run("demo_explosion.txt", FRAMES, record_defaults);
  ASSERT_EQ(r.exit_code, 0);
  const std::set<std::pair<std::string, int>> found = read_defaults(g_defaults_file);
  ASSERT_FALSE(found.empty()) << "the run recorded no slots";

  std::set<std::pair<std::string, int>> listed;
  for (const expected_default& d : EXPECTED_DEFAULTS) {
    EXPECT_TRUE(listed.insert({d.table, d.slot}).second) << d.table << "." << d.field << " is listed twice";
    EXPECT_TRUE(std::strcmp(d.reason, IMPLEMENTATION) == 0 || std::strncmp(d.reason, "the ", 4) == 0)
        << d.table << "." << d.field << ": the reason names no installer";
    EXPECT_EQ(found.count({d.table, d.slot}), 1u)
        << d.table << "." << d.field << " is installed: its listed default went stale";
  }
  for (const auto& [table, slot] : found)
    EXPECT_EQ(listed.count({table, slot}), 1u)
        << table << " slot " << slot << " holds its default and is not listed: the game's wiring misses its install";
}

}  // namespace
