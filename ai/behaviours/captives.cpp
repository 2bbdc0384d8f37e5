/*
 * Runs the steps of captive characters and of a wounded companion. A trapped character is steered
 * by its scripted kind and value: 0 offers the cowering step, 1 the rescued one. A hostage is
 * steered by the tied and being-freed flags, with the scripted counter telling waiting (0) from
 * untying (1). The exit methods use this state to tell a captive that was freed from one whose
 * step was cut off, so the state must be written before the step ends.
 */
#include "ai/behaviours/captives.h"

#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/scripted_steps.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/squads/nav_free_cell.h"
#include "characters/anim/anim_names.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int TEAM_ZERO = 0;
constexpr int STANDING = 0;
constexpr int WALK = 1;

int g_freed = 0;
int g_killed = 0;
int g_help_calls = 0;

// A null character or one without an AI record reads as no kind. A match with a real kind
// therefore proves that ai_info is set, which lets the cost methods read it without another test.
int32_t kind_of(const npc* n) { return n && n->ai_info ? n->ai_info->scripted_mode : CUSTOM_KIND_NONE; }
bool trapped_kind(int32_t kind) { return kind == CUSTOM_KIND_TRAPPED_BUILDING || kind == CUSTOM_KIND_TRAPPED_JAIL; }
bool in_vehicle(const npc* n) { return vehicle_from_handle(n->vehicle_handle) != nullptr; }

// Still captive when its step ends: it dies rather than stand about with its hands tied.
void kill_captive(npc* n) {
  // A captive that is already dead is neither hurt again nor counted as killed.
  if (n->is_dead()) return;
  human_apply_damage(n, nullptr, n->hit_points, 0, nullptr, nullptr, false, true);
  ++g_killed;
}

// The hostage's call for help waits while the player is near and in sight; it plays only while
// the captive still pursues a captive goal.
bool help_call_allowed(human* h, void*) {
  npc* n = npc_from_handle(h ? h->handle : OBJECT_HANDLE_NONE);
  if (!n || !n->ai_info) return false;
  // Tested before the player, so a call that is still waiting cannot start once the captive has
  // turned to another goal.
  if (!ai_npc_current_goal_is(n, "custom_behavior_goal") && !ai_npc_current_goal_is(n, "tied_up_goal")) return false;
  player* p = local_player_get();
  if (!p) return true;
  // The cheap distance test comes before the sight line. At 20 m (400) the call may play at once;
  // at 10 m (100) it may play only while the line to the player's eye is blocked.
  if (vector3_distance_squared(n->position, p->position) >= CAPTIVE_HELP_SIGHT_SQUARED) return true;
  vector3 eye;
  human_get_eye_point(p, &eye);
  return !ai_clear_line_to_point(&n->ai_info->awareness, eye, true);
}

// A call for help or a hostage's cry that is still being said is cut short.
void stop_hostage_line(npc* n) {
  // Only these two kinds of line are cut; another line being spoken runs on.
  if (n->voice_line_id >= 0 && (n->voice.kind == 2 || n->voice.kind == 3))
    human_stop_voice_line(VOICE_PRIORITY_FORCE, n);
}

}  // namespace

// ---- the flags and the writers ----

bool captive_trap(npc* n, bool jail) {
  // The value 0 marks the character as not yet freed; captive_free_trapped later changes it to 1.
  return custom_behaviour_assign(n, jail ? CUSTOM_KIND_TRAPPED_JAIL : CUSTOM_KIND_TRAPPED_BUILDING, OBJECT_HANDLE_NONE,
                                 0, -1);
}

bool captive_free_trapped(npc* n) {
  if (!n || !n->ai_info || n->is_dead() || !trapped_kind(kind_of(n))) return false;
  npc_ai_info* info = n->ai_info;
  // The kind, object and second value are passed back unchanged, so only the first value differs.
  // With 1 there, custom_trapped_action refuses its cost and custom_rescued_action offers 100.
  // Freeing the same character twice is harmless to that state.
  return custom_behaviour_assign(n, info->scripted_mode, info->scripted_object, 1, info->scripted_value_2);
}

void captive_set_tied(npc* n, bool tied) {
  if (!n) return;
  ai_npc_flag_set(n, AI_NF_TIED_UP, tied);
  // Tying asks for a new plan, since the current one was made for a free character. Untying asks
  // for none.
  if (tied && n->ai_info) ai_planner_request_replan(&n->ai_info->planner);
}

void captive_set_being_freed(npc* n, bool on) {
  if (n && n->ai_info) scripted_mark(n, SCRIPTED_MARK_BEING_FREED, on);
}

