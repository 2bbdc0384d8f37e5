/*
 * Gives the goals one vocabulary for reading a character: named flag bits, personality and goal
 * memory, target tests, timers and the planner's current goal and step. Flag names resolve through
 * one table to a word and mask, while the AI tests start from the character's AI record and give a
 * neutral answer when it is absent. Finally, a goal's chosen context is turned into the target
 * held by the awareness record, which the look and aim settings accompany.
 */
#include "ai/goals/goal_rules.h"

#include <cstring>

#include "ai/combat/combat_target.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/search/search_groups.h"
#include "app/match_state.h"
#include "characters/human_cover_turrets.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/multiplayer_services.h"
#include "world/alert_notes.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int SEAT_KIND_PASSENGER = 2;
constexpr int SEAT_TYPE_EXCLUDED = 7;
constexpr int ACTION_STATE_GETTING_IN_A = 6;
constexpr int ACTION_STATE_GETTING_IN_B = 7;

// The shift is unsigned because bit 31 is used below; the argument must stay within 0 to 31.
constexpr uint32_t bit(int b) { return 1u << b; }

// clang-format off
const ai_npc_flag_row FLAG_ROWS[AI_NF_COUNT] = {
    {"melee_anywhere", false, 0, bit(7)},
    {"turret_locked", false, 0, bit(10)},
    {"activity_tracked", false, 0, bit(13) | bit(14)},
    {"safehouse_seeker", false, 0, bit(15)},
    {"blocking", false, 1, bit(15)},
    {"hidden_corpse", false, 1, bit(22)},
    {"on_fire", false, 1, bit(8)},
    {"fetal", false, 2, bit(30)},
    {"stuck", false, 3, bit(21)},
    {"action_node_user", false, 3, bit(30)},
    {"smash_done", true, 0, bit(7)},
    {"passenger_wait", true, 0, bit(12) | bit(13)},
    {"honk_heard", true, 0, bit(15)},
    {"activity_area", true, 0, bit(18)},
    {"restricted_area_exempt", true, 0, bit(22)},
    {"raid_exempt", true, 0, bit(23)},
    {"chase_flags", true, 0, bit(30) | bit(31)},
    {"safehouse_allowed", true, 1, bit(0)},
    {"tied_up", true, 1, bit(2)},
    {"entering_safehouse", true, 1, bit(4)},
    {"vip", true, 1, bit(5)},
    {"flee_prone", true, 1, bit(6)},
    {"fleeing", true, 1, bit(7)},
    {"no_chase", true, 1, bit(10)},
    {"ambient_despawn", true, 1, bit(13)},
    {"leave_vehicle", true, 1, bit(18)},
    {"move_to_location", true, 1, bit(19)},
    {"drive_to_location", true, 1, bit(20)},
    {"flyer_pilot", true, 1, bit(27)},
    {"node_refused", true, 2, bit(7)},
    {"custom_civ_action", true, 2, bit(10)},
    {"removal_started", true, 2, bit(11)},
    {"idle_despawn_allowed", true, 2, bit(12)},
    {"despawn_blocked", true, 2, bit(13)},
    {"despawn_requested", true, 2, bit(14)},
    {"despawn_now", true, 2, bit(16)},
};
// clang-format on

uint32_t* flag_word(npc* n, const ai_npc_flag_row& row) {
  // The row's boolean picks between two separate arrays, so word 1 of one is unrelated to word 1
  // of the other.
  return row.npc_word ? &n->npc_flags[row.word] : &n->human_flags[row.word];
}

bool goal_flag(const npc* n, uint16_t flag) {
  const npc_ai_info* info = ai_npc_info(n);
  return info && (info->goal_memory.flags & flag) != 0;
}

bool trait(const npc* n, uint16_t t) {
  const npc_ai_info* info = ai_npc_info(n);
  return info && (info->personality & t) != 0;
}

bool match_without_teams() {
  if (!multi_match_active()) return false;
  bool (*team_mode)() = multiplayer_services_get().multi_mode_is_team_mode;
  // A missing team-mode service counts as a match without teams.
  return !(team_mode && team_mode());
}

}  // namespace

// ---- flag names ----

const ai_npc_flag_row* ai_npc_flag_row_at(int flag) {
  // The flag number is the row's position, so the rows must stay in the order of the AI_NF
  // constants; a number outside the table gives null, which the getter and setter treat as no
  // flag.
  return flag >= 0 && flag < AI_NF_COUNT ? &FLAG_ROWS[flag] : nullptr;
}

bool ai_npc_flag_get(const npc* n, int flag) {
  const ai_npc_flag_row* row = ai_npc_flag_row_at(flag);
  if (!n || !row) return false;
  const uint32_t word = row->npc_word ? n->npc_flags[row->word] : n->human_flags[row->word];
  // A row may cover several bits, and one set bit is enough for true. For activity_tracked the
  // mask is 0x6000, so a word holding just 0x2000 reads as set.
  return (word & row->mask) != 0;
}

