#include "ai/ai_npc.h"

#include <algorithm>

#include "ai/ai_confrontations.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/civilian/pedestrians.h"
#include "ai/combat/cover_search.h"
#include "ai/driving/drive_request.h"
#include "ai/navigation/ai_queue.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/danger_passes.h"
#include "ai/perception/look_controllers.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/planner/planner.h"
#include "ai/search/search_groups.h"
#include "ai/squad_slots.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follow_state.h"
#include "app/match_state.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "services/multiplayer_services.h"
#include "world/team_refresh.h"
#include "world/world.h"

namespace {

constexpr int SEAT_TYPE_SKIPS_AI = 4;
constexpr float SLOW_DISTANCE_SQUARED = 1600.0f;             // 40 m on foot
constexpr float SLOW_DISTANCE_IN_VEHICLE_SQUARED = 6400.0f;  // 80 m in a vehicle
constexpr int TEAM_ARMY = 1;

int g_granted_most = 0;
ai_frame_step_watch g_step_watch = nullptr;

// Runs one step of the frame update, told to the step watch when one is installed.
void watched_step(const char* name, void (*step)()) {
  if (g_step_watch) g_step_watch(name, true);
  step();
  if (g_step_watch) g_step_watch(name, false);
}

bool ai_may_run() { return !multi_match_active() || multiplayer_services_get().session_npc_flag(); }

// An inactive vehicle, or a seat of type 4, takes the character's AI away for the frame.
bool skips_for_vehicle(npc* n) {
  object* vehicle = object_from_handle(n->vehicle_handle);
  if (!vehicle) return false;
  const character_vehicle_services& v = character_vehicle_services_get();
  if (!v.vehicle_is_active(vehicle)) return true;
  const int seat = v.vehicle_get_seat_index(vehicle, n);
  return seat >= 0 && v.vehicle_seat_type(vehicle, seat) == SEAT_TYPE_SKIPS_AI;
}

void update_slow_flag(npc_ai_info* info, npc* n) {
  info->flags &= ~AI_INFO_SLOW_AWARENESS;
  const player* p = local_player_get();
  if (!p) return;
  const float dx = n->position.x - p->position.x;
  const float dz = n->position.z - p->position.z;
  const float limit =
      n->vehicle_handle != OBJECT_HANDLE_NONE ? SLOW_DISTANCE_IN_VEHICLE_SQUARED : SLOW_DISTANCE_SQUARED;
  if (dx * dx + dz * dz > limit) info->flags |= AI_INFO_SLOW_AWARENESS;
}

// A standing drive order (the console's `drive_to`) owns its vehicle's driver until the orders are
// reset: its planner would otherwise plan over the order with a drive or an exit of its own.
bool driven_by_order(const npc* n) {
  if (n->vehicle_handle == OBJECT_HANDLE_NONE || !drive_order_of(n->vehicle_handle)) return false;
  return character_vehicle_services_get().vehicle_get_driver(object_from_handle(n->vehicle_handle)) == n;
}

// The states in which the character runs its own update without the AI: scripted control, a
// ladder, a drive order, or a weapon change still on its way (the characters' equipment
// code ends it itself).
bool ai_excluded(npc* n) {
  if (ai_npc_under_script_control(n) || (n->human_flags[1] & HUMAN_F1_ON_LADDER) || driven_by_order(n)) return true;
  return n->next_inventory_entry && n->next_inventory_entry != n->equipped_entry;
}

bool targets_army(const npc* n) {
  const object* target = object_from_handle(n->status.target);
  const human* h = target && target->type == OBJECT_TYPE_HUMAN ? static_cast<const human*>(target) : nullptr;
  return h && h->team == TEAM_ARMY;
}

}  // namespace

// ---- per frame and per world ----

void ai_frame_update() {
  ai_budgets_update();
  ai_attack_slots_new_frame();
  ai_combat_frame_list_clear();
  g_granted_most = std::max(g_granted_most, ai_replan_queue()->granted);
  ai_queue_age(ai_path_request_queue());
  ai_queue_age(ai_replan_queue());
  ai_confrontation_update();
  ai_squad_pools_update();
  watched_step("follow groups", follow_groups_update);
  watched_step("searches", search_frame_update);
  ai_danger_passes_update();
  ai_cover_search_frame_reset();
}

