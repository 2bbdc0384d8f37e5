#include "game/frame_passes.h"

#include <cstring>

#include "activities/activity_manager.h"
#include "activities/critical_area.h"
#include "ai/ai_npc.h"
#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/civilians_join.h"
#include "ai/campaign/continuous_support.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/tank_attacks.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/campaign/world_state.h"
#include "ai/human_avoidance.h"
#include "ai/navigation/nav_repair_queue.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/squad_upkeep.h"
#include "app/console_on_play.h"
#include "app/gameplay_tables.h"
#include "audio/bracket_highlights.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_jobs.h"
#include "characters/human_passes.h"
#include "characters/human_render.h"
#include "characters/human_voice.h"
#include "characters/player_aim.h"
#include "characters/player_hold.h"
#include "destruction/debris_budget.h"
#include "destruction/destruction_manager.h"
#include "destruction/general_mover.h"
#include "destruction/machine_movers.h"
#include "destruction/shape_cutter.h"
#include "effects/ambient_weather.h"
#include "effects/explosions.h"
#include "effects/glass.h"
#include "effects/object_effect.h"
#include "effects/sight_blockers.h"
#include "effects/tracers.h"
#include "effects/weather.h"
#include "game/ambient_population_wiring.h"
#include "game/ambient_vehicles_wiring.h"
#include "game/audio_services_wiring.h"
#include "game/awareness_wiring.h"
#include "game/camera_wiring.h"
#include "game/destruction_wiring.h"
#include "game/dispatch_wiring.h"
#include "game/player_exit.h"
#include "physics/physics_world.h"
#include "render/assets/cloth.h"
#include "render/assets/time_of_day.h"
#include "render/scene/render_world.h"
#include "script/mission_flow.h"
#include "script/script_runtime.h"
#include "ui/activity_popup.h"
#include "ui/highlights.h"
#include "ui/mission_screens.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle_update.h"
#include "weapons/item_passes.h"
#include "weapons/item_table.h"
#include "weapons/projectile_flight.h"
#include "weapons/salvage.h"
#include "weapons/turret_fire.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_class_steps.h"
#include "world/level_object_state.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/ambush_region.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/placed_light.h"
#include "world/level_objects/population.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/roadblock.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/start_nodes.h"
#include "world/level_objects/trigger_region.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/world_update.h"

