// Every hook table of the game's folders, after the game's wiring and a short run of the demo as
// the executable makes them (game_wiring_install, then the start-up steps, the level and its
// frames): a slot that still holds its default is listed here with its reason: that the default is
// the real code, the piece of a landed subsystem that is missing, or the subsystem (not built yet)
// that will install it, as the note at that default says (a missing note, or a MINIMAL note that
// names the subsystem; scripts/lint checks the names). Any other default slot is an install the
// game's wiring forgot; a listed slot that is installed means the list went stale. A slot that
// waits on a later subsystem lives in that subsystem's one services table (services/), and the run
// prints what each of those tables still waits for.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "activities/audio_services.h"
#include "activities/ui_services.h"
#include "ai/behaviour_hooks.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/perception.h"
#include "ai/planner/movement_requests.h"
#include "ai/population/ambient_shared.h"
#include "ai/squads/squad_actions.h"
#include "ai/stuck_checks.h"
#include "app/frame.h"
#include "app/level_flow.h"
#include "app/pause.h"
#include "app/render_glue.h"
#include "audio/multi_services.h"
#include "audio/ui_services.h"
#include "base/hook_table.h"
#include "camera/ai_services.h"
#include "camera/camera_context.h"
#include "camera/camera_satellite.h"
#include "camera/camera_subject.h"
#include "camera/controls/binding_prompts.h"
#include "camera/controls/control_actions.h"
#include "camera/onlooker.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/vehicle_services.h"
#include "characters/ai_services.h"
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
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/human_pose_schedule.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_throw.h"
#include "characters/human_vehicle.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/level_object_services.h"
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
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "destruction/ai_services.h"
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
#include "destruction/level_object_services.h"
#include "destruction/machine_movers.h"
#include "destruction/material_effect_requests.h"
#include "destruction/mover_fader.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "destruction/stress.h"
#include "destruction/vehicle_services.h"
#include "destruction/world_state_services.h"
#include "destruction/zvk_mover.h"
#include "effects/ai_services.h"
#include "effects/ambient_weather.h"
#include "effects/decals.h"
#include "effects/effect_tables.h"
#include "effects/explosions.h"
#include "effects/level_object_services.h"
#include "effects/matfx_table.h"
#include "effects/vehicle_services.h"
#include "effects/vfx/effect_template.h"
#include "effects/weather.h"
#include "physics/character_hooks.h"
#include "physics/collision_damage.h"
#include "physics/physics_kit_view.h"
#include "physics/projectile_contact.h"
#include "physics/vehicle_contact.h"
#include "render/assets/cloth_owner.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/resources/material_effect.h"
#include "render/scene/scene_renderer.h"
#include "script/activity_services.h"
#include "script/audio_services.h"
#include "script/ui_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/base/scratch_dir.h"
#include "tests/game/demo_game.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_cover_nodes.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_population_hooks.h"
#include "vehicles/vehicle_update.h"
#include "weapons/ai_services.h"
#include "weapons/arc_welder.h"
#include "weapons/charges.h"
#include "weapons/hit_processing.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/level_object_services.h"
#include "weapons/projectile.h"
#include "weapons/salvage.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/utility_weapons.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "weapons/world_state_services.h"
#include "world/level/impact_effects.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/zone_object.h"
#include "world/world_hooks.h"