// Switches all bits of the row together and leaves the rest of the word alone: for the mask
// 0x6000, on turns 0x2001 into 0x6001 and off turns it into 0x0001.
void ai_npc_flag_set(npc* n, int flag, bool on) {
  const ai_npc_flag_row* row = ai_npc_flag_row_at(flag);
  if (!n || !row) return;
  uint32_t* word = flag_word(n, *row);
  *word = on ? (*word | row->mask) : (*word & ~row->mask);
}

bool ai_npc_turret_locked(const npc* n) {
  // The flag alone isn't enough: once the turret handle is empty the character no longer counts as
  // locked, even with the bit still set.
  return ai_npc_flag_get(n, AI_NF_TURRET_LOCKED) && n->status.turret != OBJECT_HANDLE_NONE;
}

bool ai_npc_no_fall_back(const npc* n) { return trait(n, AI_TRAIT_NEVER_FALLS_BACK); }
bool ai_npc_cowers_from_heavy_vehicle(const npc* n) { return trait(n, AI_TRAIT_COWERS_FROM_HEAVY); }
// This and the next two read goal memory, which ai_npc_goal_flag_set writes; the two above read
// personality. Without an AI record they all answer false, so false doesn't prove that a record
// exists.
bool ai_npc_flee_restricted(const npc* n) { return goal_flag(n, AI_GOAL_F_FLEE_RESTRICTED); }
bool ai_npc_taunter(const npc* n) { return goal_flag(n, AI_GOAL_F_TAUNTER); }
bool ai_npc_beatdown_done(const npc* n) { return goal_flag(n, AI_GOAL_F_BEATDOWN_DONE); }

void ai_npc_goal_flag_set(npc* n, uint16_t flag, bool on) {
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return;
  uint16_t& f = info->goal_memory.flags;
  f = static_cast<uint16_t>(on ? (f | flag) : (f & ~flag));
}

// ---- the shared tests ----

bool ai_npc_is_civilian(const npc* n) { return !n || n->team == TEAM_CIVILIAN; }

bool ai_npc_is_viz_side(const npc* n) {
  if (!n || match_without_teams()) return false;
  // The range test relies on the team constants between these two being consecutive. A team in the
  // range still has to be allied at the moment of the call, so the answer can change with the
  // attitude.
  return n->team >= TEAM_KORID && n->team <= TEAM_VURUREDO && team_get_attitude(n->team, TEAM_VIZ) == ATTITUDE_ALLIED;
}

human* ai_npc_target(const npc* n) {
  if (!n) return nullptr;
  human* h = human_from_handle(n->status.target);
  // The handle may resolve to something of another type, so the type is checked before callers use
  // it as a human. Death is left to ai_npc_living_target.
  return h && h->type == OBJECT_TYPE_HUMAN ? h : nullptr;
}

human* ai_npc_living_target(const npc* n) {
  human* h = ai_npc_target(n);
  return h && !h->is_dead() ? h : nullptr;
}

bool ai_target_known(const ai_world_state& current) { return ai_world_state_has(current, WS_TARGET_ACQUIRED); }

bool ai_npc_may_engage(const npc* n, const human* target) {
  const ai_awareness* a = ai_npc_awareness(n);
  return a && target && ai_may_engage_target(target, a);
}

bool ai_npc_truce_with(const npc* n, const human* target) { return n && target && ai_teams_at_truce(target, n); }

bool ai_npc_entering_seat(const npc* n) {
  if (!n) return false;
  const object* vehicle = object_from_handle(n->vehicle_handle);
  if (!vehicle) return false;
  const character_vehicle_services& v = character_vehicle_services_get();
  // Without the seat index or seat kind service the answer is false, since the seat can't be
  // established. A missing seat type service merely drops the exclusion test below.
  const int seat = v.vehicle_get_seat_index ? v.vehicle_get_seat_index(vehicle, n) : -1;
  if (seat < 0) return false;
  if (!v.vehicle_seat_kind || v.vehicle_seat_kind(vehicle, seat) != SEAT_KIND_PASSENGER) return false;
  if (v.vehicle_seat_type && v.vehicle_seat_type(vehicle, seat) == SEAT_TYPE_EXCLUDED) return false;
  // Holding a passenger seat is not enough; the character must still be in one of the two
  // getting-in states, so one already seated gives false.
  return n->movement_state == ACTION_STATE_GETTING_IN_A || n->movement_state == ACTION_STATE_GETTING_IN_B;
}

ai_awareness_entry* ai_npc_enemy_location(const npc* n, const human* target) {
  const ai_awareness* a = ai_npc_awareness(n);
  return a && target ? ai_awareness_find_entry(a, target->handle, AI_AW_ENEMY_LOCATION) : nullptr;
}

bool ai_npc_target_searched_unseen(npc* n, const human* target) {
  const ai_awareness* a = ai_npc_awareness(n);
  // A gunner holds his gun on where the target was: he does not leave it to search.
  if (!a || !target || human_get_operated_turret(n)) return false;
  // Both halves must hold before an ally is looked for: a search group exists for the target, and
  // this character's own awareness no longer has him as a target.
  if (!search_group_exists(target->handle) || ai_awareness_has_target(a, target->handle)) return false;
  // An ally within 40 m still sees him: the fight goes on.
  return lost_target_find_ally(n, target) == nullptr;
}