bool captive_tied(const npc* n) { return ai_npc_flag_get(n, AI_NF_TIED_UP); }
bool captive_being_freed(const npc* n) { return scripted_marked(n, SCRIPTED_MARK_BEING_FREED); }

int captives_freed() { return g_freed; }
int captives_killed() { return g_killed; }
int captive_help_calls() { return g_help_calls; }

// ---- custom: trapped ----

int custom_trapped_action::base_cost(npc* n, const ai_goal_context&) {
  return trapped_kind(kind_of(n)) && n->ai_info->scripted_value == 0 ? CAPTIVE_ACTION_COST : -1;
}

int custom_trapped_action::enter(npc* n, const ai_action*) {
  n->posture = STANDING;
  scripted_anim_base_state(n, CAPTIVE_TRAPPED_STATE);
  return AI_STATUS_DONE;
}

int custom_trapped_action::update(npc* n) {
  scripted_anim_hold_base_state(n, CAPTIVE_TRAPPED_STATE);
  return AI_STATUS_RUNNING;
}

int custom_trapped_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  scripted_anim_release(n);
  // The value still being 0 means nobody freed the character before its step ended, so it dies.
  // Once captive_free_trapped has set 1, the same exit counts it as freed and lets it give thanks.
  if (trapped_kind(kind_of(n)) && n->ai_info->scripted_value == 0) {
    kill_captive(n);
    return AI_STATUS_FAILED;
  }
  ++g_freed;
  if (n->voice.persona)
    human_play_voice_action(n, CAPTIVE_THANKS_LINE, nullptr, nullptr, CAPTIVE_THANKS_PRIORITY, false, false, false,
                            false);
  return AI_STATUS_DONE;
}

// ---- custom: rescued ----

int custom_rescued_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                                     const ai_plan_node*) {
  // The refusal must come first: a cost of 0 or more proves that the AI record read below exists.
  const int cost = base_cost(n, goal);
  if (cost < 0) return cost;
  // Inside its (unsafe) building and off the ground mesh: the plan leaves the building first.
  if (ai_target_mover_in_reach(n, &n->ai_info->awareness, 0.0f, AI_GROUND_TOLERANCE, nullptr))
    ai_world_state_set(needed, WS_FLED_BUILDING);
  return cost;
}

int custom_rescued_action::base_cost(npc* n, const ai_goal_context&) {
  return trapped_kind(kind_of(n)) && n->ai_info->scripted_value == 1 ? CAPTIVE_ACTION_COST : -1;
}

int custom_rescued_action::enter(npc* n, const ai_action* previous) {
  // The walk is set up only on first entry, so a new plan with the same step does not start it
  // afresh.
  if (previous != this) despawn_walk_away_setup(n);
  return AI_STATUS_DONE;
}

int custom_rescued_action::update(npc* n) { return despawn_walk_away(n, CAPTIVE_RESCUED_SPEED); }

// ---- tied up ----

int tied_up_action::base_cost(npc* n, const ai_goal_context&) { return in_vehicle(n) ? -1 : CAPTIVE_ACTION_COST; }

int tied_up_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  // Only a first entry resets the counter. Resetting it when the step follows itself would start
  // the untying again and make exit treat the hostage as not yet being freed.
  if (previous != this) {
    c.counter = 0;
    ai_look_record& look = info->awareness.look;
    look.aim_mode = AI_AIM_WEAPON;
    look.target_handle = OBJECT_HANDLE_NONE;
    look.look_state = AI_LOOK_NOTHING;
    scripted_anim_base_state(n, CAPTIVE_TIED_STATE);
  }
  const player* p = local_player_get();
  // At 5 m (25) the call is started, since 25 is above 16, but help_call_allowed holds it back
  // while the player is in clear sight. At 4 m or nearer, or without a player, none is started.
  if (c.counter == 0 && n->team != TEAM_ZERO && p &&
      vector3_distance_squared(n->position, p->position) > CAPTIVE_HELP_RANGE_SQUARED) {
    // MINIMAL: the activities subsystem: the modal activity that takes the call over; it always
    // waits on its condition.
    ++g_help_calls;
    human_play_voice_line(CAPTIVE_HELP_LINE, n, help_call_allowed, nullptr, CAPTIVE_HELP_KIND, false, false);
  }
  return AI_STATUS_DONE;
}