namespace {

constexpr uint32_t FRAMES = 120;

// Every hook table in the tree, by its registered name.
const char* const TABLES[] = {
    "activity_services",
    "audio_services",
    "interface_services",
    "multiplayer_services",
    "script_services",
    "script_activity_services",
    "script_audio_services",
    "script_ui_services",
    "activities_audio_services",
    "activities_ui_services",
    "audio_multi_services",
    "audio_ui_services",
    "activity_hooks",
    "ai_move_hooks",
    "ai_stuck_hooks",
    "ambient_population_hooks",
    "ambient_weather_hooks",
    "anim_bone_hooks",
    "anim_trigger_services",
    "behaviour_hooks",
    "world_state_hooks",
    "building_damage_hooks",
    "building_render_hooks",
    "building_stimuli_hooks",
    "camera_ai_services",
    "camera_context_hooks",
    "camera_hooks",
    "camera_subject_hooks",
    "camera_vehicle_services",
    "campaign_services",
    "viz_reinforcement_sources",
    "reinforcement_placement_hooks",
    "character_ai_services",
    "character_hooks",
    "character_level_object_services",
    "character_services",
    "character_vehicle_services",
    "character_world_state_services",
    "charge_services",
    "cloth_owner_hooks",
    "collision_damage_hooks",
    "collision_request_hooks",
    "constraint_object_hooks",
    "contact_building_hooks",
    "debris_budget_hooks",
    "debris_hooks",
    "district_morale_hooks",
    "decal_hooks",
    "destroyable_shape_hooks",
    "destruction_handler_hooks",
    "destruction_manager_hooks",
    "destruction_queue_hooks",
    "dynamic_links_hooks",
    "effect_record_hooks",
    "effect_sound_hooks",
    "equipment_services",
    "explosion_hooks",
    "explosion_request_hooks",
    "finds_hooks",
    "footstep_hooks",
    "fracture_hooks",
    "frame_hooks",
    "gameplay_render_hooks",
    "general_mover_hooks",
    "general_mover_vehicle_queries",
    "hit_processing_hooks",
    "human_actor_hooks",
    "human_base_state_hooks",
    "human_damage_hooks",
    "human_hit_hooks",
    "human_locomotion_services",
    "human_look_services",
    "human_movement_hooks",
    "human_pass_services",
    "human_pass_table",
    "human_pose_services",
    "human_query_hooks",
    "human_ragdoll_hooks",
    "human_render_hooks",
    "human_services_hooks",
    "human_turret_hooks",
    "human_weapon_services",
    "impact_effect_hooks",
    "item_services",
    "item_table_hooks",
    "item_touch_services",
    "ladder_hooks",
    "level_area_hooks",
    "level_node_hooks",
    "level_object_hooks",
    "zone_object_hooks",
    "level_placed_hooks",
    "level_physics_hooks",
    "level_player_hooks",
    "level_region_hooks",
    "level_world",
    "machine_mover_hooks",
    "material_effect_hooks",
    "melee_services",
    "mover_fader_hooks",
    "nav_ai_services",
    "nav_hooks",
    "npc_services",
    "object_body_hooks",
    "object_mover_hooks",
    "pause_hooks",
    "physics_ai_hooks",
    "physics_kit_view",
    "physics_world_hooks",
    "player_aim_hooks",
    "player_cover_hooks",
    "player_dispatch_hooks",
    "player_hold_hooks",
    "player_hooks",
    "player_interaction_hooks",
    "player_inventory_hooks",
    "player_life_hooks",
    "player_pickup_hooks",
    "player_resupply_hooks",
    "population_spawn_hooks",
    "progress_hooks",
    "projectile_services",
    "render_effect_hooks",
    "render_glue_hooks",
    "rig_registry_hooks",
    "rl_decal_hooks",
    "rl_destroyable_hooks",
    "rl_reset_hooks",
    "rl_scene_hooks",
    "rl_scene_renderer_hooks",
    "satellite_services",
    "saved_world_player",
    "saved_world_music",
    "squad_definition_hooks",
    "squad_object_hooks",
    "shape_cutter_hooks",
    "spawn_node_hooks",
    "spawn_placement_hooks",
    "static_mesh_collision_hooks",
    "stimulus_hooks",
    "stress_hooks",
    "telemetry_hooks",
    "throw_services",
    "thrown_item_hooks",
    "tod_world_hooks",
    "turret_services_table",
    "ui_prompt_hooks",
    "upgrade_hooks",
    "utility_weapon_services",
    "vfx_template_hooks",
    "weapon_fire_services",
    "weapon_services",
    "weapon_services_table",
    "weapon_table_hooks",
    "world_effect_hooks",
    "world_hooks",
    "world_alert_hooks",
    "world_state_event_hooks",
    "weapons_vehicle_services",
    "weapons_ai_services",
    "weapons_level_object_services",
    "weapons_world_state_services",
    "destruction_vehicle_services",
    "destruction_ai_services",
    "destruction_level_object_services",
    "destruction_world_state_services",
    "effects_vehicle_services",
    "effects_level_object_services",
    "effects_ai_services",
    "physics_vehicle_services",
    "matfx_stream_set",
    "vfx_object_hooks",
    "vfx_stream_set",
    "wind_sources",
    "rl_factory_steps",
    "zvk_mover_hooks",
    "vehicle_ai_hooks",
    "vehicle_interaction_hooks",
    "vehicle_boarding_hooks",
    "vehicle_cover_queries",
    "vehicle_damage_hooks",
    "vehicle_object_hooks",
    "vehicle_population_hooks",
    "automobile_hooks",
    "automobile_input_hooks",
    "vehicle_wreck_view",
    "vehicle_update_hooks",
    "vehicle_contact_hooks",
};

constexpr const char* IMPLEMENTATION = "the default is the implementation";
// A piece missing from a subsystem that has landed: the reason says which, in words.
#define MISSING(piece) "missing: " piece
constexpr const char* MISSING_PREFIX = "missing: ";

// The subsystems a waiting slot may name, in the order they are built, with the one table the rest
// of the game asks each later one through (services/). Each batch that lands one flips its line; a
// slot that still names it then fails until its install lands with it.
struct subsystem {
  const char* name;
  bool landed;
  const char* interface;  // the services table of a subsystem not landed yet
};
const subsystem SUBSYSTEMS[] = {
    {"the base library", true, nullptr},
    {"the application shell", true, nullptr},
    {"the world model", true, nullptr},
    {"the physics world", true, nullptr},
    {"the destruction subsystem", true, nullptr},
    {"the render subsystem", true, nullptr},
    {"the characters subsystem", true, nullptr},
    {"the animation subsystem", true, nullptr},
    {"the camera and player controls subsystem", true, nullptr},
    {"the camera subsystem", true, nullptr},
    {"the weapons subsystem", true, nullptr},
    {"the effects subsystem", true, nullptr},
    {"the vehicles subsystem", true, nullptr},
    {"the level objects subsystem", true, nullptr},
    {"the navigation mesh subsystem", true, nullptr},
    {"the AI subsystem", true, nullptr},
    {"the world state subsystem", true, nullptr},
    {"the mission scripts subsystem", false, "script_services"},
    {"the activities subsystem", false, "activity_services"},
    {"the audio subsystem", false, "audio_services"},
    {"the user-interface subsystem", false, "interface_services"},
    {"the HUD subsystem", false, "interface_services"},
    {"the map subsystem", false, "interface_services"},
    {"the front end and menus subsystem", false, "interface_services"},
    {"the multiplayer networking subsystem", false, "multiplayer_services"},
    {"the multiplayer lobby subsystem", false, "multiplayer_services"},
    {"the multiplayer modes subsystem", false, "multiplayer_services"},
    {"the multiplayer shell subsystem", false, "multiplayer_services"},
};

// Why a reason is refused, or null when it is one the list allows.
const char* reason_refused(const char* reason) {
  if (std::strcmp(reason, IMPLEMENTATION) == 0) return nullptr;
  if (std::strncmp(reason, MISSING_PREFIX, std::strlen(MISSING_PREFIX)) == 0)
    return reason[std::strlen(MISSING_PREFIX)] ? nullptr : "names no missing piece";
  for (const subsystem& s : SUBSYSTEMS)
    if (std::strcmp(reason, s.name) == 0) return s.landed ? "names a subsystem that has landed" : nullptr;
  return "names no subsystem of the list";
}

// The services table a slot waiting for `reason` must live in, or null when the reason names no
// later subsystem.
const char* interface_of(const char* reason) {
  for (const subsystem& s : SUBSYSTEMS)
    if (std::strcmp(reason, s.name) == 0) return s.interface;
  return nullptr;
}

// The tables in which a subsystem still being built asks another later one, each named after the
// subsystem that will fill it (script/activity_services.h and the others).
const struct {
  const char* table;
  const char* filler;
} ASKING_TABLES[] = {
    {"script_activity_services", "the activities subsystem"},
    {"script_audio_services", "the audio subsystem"},
    {"script_ui_services", "the user-interface subsystem"},
    {"activities_audio_services", "the audio subsystem"},
    {"activities_ui_services", "the user-interface subsystem"},
    {"activities_ui_services", "the HUD subsystem"},
    {"activities_ui_services", "the map subsystem"},
    {"audio_multi_services", "the multiplayer lobby subsystem"},
    {"audio_ui_services", "the HUD subsystem"},
};

// Why a waiting slot of `table` is in the wrong place, or null: what waits on a later subsystem
// lives in that subsystem's one services table, or in the table a later subsystem asks it through.
const char* placement_refused(const char* table, const char* reason) {
  const char* interface = interface_of(reason);
  if (!interface || std::strcmp(table, interface) == 0) return nullptr;
  for (const auto& asking : ASKING_TABLES)
    if (std::strcmp(table, asking.table) == 0 && std::strcmp(reason, asking.filler) == 0) return nullptr;
  return "waits on a later subsystem outside its services table";
}

struct expected_default {
  const char* table;
  int slot;
  const char* field;
  const char* reason;  // IMPLEMENTATION, or the subsystem that will install the slot
};

#define SLOT(table_type, field) \
#table_type, static_cast < int>(offsetof(table_type, field) / sizeof(void (*)())), #field

// A start-up step of the renderer: its start or stop slot in the steps table.
#define STEP(step, which)                                                                                        \
  "rl_factory_steps",                                                                                            \
      static_cast<int>(                                                                                          \
          (static_cast<size_t>(step) * sizeof(rl_factory_step_hooks) + offsetof(rl_factory_step_hooks, which)) / \
          sizeof(void (*)())),                                                                                   \
      #step "." #which

// The slots that keep their defaults after the wiring and the run, and why.
const expected_default EXPECTED_DEFAULTS[] = {
    // The defaults are the game's own: the world's player and zones, the streaming system's
    // containers and packs (tests put fakes).
    {SLOT(wind_sources, player_position), IMPLEMENTATION},
    {SLOT(wind_sources, zone_limits), IMPLEMENTATION},
    {SLOT(vfx_stream_set, request), IMPLEMENTATION},
    {SLOT(vfx_stream_set, release), IMPLEMENTATION},
    {SLOT(vfx_stream_set, pack_load), IMPLEMENTATION},
    {SLOT(vfx_stream_set, pack_unload), IMPLEMENTATION},
    {SLOT(matfx_stream_set, request), IMPLEMENTATION},
    {SLOT(matfx_stream_set, preload_list), IMPLEMENTATION},
    // The renderer's start-up steps: a stop left empty has nothing to undo (the singletons' step
    // releases them), a start left empty belongs to a step that only shuts down.
    {STEP(RL_STEP_SHADER_LIBRARY_CREATE, stop), IMPLEMENTATION},
    {STEP(RL_STEP_PRIMITIVE_RENDERER, stop), IMPLEMENTATION},
    {STEP(RL_STEP_SHADER_LIBRARY_LOAD, stop), IMPLEMENTATION},
    // The material library's pools and key table are made by their static initialisers: the
    // start-up's material set-up has nothing left to do, and the shut-down names no material step.
    {STEP(RL_STEP_MATERIAL_SYSTEM, start), IMPLEMENTATION},
    {STEP(RL_STEP_MATERIAL_SYSTEM, stop), IMPLEMENTATION},
    {STEP(RL_STEP_PARTICLE_RENDERER, stop), IMPLEMENTATION},
    {STEP(RL_STEP_PRIMITIVE_RENDERER_INIT, stop), IMPLEMENTATION},
    // The shut-down runs no stop of the deformation weights (a static block), the sky (its
    // singletons come back on their next use) or the visibility manager (the render world's
    // shut-down releases the query records and box while the device lives).
    {STEP(RL_STEP_DEFORMATION_WEIGHTS, stop), IMPLEMENTATION},
    {STEP(RL_STEP_SKY, stop), IMPLEMENTATION},
    {STEP(RL_STEP_VISIBILITY_MANAGER, stop), IMPLEMENTATION},
    {STEP(RL_STEP_SHADER_LIBRARY_UNLOAD, start), IMPLEMENTATION},
    {STEP(RL_STEP_RELEASE_SINGLETONS, start), IMPLEMENTATION},
    // The services tables of the subsystems not built yet: their installers fill them.
    // No vehicle row or seat record carries a seat kind or a seat type: every seat is of kind 0, type 0.
    {SLOT(character_vehicle_services, vehicle_seat_kind), IMPLEMENTATION},
    {SLOT(character_vehicle_services, vehicle_seat_type), IMPLEMENTATION},
    // No vehicle row carries an armour flag: no vehicle is armoured.
    {SLOT(character_vehicle_services, vehicle_armored), IMPLEMENTATION},
    {SLOT(interface_services, vehicle_map_icon_remove), "the map subsystem"},
    // No Part says which AI records ask to hear of their throws, nor what the AI then does: none asks.
    {SLOT(character_ai_services, npc_thrown), IMPLEMENTATION},
    {SLOT(audio_services, ally_voice_line), "the audio subsystem"},
    {SLOT(audio_services, lip_sync_data), "the audio subsystem"},
    {SLOT(audio_services, voice_persona_find), "the audio subsystem"},
    {SLOT(audio_services, voice_persona_flags), "the audio subsystem"},
    {SLOT(audio_services, voice_persona_data_ready), "the audio subsystem"},
    {SLOT(audio_services, voice_persona_loaded_count), "the audio subsystem"},
    {SLOT(audio_services, voice_persona_request), "the audio subsystem"},
    {SLOT(interface_services, character_loc_text_by_hash), "the user-interface subsystem"},
    {SLOT(interface_services, character_loc_text_by_name), "the user-interface subsystem"},
    {SLOT(interface_services, district_message), "the HUD subsystem"},
    {SLOT(interface_services, character_hud_hit_indicator_add), "the HUD subsystem"},
    {SLOT(interface_services, weapon_changed), "the HUD subsystem"},
    {SLOT(interface_services, weapons_fade), "the HUD subsystem"},
    {SLOT(interface_services, restock_shown), "the HUD subsystem"},
    {SLOT(interface_services, radio_message_playing), "the HUD subsystem"},
    {SLOT(interface_services, radio_message_end), "the HUD subsystem"},
    {SLOT(interface_services, radio_message_sound), "the HUD subsystem"},
    {SLOT(interface_services, safehouse_open), "the HUD subsystem"},
    {SLOT(interface_services, squad_icon_request), "the map subsystem"},
    {SLOT(interface_services, squad_icon_remove), "the map subsystem"},
    {SLOT(interface_services, cutscene_playing), "the front end and menus subsystem"},
    {SLOT(interface_services, cutscene_frame_time), "the front end and menus subsystem"},
    {SLOT(interface_services, assist_option), "the front end and menus subsystem"},
    {SLOT(interface_services, cover_disabled), "the front end and menus subsystem"},
    {SLOT(interface_services, difficulty_regen_gain_factor), "the front end and menus subsystem"},
    {SLOT(interface_services, instant_regen), "the front end and menus subsystem"},
    {SLOT(multiplayer_services, character_multi_object_register), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, network_handle), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, attacker_lagging), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, match_in_play), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, friendly_fire), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, multi_class_values), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, multi_rubberband_factor), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, online_speed_limit), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, regen_match_options), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, team_regen_factor), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, player_event_record), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, weapon_use_allowed), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, party_mode_state), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, party_on_player_killed), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, multi_mode_on_player_killed), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, xp_award_good_timing), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, multi_backpack_ability_active), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_ammo_factor), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_damage_taken_factor), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_direct_damage_factor), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_has_rhino), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_on_owner_killed), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_knock_down), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, weapon_used), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_prevents_knock_down), "the multiplayer modes subsystem"},
    {SLOT(interface_services, tool_tip_is_active), "the user-interface subsystem"},
    {SLOT(interface_services, hud_morale_meter), "the HUD subsystem"},
    {SLOT(interface_services, hud_control_display), "the HUD subsystem"},
    {SLOT(interface_services, map_icon_append), "the map subsystem"},
    {SLOT(interface_services, campaign_minimap_marker), "the map subsystem"},
    // The orange and red managers' questions: the defaults ask the world state, the navigation and
    // the characters themselves; the wave's marker waits for the minimap.
    {SLOT(viz_reinforcement_sources, alert_level), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, viz_progression), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, mission_running), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, raid_running), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, difficulty), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, border_point), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, witness_find), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, witness_holds_player), IMPLEMENTATION},
    {SLOT(viz_reinforcement_sources, debug_markers), IMPLEMENTATION},
    {SLOT(interface_services, viz_minimap_marker), "the map subsystem"},
    {SLOT(activity_services, nearest_bodyguard), "the activities subsystem"},
    {SLOT(activity_services, inventory_aside), "the activities subsystem"},
    {SLOT(interface_services, modal_screen_count), "the user-interface subsystem"},
    {SLOT(interface_services, localized), "the user-interface subsystem"},
    {SLOT(interface_services, hud_set_overlay_mode), "the HUD subsystem"},
    {SLOT(interface_services, cinematic_playing), "the front end and menus subsystem"},
    {SLOT(interface_services, cinematic_frame), "the front end and menus subsystem"},
    {SLOT(multiplayer_services, session_npc_flag), "the multiplayer networking subsystem"},
    {SLOT(activity_services, raid_targets_building), "the activities subsystem"},
    {SLOT(audio_services, pa_loudspeaker), "the audio subsystem"},
    // The ambient manager's own switch and current types.
    {SLOT(ambient_population_hooks, vehicles_disabled), IMPLEMENTATION},
    {SLOT(ambient_population_hooks, current_character_types), IMPLEMENTATION},
    {SLOT(script_services, mission_character), "the mission scripts subsystem"},
    {SLOT(activity_services, raid_building_piece), "the activities subsystem"},
    {SLOT(activity_services, raid_demolition_area_contains), "the activities subsystem"},
    {SLOT(activity_services, raid_lists_squad), "the activities subsystem"},
    {SLOT(activity_services, raid_member_npc), "the activities subsystem"},
    {SLOT(activity_services, raid_target_query), "the activities subsystem"},
    {SLOT(activity_services, defensive_raid_defender), "the activities subsystem"},
    {SLOT(activity_services, raid_npc_is_defender), "the activities subsystem"},
    {SLOT(activity_services, raid_get_object_position), "the activities subsystem"},
    {SLOT(activity_services, house_arrest_lists_npc), "the activities subsystem"},
    {SLOT(activity_services, courier_chase_active), "the activities subsystem"},
    {SLOT(activity_services, courier_chase_is_courier_vehicle), "the activities subsystem"},
    {SLOT(activity_services, courier_chase_speed), "the activities subsystem"},
    {SLOT(activity_services, courier_chase_target), "the activities subsystem"},
    {SLOT(activity_services, vrail_running), "the activities subsystem"},
    {SLOT(activity_services, vrail_state), "the activities subsystem"},
    {SLOT(activity_services, vrail_squad_handle), "the activities subsystem"},
    {SLOT(activity_services, vrail_vehicle_handle), "the activities subsystem"},
    {SLOT(activity_services, vrail_is_ride_squad_member), "the activities subsystem"},
    {SLOT(activity_services, vrail_start_position), "the activities subsystem"},
    {SLOT(activity_services, demolition_activity_target), "the activities subsystem"},
    {SLOT(activity_services, demolition_area_radius), "the activities subsystem"},
    {SLOT(activity_services, demolition_area_centre), "the activities subsystem"},
    {SLOT(activity_services, demolition_area_exit_point), "the activities subsystem"},
    {SLOT(multiplayer_services, multi_camera_locked), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, multi_local_team3), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, hud_modal_active), "the multiplayer shell subsystem"},
    {SLOT(multiplayer_services, backpack_locks_controls), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_locks_look), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_forces_run), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_allows_thrust), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, backpack_activate), "the multiplayer modes subsystem"},
    {SLOT(ambient_weather_hooks, terrain_height), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, ground_material), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, camera_transform), IMPLEMENTATION},
    {SLOT(ambient_weather_hooks, player_transform), IMPLEMENTATION},
    {SLOT(building_damage_hooks, telemetry), IMPLEMENTATION},
    {SLOT(equipment_services, item_find_tag), IMPLEMENTATION},
    // No Part lists the item kind codes the character props are keyed by: no prop item is found.
    {SLOT(human_query_hooks, attach_item), IMPLEMENTATION},
    // No Part lists the items' kind codes (items keep a prop type only): no item has one.
    {SLOT(human_query_hooks, item_kind), IMPLEMENTATION},
    {SLOT(human_ragdoll_hooks, apply_damage), IMPLEMENTATION},
    {SLOT(human_ragdoll_hooks, ragdoll_moving), IMPLEMENTATION},
    {SLOT(multiplayer_services, backpack_charge_factor), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, party_mode), "the multiplayer modes subsystem"},
    // No Part gives the player a character mode: it is never 1.
    {SLOT(cloth_owner_hooks, player_character_mode_is_one), IMPLEMENTATION},
    // No debris creation record carries an impact effect: colliding debris plays none.
    {SLOT(collision_damage_hooks, debris_impact_effect), IMPLEMENTATION},
    {SLOT(collision_damage_hooks, resolve), IMPLEMENTATION},
    {SLOT(collision_request_hooks, joined), IMPLEMENTATION},
    // No vehicle row or state sets a vehicle data flag 0x4: no vehicle is marked for building damage.
    {SLOT(destruction_vehicle_services, vehicle_marked), IMPLEMENTATION},
    {SLOT(multiplayer_services, vehicle_contact_ok), "the multiplayer networking subsystem"},
    // No building class names the flag that asks for excluded vehicle parts: no part is excluded.
    {SLOT(destruction_vehicle_services, vehicle_part_excluded), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, list_count), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, list_at), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, schedule_removal), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, render_instances_used), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, physics_step_us), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, replicated), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, has_render_model), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, body_active), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, mover_mark_dirty), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, is_general_mover), IMPLEMENTATION},
    {SLOT(destroyable_shape_hooks, object_from_handle), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, resolve), IMPLEMENTATION},
    // No effect material row carries a reference mass: a blast's push on pieces keeps the default 100.
    {SLOT(destruction_handler_hooks, impulse_reference_mass), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(destruction_handler_hooks, frame), IMPLEMENTATION},
    {SLOT(multiplayer_services, network_removal), "the multiplayer networking subsystem"},
    {SLOT(destruction_manager_hooks, nav_blocker_create), IMPLEMENTATION},
    {SLOT(destruction_manager_hooks, nav_blocker_refresh), IMPLEMENTATION},
    {SLOT(destruction_manager_hooks, nav_blocker_free), IMPLEMENTATION},
    {SLOT(destruction_queue_hooks, resolve), IMPLEMENTATION},
    {SLOT(multiplayer_services, report), "the multiplayer networking subsystem"},
    {SLOT(destruction_queue_hooks, fracture_building), IMPLEMENTATION},
    {SLOT(dynamic_links_hooks, contacts), IMPLEMENTATION},
    {SLOT(dynamic_links_hooks, set_motion), IMPLEMENTATION},
    {SLOT(fracture_hooks, take_movers), IMPLEMENTATION},
    {SLOT(fracture_hooks, create_building), IMPLEMENTATION},
    {SLOT(fracture_hooks, destroy_object), IMPLEMENTATION},
    {SLOT(multiplayer_services, received_removals), "the multiplayer networking subsystem"},
    {SLOT(fracture_hooks, resolve), IMPLEMENTATION},
    {SLOT(frame_hooks, system_requests), IMPLEMENTATION},
    {SLOT(interface_services, videos_update), "the front end and menus subsystem"},
    {SLOT(frame_hooks, render_handoff), IMPLEMENTATION},
    {SLOT(general_mover_hooks, destroy_object), IMPLEMENTATION},
    // No Part says which target a weapon of set 3 has or how its sight is tested: the pose is never taken.
    {SLOT(human_base_state_hooks, no_ammo_pose), IMPLEMENTATION},
    {SLOT(human_base_state_hooks, weapon_anim_group), IMPLEMENTATION},
    {SLOT(footstep_hooks, locomotion_markers), IMPLEMENTATION},
    {SLOT(footstep_hooks, ground_material), IMPLEMENTATION},
    // No row names the effect or the source of a vehicle-struck human's contact: none plays.
    {SLOT(human_hit_hooks, impact_effect), IMPLEMENTATION},
    // No upgrade row carries an explosion radius: a player's blasts keep their radii.
    {SLOT(human_hit_hooks, player_explosion_radius_scale), IMPLEMENTATION},
    // The item class has no use operation: nothing is used.
    {SLOT(player_dispatch_hooks, use_equipped_item), IMPLEMENTATION},
    // No content carries the setting "Replace_crates_with_totems", nor says where it is read: crates stay crates.
    {SLOT(finds_hooks, crates_are_totems), IMPLEMENTATION},
    {SLOT(interface_services, weapon_cabinet_is_unlocked), "the HUD subsystem"},
    {SLOT(interface_services, weapon_cabinet_unlock), "the HUD subsystem"},
    // No weapon has an alternate fire: the press goes nowhere.
    {SLOT(player_aim_hooks, alt_fire), IMPLEMENTATION},
    // No Part binds the control scheme's query 6: the alternate grab is never active.
    {SLOT(player_hold_hooks, alternate_grab), IMPLEMENTATION},
    // No item class has a take operation of its own: none claims an item or picks it up itself.
    {SLOT(player_inventory_hooks, item_claims), IMPLEMENTATION},
    {SLOT(player_inventory_hooks, item_own_pick_up), IMPLEMENTATION},
    {SLOT(player_inventory_hooks, item_by_name), IMPLEMENTATION},
    // The characters' own: the up axis blends through the human's animation controller.
    {SLOT(human_movement_hooks, blend_up), IMPLEMENTATION},
    // No Part says when a render instance reports itself ready: every human is ready.
    {SLOT(human_movement_hooks, render_instance_ready), IMPLEMENTATION},
    {SLOT(decal_hooks, camera_distance), IMPLEMENTATION},
    // No Part says what sets the player's reduced-recovery flag: it is never set.
    {SLOT(hit_processing_hooks, reduced_recovery), IMPLEMENTATION},
    {SLOT(hit_processing_hooks, impact_effect), IMPLEMENTATION},
    // No Part names the upgrade row of the nano-rifle: its factor stays 1.
    {SLOT(hit_processing_hooks, player_nano_rifle_factor), IMPLEMENTATION},
    {SLOT(multiplayer_services, send_bullet_hit), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, stats_hit), "the multiplayer networking subsystem"},
    // No Part names the weapon objects' follow-owner flag: no weapon asks to follow its owner.
    {SLOT(human_pass_services, items_follow_owner), IMPLEMENTATION},
    {SLOT(human_pass_services, difficulty_regen_delay_factor), IMPLEMENTATION},
    // No Part gives the outline colour indices of friend and foe: friends take 1, the others 0.
    {SLOT(human_locomotion_services, highlight_color), IMPLEMENTATION},
    {SLOT(human_pose_services, in_render_world), IMPLEMENTATION},
    {SLOT(human_look_services, screen_size), IMPLEMENTATION},
    {SLOT(human_look_services, has_render_instance), IMPLEMENTATION},
    // The characters' own: the object held is the throw taken and not yet released.
    {SLOT(human_pose_services, holds_object), IMPLEMENTATION},
    {SLOT(human_pose_services, operates_turret), IMPLEMENTATION},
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
    // No item record carries a mount record: no constraint host is a mounted item.
    {SLOT(constraint_object_hooks, item_mount_broken), IMPLEMENTATION},
    {SLOT(activity_services, delivery_register), "the activities subsystem"},
    {SLOT(activity_services, demolitions_master_state), "the activities subsystem"},
    {SLOT(activity_services, car_bomb_running), "the activities subsystem"},
    {SLOT(activity_services, car_bomb_accepted), "the activities subsystem"},
    {SLOT(interface_services, activity_loc_text_by_name), "the HUD subsystem"},
    {SLOT(interface_services, handbook_unlock), "the HUD subsystem"},
    {SLOT(interface_services, handbook_request), "the HUD subsystem"},
    {SLOT(interface_services, activity_map_icon_add), "the map subsystem"},
    {SLOT(interface_services, activity_map_icon_remove), "the map subsystem"},
    {SLOT(interface_services, minimap_mark), "the map subsystem"},
    // No Part names the characters' ambusher flag or reads it: the mark changes nothing.
    {SLOT(level_area_hooks, mark_ambusher), IMPLEMENTATION},
    {SLOT(activity_services, convoy_is_current), "the activities subsystem"},
    {SLOT(activity_services, convoy_arrived), "the activities subsystem"},
    {SLOT(activity_services, convoy_member_left), "the activities subsystem"},
    {SLOT(interface_services, area_map_icon_remove), "the map subsystem"},
    {SLOT(audio_services, voice_line_play), "the audio subsystem"},
    // No Part names the give-up-pursuit flag or the one that ignores safehouses, nor reads them.
    {SLOT(level_region_hooks, npc_give_up_pursuit), IMPLEMENTATION},
    {SLOT(level_region_hooks, spawn_node_switch), IMPLEMENTATION},
    {SLOT(level_region_hooks, vehicle_node_respawn), IMPLEMENTATION},
    {SLOT(interface_services, hud_messages_allowed), "the HUD subsystem"},
    {SLOT(interface_services, hud_message_hide), "the HUD subsystem"},
    {SLOT(interface_services, region_tool_tip_show), "the HUD subsystem"},
    {SLOT(interface_services, region_map_icon_add), "the map subsystem"},
    {SLOT(interface_services, region_map_icon_remove), "the map subsystem"},
    {SLOT(interface_services, fog_lifted), "the map subsystem"},
    {SLOT(interface_services, region_loc_text_by_hash), "the user-interface subsystem"},
    {SLOT(multiplayer_services, team_mode), "the multiplayer modes subsystem"},
    // A vehicle keeps no "spawned" flag: a node's vehicle is not marked.
    {SLOT(spawn_node_hooks, vehicle_mark_spawned), IMPLEMENTATION},
    // The npc record names no despawn flags, timer or counter that an immediate spawn pass resets: none is reset.
    {SLOT(spawn_node_hooks, npcs_reset_spawn_bookkeeping), IMPLEMENTATION},
    // A vehicle keeps no despawn flags, timer or counter: nothing to reset.
    {SLOT(spawn_node_hooks, vehicles_reset_spawn_bookkeeping), IMPLEMENTATION},
    // An npc keeps no leader flag (nothing reads one): a new leader is not marked.
    {SLOT(squad_object_hooks, mark_leader), IMPLEMENTATION},
    {SLOT(interface_services, squad_map_icon_add), "the map subsystem"},
    {SLOT(interface_services, squad_map_icon_remove), "the map subsystem"},
    {SLOT(activity_services, tracked_squad_destroyed), "the activities subsystem"},
    {SLOT(vehicle_cover_queries, terrain_height), IMPLEMENTATION},
    {SLOT(activity_services, courier_chase_runner), "the activities subsystem"},
    {SLOT(activity_services, courier_chase_hit), "the activities subsystem"},
    // No AI record keeps a bail-out flag (riders see a burning vehicle through its engine fire).
    {SLOT(vehicle_damage_hooks, ai_bail_out), IMPLEMENTATION},
    // No AI record keeps a flag that exempts an unfriendly occupant from the entry test: nobody is.
    {SLOT(vehicle_damage_hooks, ai_entry_exempt), IMPLEMENTATION},
    {SLOT(vehicle_damage_hooks, ai_entry_exempt_clear), IMPLEMENTATION},
    {SLOT(interface_services, vehicle_hud_hit_indicator_add), "the HUD subsystem"},
    {SLOT(multiplayer_services, spectator_note_explosion), "the multiplayer lobby subsystem"},
    // The destroyed-vehicle statistics are named (rows 71, 75 to 78) without which row counts which wreck.
    {SLOT(vehicle_damage_hooks, stats_note_destroyed), IMPLEMENTATION},
    // No AI record keeps an "attacked" timer of a flyer's pilot (no behaviour reads one).
    {SLOT(vehicle_damage_hooks, ai_pilot_attacked), IMPLEMENTATION},
    {SLOT(multiplayer_services, mode_spares_player_vehicles), "the multiplayer modes subsystem"},
    {SLOT(vehicle_wreck_view, camera_distance), IMPLEMENTATION},
    {SLOT(vehicle_wreck_view, box_visible), IMPLEMENTATION},
    {SLOT(vehicle_cover_queries, spot_blocked), IMPLEMENTATION},
    {SLOT(vehicle_update_hooks, npc_count), IMPLEMENTATION},
    {SLOT(vehicle_update_hooks, camera_distance), IMPLEMENTATION},
    // The vehicles' own rig step (a walker's rig advancing before its class's step).
    {SLOT(vehicle_update_hooks, rig_update), IMPLEMENTATION},
    {SLOT(vehicle_update_hooks, cover_create_node), IMPLEMENTATION},
    {SLOT(vehicle_update_hooks, cover_place_node), IMPLEMENTATION},
    {SLOT(debris_budget_hooks, debris_fade), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, attached_by_constraint), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_linear_velocity), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_angular_velocity), IMPLEMENTATION},
    {SLOT(machine_mover_hooks, body_activate), IMPLEMENTATION},
    {SLOT(audio_services, speaker_event), "the audio subsystem"},
    {SLOT(material_effect_hooks, object_owns_piece), IMPLEMENTATION},
    {SLOT(material_effect_hooks, object_speed), IMPLEMENTATION},
    {SLOT(material_effect_hooks, object_from_handle), IMPLEMENTATION},
    {SLOT(mover_fader_hooks, owner_from_handle), IMPLEMENTATION},
    {SLOT(multiplayer_services, game_mode_removed), "the multiplayer networking subsystem"},
    {SLOT(audio_services, speaker_add), "the audio subsystem"},
    {SLOT(object_mover_hooks, is_night), IMPLEMENTATION},
    {SLOT(pause_hooks, play_time_suspend), IMPLEMENTATION},
    {SLOT(pause_hooks, play_time_resume), IMPLEMENTATION},
    {SLOT(pause_hooks, game_clock_pause), IMPLEMENTATION},
    {SLOT(pause_hooks, game_clock_resume), IMPLEMENTATION},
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
    {SLOT(interface_services, overlay_entities), "the user-interface subsystem"},
    {SLOT(activity_services, raid_claims), "the activities subsystem"},
    {SLOT(multiplayer_services, backpack_factor), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, spectator_note), "the multiplayer networking subsystem"},
    {SLOT(activity_services, activity_suppresses), "the activities subsystem"},
    {SLOT(activity_services, vehicle_rail_riding), "the activities subsystem"},
    {SLOT(shape_cutter_hooks, objects_in_sphere), IMPLEMENTATION},
    {SLOT(shape_cutter_hooks, delete_object), IMPLEMENTATION},
    {SLOT(stress_hooks, shake), IMPLEMENTATION},
    {SLOT(stress_hooks, random_range), IMPLEMENTATION},
    // physics/thrown_items.h and physics/projectile_contact.h both name the weapon subtype: by number.
    // No item or thrower carries a bonus to a thrown item's impact: none is added.
    {"thrown_item_hooks", 0, "thrower_bonus", IMPLEMENTATION},
    {SLOT(interface_services, weapons_map_icon_add), "the map subsystem"},
    {SLOT(interface_services, weapons_map_icon_remove), "the map subsystem"},
    {SLOT(multiplayer_services, is_client), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, is_multiplayer), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, remote_player_fire_ray), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, hit_valid_target), "the multiplayer modes subsystem"},
    // The particle engine takes no particle count or size from game code: the arc trail keeps its template's.
    {SLOT(utility_weapon_services, effect_set_particles), IMPLEMENTATION},
    // No character record keeps cash: the default keeps the local player's.
    {SLOT(item_touch_services, add_cash), IMPLEMENTATION},
    {SLOT(multiplayer_services, match_allows_touch), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, respawn_time), "the multiplayer lobby subsystem"},
    {SLOT(multiplayer_services, backpack_pickup), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, flag_pickup), "the multiplayer modes subsystem"},
    {SLOT(interface_services, hud_hit_indicator), "the HUD subsystem"},
    {SLOT(multiplayer_services, match_friendly_fire), "the multiplayer lobby subsystem"},
    // The default walks the world's living characters.
    {SLOT(weapons_ai_services, humans_in_sphere), IMPLEMENTATION},
    {SLOT(multiplayer_services, players_in_sphere), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, team_may_damage), "the multiplayer modes subsystem"},
    {SLOT(activity_services, air_strike_run_active), "the activities subsystem"},
    {SLOT(multiplayer_services, replication_register), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, host_owned), "the multiplayer networking subsystem"},
    // No game-flow value is named for unlimited reserves: reserves keep their maximum.
    {SLOT(weapon_services_table, unlimited_reserves), IMPLEMENTATION},
    // No upgrade row is tied to a weapon's ammunition: no row takes its upgraded maximum.
    {SLOT(weapon_services_table, ammo_upgrade_enabled), IMPLEMENTATION},
    {SLOT(multiplayer_services, backpack_factors), "the multiplayer modes subsystem"},
    {SLOT(weapon_services_table, play_action), IMPLEMENTATION},
    {SLOT(multiplayer_services, holder_reload_length), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, weapon_event), "the multiplayer modes subsystem"},
    {SLOT(multiplayer_services, stats_weapon_fired), "the multiplayer modes subsystem"},
    {SLOT(interface_services, scope_sway_option), "the front end and menus subsystem"},
    {SLOT(world_hooks, container_request), IMPLEMENTATION},
    {SLOT(world_hooks, container_release), IMPLEMENTATION},
    {SLOT(world_hooks, container_state), IMPLEMENTATION},
    {SLOT(world_hooks, container_find), IMPLEMENTATION},
    {SLOT(world_hooks, container_name), IMPLEMENTATION},
    {SLOT(world_hooks, stream_busy), IMPLEMENTATION},
    // Nothing says what a road refresh around a restored road building changes (no road breaks when one falls).
    {SLOT(world_hooks, road_refresh), IMPLEMENTATION},
    {SLOT(zvk_mover_hooks, delete_object), IMPLEMENTATION},
    // The driving layer's drive step (the follow-path slot) checks for blocking and tracks the route
    // itself; no driving Part keeps road claims beyond its junctions: the later steps do nothing.
    {SLOT(vehicle_ai_hooks, drive_check_blocked), IMPLEMENTATION},
    {SLOT(vehicle_ai_hooks, drive_update_road_position), IMPLEMENTATION},
    {SLOT(vehicle_ai_hooks, drive_update_claims), IMPLEMENTATION},
    // A vehicle keeps no navigation cell of its own: nothing to refresh when it moves.
    {SLOT(vehicle_ai_hooks, nav_refresh_moved), IMPLEMENTATION},
    {SLOT(interface_services, show_tool_tip), "the user-interface subsystem"},
    {SLOT(interface_services, hud_vehicle_flags_clear), "the HUD subsystem"},
    {SLOT(activity_services, car_bomb_seated), "the activities subsystem"},
    {SLOT(audio_services, engine_sound_find), "the audio subsystem"},
    {SLOT(audio_services, engine_sound_wavebank), "the audio subsystem"},
    {SLOT(audio_services, engine_start), "the audio subsystem"},
    {SLOT(audio_services, engine_set_params), "the audio subsystem"},
    {SLOT(audio_services, engine_set_position), "the audio subsystem"},
    {SLOT(audio_services, engine_playing), "the audio subsystem"},
    {SLOT(audio_services, engine_restart), "the audio subsystem"},
    {SLOT(audio_services, engine_fade_out), "the audio subsystem"},
    {SLOT(audio_services, engine_stop), "the audio subsystem"},
    {SLOT(multiplayer_services, automobile_multi_object_register), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, walker_multi_object_register), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, multi_exchange), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, exchange_attack_counts), "the multiplayer networking subsystem"},
    {SLOT(audio_services, voice_line), "the audio subsystem"},
    {SLOT(multiplayer_services, multi_step), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, multi_driver_is_remote), "the multiplayer networking subsystem"},
    {SLOT(multiplayer_services, multi_apply_input), "the multiplayer networking subsystem"},
    {SLOT(automobile_input_hooks, ai_drive_step), IMPLEMENTATION},
    {SLOT(automobile_input_hooks, set_door_bodies_collide), IMPLEMENTATION},
    // The camera keeps no vehicle value (none of its modes reads one).
    {SLOT(automobile_input_hooks, camera_vehicle_value), IMPLEMENTATION},
    {SLOT(audio_services, voice_lines_cancel), "the audio subsystem"},
    {SLOT(script_services, avoid_despawning_requested), "the mission scripts subsystem"},
    // The names behind the mission scripts' enumerated arguments, asked of the subsystems that own
    // their tables (the critical area's slots and a mission's completion are the activities' own,
    // installed, so not listed).
    {SLOT(script_activity_services, vrail_index), "the activities subsystem"},
    {SLOT(script_activity_services, continuous_attack_index), "the activities subsystem"},
    {SLOT(script_activity_services, air_bomb_index), "the activities subsystem"},
    {SLOT(script_activity_services, raid_state_from_name), "the activities subsystem"},
    // What the event atoms ask of the running activities.
    {SLOT(script_activity_services, riding_shotgun_current), "the activities subsystem"},
    {SLOT(script_activity_services, raid_event_node_matches), "the activities subsystem"},
    {SLOT(script_activity_services, house_arrest_nodes_related), "the activities subsystem"},
    {SLOT(script_audio_services, voice_line_find), "the audio subsystem"},
    {SLOT(script_audio_services, voice_persona_index), "the audio subsystem"},
    {SLOT(script_audio_services, unlocking_group_index), "the audio subsystem"},
    {SLOT(script_audio_services, pa_group_index), "the audio subsystem"},
    // What the scripts' queries ask of the activities (the air bombs, the courier) and of the
    // audio's dialogue.
    {SLOT(script_activity_services, air_bomb_running), "the activities subsystem"},
    {SLOT(script_activity_services, courier_squad_handle), "the activities subsystem"},
    // The raid that a script's activity spawn at a raid node offers.
    {SLOT(script_activity_services, raid_spawn_activity), "the activities subsystem"},
    {SLOT(script_audio_services, dialogue_holds_line), "the audio subsystem"},
    // What the activities ask of the audio and the interface.
    {SLOT(activities_audio_services, persona_bind), "the audio subsystem"},
    {SLOT(activities_audio_services, persona_unbind), "the audio subsystem"},
    {SLOT(activities_audio_services, persona_done), "the audio subsystem"},
    {SLOT(activities_audio_services, kiosk_lines_unlock), "the audio subsystem"},
    {SLOT(activities_audio_services, radio_line_pending), "the audio subsystem"},
    {SLOT(activities_audio_services, player_voice_line), "the audio subsystem"},
    {SLOT(activities_ui_services, tool_tip_shown), "the user-interface subsystem"},
    // What the audio asks of multiplayer: the match music's team.
    {SLOT(audio_multi_services, local_player_team), "the multiplayer lobby subsystem"},
    // What the audio's bracket drawing asks of the interface: the reticle's kind.
    {SLOT(audio_ui_services, aim_reticle_kind), "the HUD subsystem"},
    {SLOT(activities_ui_services, tool_tip_show), "the user-interface subsystem"},
    {SLOT(activities_ui_services, loc_text), "the HUD subsystem"},
    {SLOT(activities_ui_services, secondary_message), "the HUD subsystem"},
    {SLOT(activities_ui_services, message_remove), "the HUD subsystem"},
    {SLOT(activities_ui_services, handbook_unlock), "the HUD subsystem"},
    {SLOT(activities_ui_services, highlight_remove_all), "the HUD subsystem"},
    {SLOT(activities_ui_services, gps_clear), "the map subsystem"},
    {SLOT(activities_ui_services, popup_open), "the HUD subsystem"},
    {SLOT(activities_ui_services, reward_popup_pending), "the HUD subsystem"},
    // No building operation gives a stress value apart from the stimulus's own sum: a building reports none.
    {SLOT(stimulus_hooks, building_stress_value), IMPLEMENTATION},
    // No row of the weapon table carries a throw or release sound: none plays.
    {SLOT(throw_services, play_sound), IMPLEMENTATION},
    // No row of the weapon table carries a kind value: no launcher is loaded with charges.
    {SLOT(throw_services, row_kind), IMPLEMENTATION},
    {SLOT(throw_services, item_is_loaded_charge), IMPLEMENTATION},
    // No code designates an item for a human's animation triggers: none is made.
    {SLOT(anim_trigger_services, create_code_designated), IMPLEMENTATION},
    // No weapon names its four melee tags: a weapon strike has no strike point.
    {SLOT(melee_services, weapon_melee_tag), IMPLEMENTATION},
};

