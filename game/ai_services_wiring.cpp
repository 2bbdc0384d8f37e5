#include "game/ai_services_wiring.h"

#include "ai/ai_building_hosts.h"
#include "ai/ai_npc.h"
#include "ai/ai_script_services.h"
#include "ai/behaviours/terrorize.h"
#include "ai/combat/melee_actions.h"
#include "ai/nav_avoidance.h"
#include "ai/nav_detour_draw.h"
#include "ai/nav_detour_queries.h"
#include "ai/nav_helpers.h"
#include "ai/nav_level_queries.h"
#include "ai/nav_path_repair.h"
#include "ai/nav_point_queries.h"
#include "ai/nav_services.h"
#include "ai/npc_activity.h"
#include "ai/npc_ai_info.h"
#include "ai/planner_services.h"
#include "ai/search/search_groups.h"
#include "ai/stuck_checks.h"
#include "app/gameplay_tables.h"
#include "characters/ai_services.h"
#include "characters/npc.h"
#include "destruction/ai_services.h"
#include "effects/ai_services.h"
#include "ui/map_icons.h"
#include "weapons/ai_services.h"

namespace {

void init_ai(npc_ai_info* info, npc* n) { ai_npc_init(info, n); }

npc* npc_of(object* obj) { return ai_npc_of(obj); }

void remove_icon(object_handle owner) { map_icon_remove(owner); }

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
  ai_planner_services_get().map_icon_remove = remove_icon;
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
  if (!ai_script_console_register()) return false;
  // The listeners' reactions, the AI's checks and the camera's question are installed by
  // game/alerts_wiring.cpp.
  return true;
}
