#include "game/ai_services_wiring.h"

#include "ai/ai_npc.h"
#include "ai/ai_script_services.h"
#include "ai/behaviours/terrorize.h"
#include "ai/combat/melee_actions.h"
#include "ai/goals/danger_goals.h"
#include "ai/human_avoidance.h"
#include "ai/nav_services.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_detour_draw.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_level_queries.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/navigation/nav_path_repair.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_repair_queue.h"
#include "ai/navigation/nav_state_reset.h"
#include "ai/npc_activity.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/reactions/stimulus_reactions.h"
#include "ai/search/search_groups.h"
#include "ai/stuck_checks.h"
#include "ai/turn_arcs.h"
#include "app/gameplay_tables.h"
#include "camera/ai_services.h"
#include "characters/ai_services.h"
#include "characters/human_look.h"
#include "characters/npc.h"
#include "destruction/ai_services.h"
#include "destruction/zvk_mover.h"
#include "effects/ai_services.h"
#include "game/nav_repair_wiring.h"
#include "ui/map_icons.h"
#include "weapons/ai_services.h"
#include "world/player_services.h"

namespace {

void init_ai(npc_ai_info* info, npc* n) { ai_npc_init(info, n); }

npc* npc_of(object* obj) { return ai_npc_of(obj); }

bool level_reset(int) {
  ai_level_reset();
  return true;
}

bool navigation_reset(int) {
  nav_state_reset();
  // The detour groups' debug view (off until its console switch).
  nav_detour_draw_register();
  return true;
}

// The hit reactions: a character without an AI record takes the characters' own reaction.
void npc_knock_down(human* h, const vector3& impulse, const vector3& spin, bool always_ragdoll) {
  npc* n = npc_of(h);
  if (n && n->ai_info)
    ai_hit_knockdown(n, impulse, spin, always_ragdoll);
  else
    human_ai_stand_in_knock_down(h, impulse, spin, always_ragdoll);
}

void npc_flinch(human* h, const vector3& direction, float damage) {
  npc* n = npc_of(h);
  if (n && n->ai_info)
    ai_hit_stagger(n, direction, damage);
  else
    human_ai_stand_in_flinch(h, direction, damage);
}

void npc_catches_fire(human* h) { ai_react_to_burning(npc_of(h)); }
void npc_knock_back(human* h) { ai_request_knockdown(npc_of(h)); }

bool npc_startle(object* character) { return ai_startle_reaction(npc_of(character)); }

// A hit reaction the characters play holds the planner until it ends.
void npc_hit_reaction(human* h) {
  npc* n = npc_of(h);
  if (n && n->ai_info && ai_reaction_eligibility(n->ai_info) != 0) ai_start_reaction_without_animation(n->ai_info, -1);
}

void explosion_react(object* listener, object* owner, const vector3& position, const explosion_info* info) {
  if (ai_awareness* a = ai_awareness_of(ai_npc_of(listener))) react_to_explosion(a, info, position, owner);
}

// A character aims while its look state's aim mode is 2 or its aiming bit is set.
bool npc_aims(const human* h) {
  const ai_awareness* a = ai_awareness_of(h);
  return ai_look_aims(a) || (h && (h->human_flags[1] & HUMAN_F1_AIMING));
}

int32_t mover_add(object_mover* mover) { return mover_nav_obstacle_register(mover); }

void building_add(zvk_mover* mover) { mover_nav_obstacle_register(mover); }

void human_register(human* h) {
  if (h->nav_obstacle == NAV_OBSTACLE_NONE) h->nav_obstacle = nav_obstacle_register(h->handle, -1);
}

void human_unregister(human* h) {
  nav_obstacle_unregister(h->nav_obstacle);
  h->nav_obstacle = NAV_OBSTACLE_NONE;
}

void human_drop_detour(human* h) { nav_obstacle_drop_detour(h->nav_obstacle); }

void building_dropped(zvk_mover* mover) { nav_repair_object_removed(mover); }

void volume_finished(int32_t volume) { nav_repair_enqueue(volume); }

object* squad_target_of(npc* listener) { return ai_get_squad_target_object(listener ? listener->ai_info : nullptr); }

// A member rides with the player when both sit in the same vehicle.
bool rides_with_player(const npc* member) {
  return member && member->vehicle_handle != OBJECT_HANDLE_NONE &&
         member->vehicle_handle == local_player_vehicle_handle();
}

// A member leaving the player's squad forgets what it was aware of.
void awareness_reset(npc* member) {
  if (member && member->ai_info) ai_awareness_reset(&member->ai_info->awareness);
}

bool follows_leader(object* o) {
  return ai_follows_leader_or_player(npc_from_handle(o ? o->handle : OBJECT_HANDLE_NONE));
}

bool escorted_by_player(const human* h) {
  return ai_led_by_local_player(h && h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(h) : nullptr);
}

}  // namespace

// Searches still running when the world is left give their points, groups and participants back.
static bool searches_world_left(int) {
  search_pools_free();
  return true;
}