#undef SLOT
#undef STEP
#undef MISSING

// Where the forked run leaves the slots that held their defaults, one "table slot" a line, and
// what every slot holds, one "table slot default-or-installed symbol" a line.
std::string g_defaults_file;
std::string g_slots_file;

// The executable's own function symbols, local ones included (an installed stand-in usually sits
// in an anonymous namespace), by run-time address: read once with nm, moved by the load address.
int note_load_address(dl_phdr_info* info, size_t, void* out) {
  *static_cast<uintptr_t*>(out) = info->dlpi_addr;
  return 1;  // the first entry is the executable
}
const std::map<uintptr_t, std::string>& program_symbols() {
  static const std::map<uintptr_t, std::string> symbols = [] {
    std::map<uintptr_t, std::string> out;
    uintptr_t base = 0;
    dl_iterate_phdr(note_load_address, &base);
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return out;
    // The path goes to the shell single-quoted, its own quotes escaped.
    std::string quoted = "'";
    for (const char* c = path; *c; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    quoted += "'";
    const std::string command = "nm -C --defined-only " + quoted + " 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, nm)) {
      char* end = nullptr;
      const unsigned long long value = std::strtoull(line, &end, 16);
      if (end == line || end[0] != ' ' || (end[1] != 't' && end[1] != 'T') || end[2] != ' ') continue;
      std::string name(end + 3);
      while (!name.empty() && name.back() == '\n') name.pop_back();
      out.emplace(base + static_cast<uintptr_t>(value), name);
    }
    pclose(nm);
    return out;
  }();
  return symbols;
}
std::string symbol_of(const void* function) {
  if (!function) return "null";
  const auto& symbols = program_symbols();
  const auto it = symbols.find(reinterpret_cast<uintptr_t>(function));
  if (it != symbols.end()) return it->second;
  Dl_info info{};
  if (dladdr(function, &info) && info.dli_sname) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    return name;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%p", function);
  return text;
}