int tied_up_action::update(npc* n) {
  if (!captive_tied(n)) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  // While nobody is untying the hostage the step just waits. The protected flag is cleared once
  // the player comes within 30 m and is not set again here if the player walks off.
  if (!captive_being_freed(n)) {
    const player* p = local_player_get();
    if (p && vector3_distance_squared(n->position, p->position) < CAPTIVE_UNPROTECT_RANGE_SQUARED)
      n->human_flags[0] &= ~HUMAN_F0_PROTECTED;
    return AI_STATUS_RUNNING;
  }
  // The first update after the being-freed flag goes up starts the untying. The counter moves to 1
  // so that later updates wait for the animation instead of playing it again.
  if (c.counter == 0) {
    c.counter = 1;
    ai_planner_set_lock(&n->ai_info->planner, true);
    scripted_anim_release(n);
    // The number is kept in the scripted state because later updates test it and exit needs it to
    // stop the animation.
    c.anim = anim_action_from_name("crouch to stand hands tied");
    scripted_play(n, c.anim, -1, CAPTIVE_UNTIE_FLAGS);
    stop_hostage_line(n);
    return AI_STATUS_RUNNING;
  }
  // A negative number means there is no animation to wait for, so the hostage is untied at the
  // next update.
  if (c.anim >= 0 && human_anim_action_running(n, -1)) return AI_STATUS_RUNNING;
  // The flags are cleared before the step reports done, so exit finds the hostage untied with the
  // counter at 1, spares it and returns done.
  captive_set_tied(n, false);
  captive_set_being_freed(n, false);
  ++g_freed;
  return AI_STATUS_DONE;
}

int tied_up_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  scripted_anim_release(n);
  // Reached with the animation still running when another step cuts the untying short.
  if (c.counter >= 1 && c.anim >= 0 && human_anim_action_running(n, -1)) scripted_stop(n, c.anim, 3);
  // Read before the flags are cleared below, because the returned status depends on it.
  const bool still_tied = captive_tied(n);
  // The counter decides here, not the tied flag: from 1 on the untying had begun and the hostage
  // lives, even if the animation was cut off.
  if (c.counter < 1) kill_captive(n);
  captive_set_tied(n, false);
  captive_set_being_freed(n, false);
  stop_hostage_line(n);
  return still_tied ? AI_STATUS_FAILED : AI_STATUS_DONE;
}

// ---- vehicle hostage ----

int vehicle_hostage_action::base_cost(npc* n, const ai_goal_context&) {
  return in_vehicle(n) ? CAPTIVE_VEHICLE_HOSTAGE_COST : -1;
}

int vehicle_hostage_action::enter(npc* n, const ai_action*) {
  // Enter keeps reporting running until the hostage has finished taking its seat.
  return n->movement_state == CAPTIVE_SEATING_STATE ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// The step has no end of its own; it lasts until something outside it ends it.
int vehicle_hostage_action::update(npc*) { return AI_STATUS_RUNNING; }

int vehicle_hostage_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  // Without the being-freed mark the tied flag stays set, so a hostage that leaves its seat is
  // still tied for the next step. Unlike the other captive steps, this exit kills nobody and
  // leaves the counts alone.
  if (captive_being_freed(n)) {
    captive_set_tied(n, false);
    captive_set_being_freed(n, false);
  }
  scripted_anim_release(n);
  return AI_STATUS_DONE;
}

// ---- custom: follow wounded ----

int custom_follow_wounded::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_FOLLOW_WOUNDED ? CAPTIVE_ACTION_COST : -1;
}

int custom_follow_wounded::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  c.point = vector3{0.0f, 0.0f, 0.0f};
  timestamp_set(c.action_timer, 0);
  return AI_STATUS_DONE;
}

int custom_follow_wounded::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  const player* p = local_player_get();
  if (!p) return AI_STATUS_FAILED;
  const float d = vector3_distance_squared(n->position, p->position);
  // Being near stops the walk but not the step: at 3 m (9) the companion stands and reports
  // running, so it sets off again when the player moves away.
  if (d < CAPTIVE_FOLLOW_NEAR_SQUARED) {
    ai_stop_moving(info);
    return AI_STATUS_RUNNING;
  }
  const bool out_of_view = nav_npc_out_of_view(n);
  // At 30 m (900, above 625) and out of view the jump is tried. If no place is found the companion
  // walks on below, as it does when it is far off but in view.
  if (d > CAPTIVE_FOLLOW_FAR_SQUARED && out_of_view && nav_teleport_behind_camera(n)) return AI_STATUS_RUNNING;
  n->move_speed_limit = out_of_view ? 0.0f : CAPTIVE_FOLLOW_SPEED_LIMIT;
  const int result = ai_move_to(info, p->position, WALK, STANDING, 1, nullptr);
  // Reaching the player's position also reports running, so following goes on; only a failed move
  // ends the step.
  return ai_move_result_to_status(result) == AI_STATUS_FAILED ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}