bool ai_world_reset_wiring_install() {
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "ai level reset", level_reset);
  static const bool left_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "searches", searches_world_left);
  return world_hook && left_hook;
}

// The AI's answers to the characters' and weapons' questions (the movers' navigation obstacles are
// installed by game/nav_obstacle_wiring.cpp, the buildings' registration and navigation repair by
// game/nav_repair_wiring.cpp).
bool ai_services_wiring_install() {
  // Navigation over the loaded meshes: the reset at a game's start, a character's cell, its straight
  // walks and cell upkeep, and aimed points snapped to the terrain.
  static const bool game_hook = gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "navigation reset", navigation_reset);
  if (!game_hook) return false;
  character_ai_services_get().nav_find_cell = nav_find_mesh_cell;
  character_ai_services_get().nav_straight_reachable = nav_straight_reachable;
  character_ai_services_get().nav_cells_update = nav_human_cells_update;
  character_ai_services_get().nav_detour_at = nav_waypoint_detour_at;
  // The path is bent round detour groups on its repair tick, and the steering round obstacles.
  character_ai_services_get().nav_path_check = nav_human_path_check;
  character_ai_services_get().nav_steer = nav_human_steer;
  weapons_ai_services_get().point_snap_to_terrain = point_snap_to_terrain;
  // A blocking character in "melee block" blocks the strikes that reach it.
  character_ai_services_get().npc_in_melee_block_action = ai_npc_in_melee_block_action;
  // A terrorizer's shots kill civilians outright.
  character_ai_services_get().npc_terrorizing = terrorize_running;
  // The multiplayer session's NPC flag keeps its default until the session layer lands.
  character_ai_services& ai = character_ai_services_get();
  ai.ai_pre_pass = ai_pre_pass;
  ai.ai_npc_check_replan = ai_npc_check_replan;
  ai.ai_npc_think = ai_npc_think;
  ai.npc_ai_info_alloc = npc_ai_info_alloc;
  ai.npc_ai_info_free = npc_ai_info_free;
  ai.ai_npc_init = init_ai;
  ai.ai_npc_stand_down = ai_npc_stand_down;
  ai.ai_npc_leave_squad = ai_npc_leave_squad;
  ai.ai_mark_reevaluate = ai_npc_mark_reevaluate;
  ai.ai_combat_alert = ai_npc_combat_alert;
  ai.ai_npc_reset = ai_npc_reset;
  ai.ai_refresh_player_reaction = ai_refresh_player_reaction;
  ai.squad_replan = ai_npc_request_replan;
  ai.npc_ai_on_hit_reaction = npc_hit_reaction;
  ai.npc_ai_mark_burning = npc_catches_fire;
  ai.npc_ai_knock_down = npc_knock_down;
  ai.npc_ai_flinch = npc_flinch;
  ai.npc_ai_knock_back = npc_knock_back;
  weapons_ai_services_get().npc_startle = npc_startle;
  ai.nav_housekeeping = npc_stuck_checks_run;
  ai.npcs_team_attitude_changed = ai_team_refresh_friendly_fire;
  ai.npc_idle = ai_npc_is_idle;
  ai.nav_plan_path = nav_plan_human_path;
  // A building's navigation host bookkeeping when it enters and leaves the world is installed with
  // the navigation repair (game/nav_repair_wiring.cpp).
  // The listeners' reactions, the AI's checks and the camera's question are installed by
  // game/alerts_wiring.cpp.
  effects_ai_services_get().ai_react = explosion_react;
  camera_ai_services_get().ai_ignore_player_set = ai_set_player_ignored;
  character_ai_services_get().npc_aims = npc_aims;
  character_ai_services_get().npc_cowering = ai_npc_cowering;
  character_ai_services_get().projectile_attached = ai_projectile_attached;
  destruction_ai_services_get().nav_obstacle_add = mover_add;
  destruction_ai_services_get().nav_obstacle_remove = nav_obstacle_unregister;
  destruction_ai_services_get().building_nav_obstacle_add = building_add;
  character_ai_services_get().nav_obstacle_register = human_register;
  character_ai_services_get().nav_obstacle_unregister = human_unregister;
  character_ai_services_get().nav_detour_release = human_drop_detour;
  destruction_ai_services_get().nav_drop = building_dropped;
  destruction_ai_services_get().nav_repair_enqueue = volume_finished;
  destruction_ai_services_get().ai_register = nav_repair_building_registered;
  character_ai_services_get().ai_squad_target_object = ai_get_squad_target_object;
  character_ai_services_get().squad_target_object = squad_target_of;
  character_ai_services_get().weapon_ammo_is_attack_type = weapon_info_ammo_is_attack_type;
  character_ai_services_get().rides_with_player = rides_with_player;
  character_ai_services_get().awareness_reset = awareness_reset;
  weapons_ai_services_get().follows_leader_or_player = follows_leader;
  character_ai_services_get().npc_is_escorted_by_player = escorted_by_player;
  character_ai_services_get().nav_lay_arc_turn = human_plan_turn_arc;
  character_ai_services_get().nav_arc_steer_point = human_turn_arc_lookahead;
  return true;
}