void ai_frame_step_watch_set(ai_frame_step_watch watch) { g_step_watch = watch; }

void ai_pre_pass() {
  if (!team_refresh_consume()) return;
  npcs_for_each(
      [](npc* n, void*) {
        if (!n->ai_info) return;
        if (n->is_dead()) return;
        if (n->team != TEAM_ARMY && !targets_army(n)) return;
        // missing: the refresh of the awareness lists of enemies and of the disguise flags; only
        // the new plan is asked for.
        ai_planner_request_replan(&n->ai_info->planner);
      },
      nullptr);
}

void ai_level_reset() {
  ai_queue_clear(ai_path_request_queue());
  ai_queue_clear(ai_replan_queue());
  ai_confrontation_clear();
  ai_squad_pools_clear();
  follow_groups_reset();
  search_level_reset();
  ai_follow_states_reset();
  ai_attack_slots_reset();
  ai_danger_passes_reset();
  pedestrian_state_reset();
  ambient_chatter_reset();
  ai_tweaks_apply_personality();
  nav_override_switch_set(false);
  ai_run_counts_reset();
  ai_behaviour_counts_reset();
}

// ---- per character ----

void ai_npc_check_replan(npc_ai_info* info) {
  if (!info || !ai_may_run()) return;
  npc* n = info->owner;
  if (!n || n->is_dead() || (info->flags & AI_INFO_SKIP)) return;
  if (skips_for_vehicle(n)) {
    info->flags |= AI_INFO_SKIP;
    return;
  }
  ai_replan_decision(&info->planner);
}

void ai_npc_think(npc_ai_info* info) {
  if (!info || !ai_may_run()) return;
  npc* n = info->owner;
  if (!n || n->is_dead()) {
    ai_npc_reset(info);
    return;
  }
  if (info->flags & AI_INFO_SKIP) {
    info->flags &= ~AI_INFO_SKIP;
    return;
  }
  ai_reaction_update(info);
  if (n->is_dead()) {
    ai_npc_reset(info);
    return;
  }
  ai_fire_reaction_update(info);
  update_slow_flag(info, n);
  ai_awareness_update(info);
  if (!(info->flags & AI_INFO_REACTION) && !ai_excluded(n)) ai_think(&info->planner);
  // The controller of the current look state.
  ai_look_controllers_run(&info->awareness);
  ai_trigger_update(info);
}

// ---- services of a character's record ----

void ai_npc_init(npc_ai_info* info, npc* owner) { npc_ai_info_init(info, owner); }

void ai_npc_stand_down(npc_ai_info* info) {
  if (info) ai_npc_clear_behaviour(&info->planner);
}

bool ai_npc_leave_squad(npc_ai_info* info) {
  if (!info || info->squad == OBJECT_HANDLE_NONE) return false;
  ai_leave_squad(info->owner, info);
  return true;
}

int ai_npc_combat_alert(const npc_ai_info* info) {
  if (!info || !timestamp_valid(info->combat_timer)) return 0;
  return std::max(timestamp_time_left(info->combat_timer), 0);
}

void ai_npc_mark_reevaluate(npc_ai_info* info) {
  if (info) ai_planner_request_replan(&info->planner);
}

void ai_npc_request_replan(npc* n) {
  if (n) ai_npc_mark_reevaluate(n->ai_info);
}

void ai_npc_reset_object(object* obj) {
  npc* n = ai_npc_of(obj);
  if (n) ai_npc_reset(n->ai_info);
}

void ai_refresh_player_reaction(npc_ai_info* info, npc*) {
  if (!info) return;
  ai_reaction_clear(~0u, info);
  ai_planner_request_replan(&info->planner);
}

int ai_replans_granted_most() { return std::max(g_granted_most, ai_replan_queue()->granted); }
void ai_replans_granted_most_clear() { g_granted_most = 0; }

namespace {
int g_combat_list_count = 0;
int g_combat_list_calls = 0;
}  // namespace

void ai_combat_frame_list_clear() {
  g_combat_list_count = 0;
  g_combat_list_calls = 0;
}
int ai_combat_frame_list_count() { return g_combat_list_count + g_combat_list_calls; }