namespace {

// The human passes run through the characters' pass table, where a test may record them.
human_pass_table& humans() { return human_pass_table_get(); }

// Every pass of the frame, in the order it runs; the places only group them (the physics step's
// time is measured over its place).
const world_pass FRAME_PASSES[] = {
    // The first frame of a level hands the input to the player controls; then the console lines
    // kept for play.
    {WORLD_PASS_CONTROL_CONTEXT, "control context", control_context_frame_pass},
    {WORLD_PASS_CONTROL_CONTEXT, "console on play", console_on_play_run},
    // Every weapon's refire timer and trigger edge, then the arc welder's, repair's and flame's own
    // steps.
    {WORLD_PASS_WEAPONS, "weapon refire timers", weapons_pre_update_pass},
    {WORLD_PASS_WEAPONS, "weapon class steps", weapon_class_steps_pass},
    {WORLD_PASS_EXPLOSIONS, "explosion requests", [](float) { explosion_process_requests(); }},
    {WORLD_PASS_CINEMATIC_CAMERA, "cinematic camera", cinematic_camera_pass},
    // The AI's budgets, queues and pools, before the characters think.
    {WORLD_PASS_AI_HOUSEKEEPING, "ai frame update", [](float) { ai_frame_update(); }},
    // Resting obstacles get their detours and moving ones lose them, then the detour groups take
    // in the new footprints, block their cells and merge (not in multiplayer); the walls beside
    // the local player are gathered for the avoidance.
    {WORLD_PASS_AI_HOUSEKEEPING, "navigation frame update", [](float) { nav_frame_update(); }},
    // The repair after destruction: at most two destroyed volumes a frame.
    {WORLD_PASS_AI_HOUSEKEEPING, "navigation repair", [](float) { nav_repair_update(); }},
    // The pair table's rays and the building search, after the frame update.
    {WORLD_PASS_AI_HOUSEKEEPING, "ai sight pairs", awareness_frame_pass},
    // Convoys keep their columns together, then arrive or fall apart.
    {WORLD_PASS_CONVOYS, "convoys", [](float) { convoys_update_pass(); }},
    // The spawn nodes roll and spawn near the player (the squads' own care is the world state's
    // squad upkeep step, below).
    {WORLD_PASS_CONVOYS, "spawn nodes", spawn_nodes_frame_pass},
    {WORLD_PASS_DESTRUCTION, "general mover states", [](float) { general_mover_state_pass(); }},
    {WORLD_PASS_DESTRUCTION, "destruction manager", [](float) { destruction_manager_update(); }},
    {WORLD_PASS_DESTRUCTION, "mover fades and events", mover_frame_pass},
    {WORLD_PASS_CAMERA_BEFORE, "camera look input", camera_look_input_pass},
    // The hub's frame hooks, below.
    {WORLD_PASS_HUB, "gameplay hub", gameplay_hub_frame_pass},
    // Bone and curve leases not renewed this frame run out, the curve lists start empty and the
    // attached instances' bones wait for this frame's pose.
    {WORLD_PASS_ANIMATION_LIBRARY, "animation library", [](float) { anim_instances_frame(); }},
    {WORLD_PASS_TURRETS_BEFORE, "turrets before physics", turrets_pre_update_pass},
    {WORLD_PASS_VEHICLE_INTERACTION, "vehicle interaction", vehicles_interaction_pass},
    {WORLD_PASS_PLAYERS, "players' update", [](float t) { humans().players_update(t); }},
    {WORLD_PASS_PLAYERS, "player aim", [](float) { player_update_aim_target(); }},
    {WORLD_PASS_PLAYERS, "player hold", [](float) { player_update_hold_action(); }},
    {WORLD_PASS_NPC_THINKING, "npcs' think", [](float t) { humans().npcs_think(t); }},
    {WORLD_PASS_HAZARDS, "humans burning", [](float t) { humans().hazards(t); }},
    {WORLD_PASS_ITEMS, "salvage pieces", [](float) { salvage_pieces_expire(); }},
    {WORLD_PASS_ITEMS, "items before physics", items_update_pass},
    {WORLD_PASS_DEBRIS, "destruction debris", destruction_debris_pass},
    {WORLD_PASS_DEBRIS, "debris objects", [](float) { debris_update_pass(); }},
    {WORLD_PASS_CHARACTER_RIGS, "players' rigs", [](float t) { humans().players_rig(t); }},
    {WORLD_PASS_CHARACTER_RIGS, "npcs' rigs", [](float t) { humans().npcs_rig(t); }},
    // The AI's vehicle pass, then every living vehicle's chassis is made ready for the step.
    {WORLD_PASS_VEHICLES_BEFORE, "vehicles before physics", vehicles_pre_physics_pass},
    {WORLD_PASS_HUMAN_LOCOMOTION, "humans' locomotion", [](float t) { humans().locomotion(t); }},
    {WORLD_PASS_HUMAN_ANIMATION, "humans' root motion", [](float t) { humans().root_motion(t); }},
    // The players' pose jobs that the root motion added run on the workers and are waited for,
    // so the physics step and the ragdolls read finished poses.
    {WORLD_PASS_HUMAN_ANIMATION, "animation jobs",
     [](float) {
       anim_jobs_run();
       anim_jobs_wait();
     }},
    {WORLD_PASS_PHYSICS_STEP, "physics step", [](float) { physics_world_step(); }},
    {WORLD_PASS_CHARACTER_CONTROLLERS, "character controllers", [](float t) { humans().controllers(t); }},
    // The vehicles read the step back (automobiles first): removals, updates, wrecks, cover nodes,
    // deferred part damage; then the console-driven automobile's report.
    {WORLD_PASS_VEHICLES_AFTER, "vehicles after physics", vehicles_post_physics_pass},
    {WORLD_PASS_VEHICLES_AFTER, "automobile drive report", automobiles_drive_report_pass},
    {WORLD_PASS_VEHICLES_AFTER, "flyer flight report", flyers_report_pass},
    {WORLD_PASS_DESTRUCTION_AFTER_STEP, "general mover anchors", [](float) { general_mover_anchor_pass(); }},
    {WORLD_PASS_DESTRUCTION_AFTER_STEP, "rubble and links", [](float) { destruction_manager_after_step(); }},
    {WORLD_PASS_DESTRUCTION_AFTER_STEP, "destruction effects", destruction_effects_pass},
    // The player hiding in safehouses, before the humans after physics.
    {WORLD_PASS_HUMANS_AFTER, "safehouses", [](float) { safehouses_update_pass(); }},
    {WORLD_PASS_HUMANS_AFTER, "humans after physics", [](float t) { humans().post_physics(t); }},
    // The cloth the owners' updates prepared is stepped on the worker threads; its poses are taken
    // with the attachments.
    {WORLD_PASS_HUMANS_AFTER, "cloth jobs", [](float) { cloth_submit_jobs(); }},
    {WORLD_PASS_HUMANS_AFTER, "player distance", player_distance_pass},
    {WORLD_PASS_PROJECTILES, "projectiles", projectiles_update_pass},
    {WORLD_PASS_TURRETS_AFTER, "turrets after physics", turrets_post_update_pass},
    {WORLD_PASS_CAMERA, "gameplay camera", gameplay_camera_pass},
    // The holders fire the weapons whose triggers they hold; then every weapon's reload, heat,
    // spread, sounds, flash and smoke.
    {WORLD_PASS_PLAYER_WEAPONS, "held weapon triggers", [](float t) { humans().players_weapons(t); }},
    {WORLD_PASS_PLAYER_WEAPONS, "weapon upkeep", weapons_update_pass},
    {WORLD_PASS_ATTACHMENTS, "human bone attachments", [](float t) { humans().attachments(t); }},
    {WORLD_PASS_ATTACHMENTS, "cloth poses", [](float) { cloth_finish_frame(); }},
    {WORLD_PASS_ATTACHMENTS, "object attachments", object_attach_pass},
    {WORLD_PASS_ITEMS_AFTER, "carried object contacts", [](float) { weapon_carried_contacts_flush(); }},
    {WORLD_PASS_ITEMS_AFTER, "items after physics", items_post_update_pass},
    // Humans entering and leaving trigger regions, after the movers.
    {WORLD_PASS_MOVERS_TRIGGERS, "trigger regions", [](float) { trigger_regions_update_pass(); }},
    // The mission flow ends the mission its scripts finished last frame before they run again.
    {WORLD_PASS_SCRIPTS_RADIO, "mission flow", [](float) { mission_flow_update(); }},
    {WORLD_PASS_SCRIPTS_RADIO, "mission scripts", [](float) { script_process(); }},
    {WORLD_PASS_SCRIPTS_RADIO, "mission result screen", [](float) { mission_result_frame(); }},
    {WORLD_PASS_DESTRUCTION_AGAIN, "shape cutters", [](float) { shape_cutter_frame(); }},
    {WORLD_PASS_HIGHLIGHTS, "humans' render updates", humans_render_queue_pass},
    // The highlights of objects gone, not valid or dead go and squads hand theirs to the members;
    // then the corner brackets of the bracket list and the aim target are queued for the HUD.
    {WORLD_PASS_HIGHLIGHTS, "highlights", highlight_update},
    {WORLD_PASS_HIGHLIGHTS, "bracket highlights", highlight_brackets_pass},
    // The backpacks wait for the item poses after the wind and the weather, before the effects.
    {WORLD_PASS_EFFECTS, "wind", wind_update},
    {WORLD_PASS_EFFECTS, "ambient weather", [](float) { ambient_weather_update(); }},
    {WORLD_PASS_EFFECTS, "backpacks", backpacks_anim_pass},
    {WORLD_PASS_EFFECTS, "effect objects", object_effect_pass},
    {WORLD_PASS_EFFECTS, "tracers", [](float) { tracers_update(); }},
    {WORLD_PASS_EFFECTS, "sight blockers", [](float) { sight_blockers_update(); }},
    {WORLD_PASS_EFFECTS, "glass", [](float) { glass_update(); }},
    // Every speaking human follows its line.
    {WORLD_PASS_AUDIO, "voice lines", [](float) { humans_update_voice(); }},
    {WORLD_PASS_AUDIO, "game audio", game_audio_pass},
    // The local player entering and leaving restricted areas, and ambushes.
    {WORLD_PASS_RESTRICTED_AREAS, "restricted areas", [](float) { restricted_areas_update_pass(); }},
    {WORLD_PASS_RESTRICTED_AREAS, "ambush regions", [](float) { ambush_regions_update_pass(); }},
    // The activity result popup's countdown to its answer.
    {WORLD_PASS_ACTIVITIES, "activity result popup", [](float) { activity_popup_frame(); }},
    // The mission's critical area, where the player ended the frame (the activity manager's own
    // update runs earlier, as the gameplay hub's "activities" hook).
    {WORLD_PASS_ACTIVITIES, "critical area", [](float) { critical_area_update(); }},
    // The render hand-off's glue: the camera, then the moved objects last before the hand-off.
    {WORLD_PASS_RENDER_GLUE, "camera publish", camera_publish_pass},
    {WORLD_PASS_RENDER_GLUE, "moved objects", objects_moved_pass},
    {WORLD_PASS_RENDER_GLUE, "radial blur", radial_blur_update},
    {WORLD_PASS_RENDER_GLUE, "audio device", audio_device_pass},
    // The index's changes of the frame (moves, and the activation box the last update set) reach
    // its sweeps before the world update reads the group types.
    {WORLD_PASS_WORLD_UPDATE, "spatial index flush", world_spatial_flush_pass},
    {WORLD_PASS_WORLD_UPDATE, "world update", world_update_pass},
    {WORLD_PASS_WORLD_UPDATE, "time of day", time_of_day_pass},
    {WORLD_PASS_CHECKPOINT, "checkpoint", gameplay_checkpoint_pass},
};
constexpr int FRAME_PASS_COUNT = sizeof FRAME_PASSES / sizeof FRAME_PASSES[0];

// A frame hook that runs a step and lets the hub go on.
template <void (*STEP)()>
bool hub_step(int) {
  STEP();
  return true;
}

// The gameplay hub's frame hooks, in the order the hub's pass runs them.
const gameplay_hook HUB_FRAME_HOOKS[] = {
    {"script points", hub_step<script_point_states_update>},
    // The civilians' assist check, before the alert and the world state.
    {"civilians joining", hub_step<korrid_assist_update>},
    // The alert ticks, then the world state's update steps (below) run in their order.
    {"alert",
     [](int) {
       alert_update();
       world_state_update();
       return true;
     }},
    {"action nodes", hub_step<action_nodes_update>},
    // The mission start nodes (the bomb tags run from the local player's update), then the
    // roadblocks and the placed lights.
    {"mission start nodes", hub_step<mission_start_nodes_frame>},
    {"roadblocks", hub_step<roadblocks_update_pass>},
    {"placed lights", hub_step<placed_lights_update_all>},
    {"held item textures", hub_step<item_high_res_flush>},
    {"ambient props and population", hub_step<ambient_population_frame>},
    {"spawn type policies", hub_step<spawn_types_update>},
    // The activity manager: every activity's state machine once a frame.
    {"activities",
     [](int) {
       activity_manager_update(false);
       return true;
     }},
    // From the start-up steps on that install them: the machine movers' pass, then the ambient
    // vehicle director's tick and the ambient army events' update, last of all.
    {"machine movers", hub_step<machine_movers_frame>},
    {AMBIENT_VEHICLES_HOOK_NAME, hub_step<ambient_vehicles_frame>},
    {AMBIENT_ARMY_EVENTS_HOOK_NAME, hub_step<ambient_army_events_frame>},
};
constexpr int HUB_FRAME_HOOK_COUNT = sizeof HUB_FRAME_HOOKS / sizeof HUB_FRAME_HOOKS[0];

// The world state's update steps, in the order the "alert" hook's world state update runs them
// (none in a multiplayer match or while the world is frozen).
const world_state_step WORLD_STATE_ROWS[] = {
    {"alert buildings", alert_structure_pass},
    {"reinforcements", reinforcements_update},
    {"reinforcement markers", reinforcement_markers_draw},
    {"continuous support", support_update},
    {"orders", orders_update},
    // The console's tracked squads stand in for the activities' squad watch.
    {"activity squad watch", squad_trackers_console_update},
    {"squad upkeep", [] { squad_upkeep_update(); }},
    // Only while the tank orders' list holds an order.
    {"tank orders", tank_orders_update},
};
constexpr int WORLD_STATE_ROW_COUNT = sizeof WORLD_STATE_ROWS / sizeof WORLD_STATE_ROWS[0];
static_assert(WORLD_STATE_ROW_COUNT == WORLD_STATE_STEPS, "one row for each of the world state's steps");

}  // namespace

const world_pass* frame_passes(int* count) {
  *count = FRAME_PASS_COUNT;
  return FRAME_PASSES;
}

const world_pass* frame_pass_find(const char* name) {
  for (const world_pass& pass : FRAME_PASSES)
    if (name && std::strcmp(pass.name, name) == 0) return &pass;
  return nullptr;
}

const gameplay_hook* frame_hub_hooks(int* count) {
  *count = HUB_FRAME_HOOK_COUNT;
  return HUB_FRAME_HOOKS;
}

const world_state_step* frame_world_state_steps(int* count) {
  *count = WORLD_STATE_ROW_COUNT;
  return WORLD_STATE_ROWS;
}

bool frame_passes_install() {
  // While the game is paused the activities run their paused hooks only.
  gameplay_paused_step_set([] { activity_manager_update(true); });
  return world_passes_install(FRAME_PASSES, FRAME_PASS_COUNT) &&
         gameplay_frame_hooks_install(HUB_FRAME_HOOKS, HUB_FRAME_HOOK_COUNT) &&
         world_state_update_steps_install(WORLD_STATE_ROWS, WORLD_STATE_ROW_COUNT);
}