// What a slot of a table holds: the function pointer at its place.
const void* slot_function(const hook_table_record& table, int slot) {
  void (*f)() = nullptr;
  std::memcpy(&f, static_cast<const char*>(table.live) + slot * sizeof f, sizeof f);
  return reinterpret_cast<const void*>(f);
}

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
  FILE* slots = std::fopen(g_slots_file.c_str(), "w");
  if (!slots) return;
  for (int i = 0; i < hook_table_count(); ++i) {
    const hook_table_record* table = hook_table_at(i);
    for (int slot = 0; slot < hook_table_slots(*table); ++slot)
      std::fprintf(slots, "%s %d %s %s\n", table->name, slot,
                   hook_table_slot_is_default(*table, slot) ? "default" : "installed",
                   symbol_of(slot_function(*table, slot)).c_str());
  }
  std::fclose(slots);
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
  g_slots_file = dir.path + "slots.txt";
  const demo_result r = run("demo_explosion.txt", FRAMES, record_defaults);
  ASSERT_EQ(r.exit_code, 0);
  const std::set<std::pair<std::string, int>> found = read_defaults(g_defaults_file);
  ASSERT_FALSE(found.empty()) << "the run recorded no slots";

  std::set<std::pair<std::string, int>> listed;
  for (const expected_default& d : EXPECTED_DEFAULTS) {
    EXPECT_TRUE(listed.insert({d.table, d.slot}).second) << d.table << "." << d.field << " is listed twice";
    const char* refused = reason_refused(d.reason);
    EXPECT_EQ(refused, nullptr) << d.table << "." << d.field << ": the reason \"" << d.reason << "\" " << refused;
    const char* misplaced = placement_refused(d.table, d.reason);
    EXPECT_EQ(misplaced, nullptr) << d.table << "." << d.field << " " << misplaced << " (" << interface_of(d.reason)
                                  << ")";
    EXPECT_EQ(found.count({d.table, d.slot}), 1u)
        << d.table << "." << d.field << " is installed: its listed default went stale";
  }
  for (const auto& [table, slot] : found)
    EXPECT_EQ(listed.count({table, slot}), 1u)
        << table << " slot " << slot << " holds its default and is not listed: the game's wiring misses its install";

  // Per services table, the slots still at their defaults: what each later subsystem must fill.
  for (const subsystem& s : SUBSYSTEMS) {
    if (!s.interface) continue;
    bool shown = false;
    for (const subsystem& before : SUBSYSTEMS)
      if (&before < &s && before.interface && std::strcmp(before.interface, s.interface) == 0) shown = true;
    if (shown) continue;
    int waiting = 0;
    const hook_table_record* table = hook_table_find(s.interface);
    ASSERT_NE(table, nullptr) << s.interface << " is not registered";
    for (const expected_default& d : EXPECTED_DEFAULTS)
      if (std::strcmp(d.table, s.interface) == 0) ++waiting;
    std::printf("%s: %d of %d slots wait at their defaults\n", s.interface, waiting, hook_table_slots(*table));
    for (const expected_default& d : EXPECTED_DEFAULTS)
      if (std::strcmp(d.table, s.interface) == 0) std::printf("  %s (%s)\n", d.field, d.reason);
  }

  // Per table, the function the game installed in each slot, so a reader can tell a stub.
  FILE* slots = std::fopen(g_slots_file.c_str(), "r");
  ASSERT_NE(slots, nullptr) << "the run recorded no slot listing";
  char line[4096];
  std::string table_shown;
  int symbols_named = 0;
  while (std::fgets(line, sizeof line, slots)) {
    char table[128], state[16];
    int slot = 0, used = 0;
    if (std::sscanf(line, "%127s %d %15s %n", table, &slot, state, &used) != 3) continue;
    if (table_shown != table) std::printf("%s\n", table);
    table_shown = table;
    std::printf("  %3d %-9s %s", slot, state, line + used);
    if (std::strncmp(line + used, "0x", 2) != 0 && std::strncmp(line + used, "null", 4) != 0) ++symbols_named;
  }
  std::fclose(slots);
  EXPECT_GT(symbols_named, 0) << "no slot's function was found by name";
}