// An unset timer is neither running nor elapsed, so the negation of one of these tests can't stand
// in for the other.
bool ai_timer_running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }
bool ai_timer_elapsed(const timestamp& t) { return timestamp_valid(t) && timestamp_elapsed(t); }

bool ai_world_state_empty(const ai_world_state& s) { return !ai_world_state_any(s); }
bool ai_world_state_shares(const ai_world_state& a, const ai_world_state& b) { return ai_world_state_intersects(a, b); }

int32_t ai_npc_step_age_ms(const npc* n) {
  const npc_ai_info* info = ai_npc_info(n);
  // -1 means that no step is being timed, which callers must tell apart from 0, a step that has
  // just begun.
  if (!info || !timestamp_valid(info->planner.step_timer)) return -1;
  return timestamp_time_since(info->planner.step_timer);
}

// ---- the NPC's planner ----

npc_ai_info* ai_npc_info(const npc* n) { return n ? n->ai_info : nullptr; }

ai_awareness* ai_npc_awareness(const npc* n) {
  npc_ai_info* info = ai_npc_info(n);
  return info ? &info->awareness : nullptr;
}

const ai_goal* ai_npc_current_goal(const npc* n) {
  const npc_ai_info* info = ai_npc_info(n);
  return info ? info->planner.current_goal : nullptr;
}

const ai_goal* ai_goal_of_class(const char* class_name) {
  const int index = ai_goal_row_find(class_name);
  const ai_goal_row* row = ai_goal_row_at(index);
  if (!row) return nullptr;
  // The table's goals are registered in its order; look the display name up to stay correct when
  // the registry holds other goals as well.
  const ai_goal_registry& goals = ai_goals();
  // The same position is tried first and confirmed by name. If one extra goal was registered ahead
  // of row 5, position 5 holds another name and the scan below finds the goal at 6. A row whose
  // goal isn't registered gives null.
  if (index < goals.count && goals.goals[index] && strcmp(goals.goals[index]->display_name, row->display_name) == 0)
    return goals.goals[index];
  for (int i = 0; i < goals.count; ++i)
    if (goals.goals[i] && strcmp(goals.goals[i]->display_name, row->display_name) == 0) return goals.goals[i];
  return nullptr;
}

bool ai_npc_current_goal_is(const npc* n, const char* class_name) {
  const ai_goal* current = ai_npc_current_goal(n);
  // The current goal is tested for null first; otherwise a character without a goal would match an
  // unknown class name, as both sides would be null.
  return current && current == ai_goal_of_class(class_name);
}

const ai_action* ai_npc_current_step(const npc* n) {
  const npc_ai_info* info = ai_npc_info(n);
  // Entry 0 of the plan is taken as the step in progress.
  return info ? ai_plan_action_at(&info->planner, 0) : nullptr;
}

bool ai_npc_current_step_is(const npc* n, const char* display_name) {
  const ai_action* step = ai_npc_current_step(n);
  return step && display_name && step->display_name && strcmp(step->display_name, display_name) == 0;
}

// ---- the goal target ----

ai_awareness_entry* ai_goal_context_find_entry(npc* n, const ai_goal_context& context) {
  ai_awareness* a = ai_npc_awareness(n);
  // The kind selects a list in the awareness record, so -1 and other values out of range must stop
  // here.
  if (!a || context.awareness_kind < 0 || context.awareness_kind >= AI_AWARENESS_KINDS) return nullptr;
  // A context with a target is matched by handle and never falls back to the key. Without one, the
  // first entry in list order whose object type equals the key is taken, and later matches are
  // ignored.
  if (context.target) return ai_awareness_find_entry(a, context.target->handle, context.awareness_kind);
  for (ai_awareness_entry* e = ai_awareness_head(a, context.awareness_kind); e; e = ai_awareness_next_entry(a, e))
    if (e->object_type == context.awareness_key) return e;
  return nullptr;
}

// Prefers the awareness entry, so that the target is stored with its kind. If the context names no
// kind or no entry is found, its target is set directly with kind -1. With neither an entry nor a
// target, the previous target stays in place.
void ai_apply_goal_target(npc* n, const ai_goal_context& context) {
  ai_awareness* a = ai_npc_awareness(n);
  if (!a) return;
  if (context.awareness_kind != -1) {
    if (ai_awareness_entry* e = ai_goal_context_find_entry(n, context)) {
      ai_awareness_set_target(a, e->handle, e->kind, context.look_state, context.aim_mode, context.look_value);
      // Leaving here matters: falling through would set the context's target again and replace the
      // entry's kind with -1.
      return;
    }
  }
  if (context.target)
    ai_awareness_set_target(a, context.target->handle, -1, context.look_state, context.aim_mode, context.look_value);
}