TEST(hook_table_reasons, only_the_implementation_a_missing_piece_or_a_subsystem_not_landed_pass) {
  const struct {
    const char* reason;
    bool allowed;
  } cases[] = {{IMPLEMENTATION, true},
               {"the activities subsystem", true},
               {"the world state subsystem", false},
               {"the AI subsystem", false},
               {"missing: the road network", true},
               {"missing: ", false},
               {"the weapons subsystem", false},
               {"the vehicles", false},
               {"the vehicles subsystem", false},
               {"the level objects subsystem", false}};
  for (const auto& c : cases) EXPECT_EQ(reason_refused(c.reason) == nullptr, c.allowed) << c.reason;
}

TEST(hook_table_reasons, a_slot_waiting_on_a_later_subsystem_lives_only_in_its_services_table) {
  const struct {
    const char* table;
    const char* reason;
    bool allowed;
  } cases[] = {{"audio_services", "the audio subsystem", true},
               {"character_audio_services", "the audio subsystem", false},
               {"interface_services", "the map subsystem", true},
               {"interface_services", "the HUD subsystem", true},
               {"level_region_hooks", "the HUD subsystem", false},
               {"audio_services", "the map subsystem", false},
               {"multiplayer_services", "the multiplayer lobby subsystem", true},
               {"weapons_multiplayer_services", "the multiplayer modes subsystem", false},
               {"activity_services", "the activities subsystem", true},
               {"script_services", "the activities subsystem", false},
               {"script_activity_services", "the activities subsystem", true},
               {"script_activity_services", "the audio subsystem", false},
               {"script_audio_services", "the audio subsystem", true},
               {"script_ui_services", "the user-interface subsystem", true},
               {"audio_multi_services", "the multiplayer lobby subsystem", true},
               {"audio_multi_services", "the audio subsystem", false},
               {"audio_ui_services", "the HUD subsystem", true},
               {"audio_ui_services", "the map subsystem", false},
               {"script_ui_services", "the HUD subsystem", false},
               {"vehicle_damage_hooks", IMPLEMENTATION, true},
               {"fracture_hooks", "missing: the crumbling of a piece", true}};
  for (const auto& c : cases)
    EXPECT_EQ(placement_refused(c.table, c.reason) == nullptr, c.allowed) << c.table << ": " << c.reason;
}

}  // namespace
