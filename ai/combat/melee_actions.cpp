/*
 * Runs an NPC's hand-to-hand fighting as planner steps: closing in by path or in a straight line,
 * circling, striking, blocking, holding in cover and striking at a target in a vehicle. The
 * planning calls return a cost, or -1 when the step does not apply; the strikes and the block
 * choose an attack there and keep it in the plan step. When the plan is adopted, that attack goes
 * into the confront state's melee_move, and enter and update look it up from there. The steps
 * share step_counter, combat.action_time and the block flags, whose meaning depends on the running
 * action, so enter sets up what update relies on. A strike locks the plan when it starts, and in a
 * beat-down the group's turn has to be claimed before it.
 */
#include "ai/combat/melee_actions.h"

#include <cmath>

#include "ai/ai_confrontations.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/level_objects/cover_node.h"
#include "world/object.h"

namespace {

// Costs of the planner steps. A straight approach with a strike adds up to 500 + 400 = 900, a
// pathed approach with the same strike to 1000 + 400 = 1400.
constexpr int COST_PATH = 1000;
constexpr int COST_CIRCLE = 5000;
constexpr int COST_MOVE = 500;
constexpr int COST_MELEE = 400;
constexpr int COST_BLOCK = 50;
constexpr int COST_STAY_IN_COVER = 50;
constexpr int COST_VEHICLE = 500;
constexpr int COST_DEAD_TARGET = 10;
constexpr float BASH_NEAR_SQUARED = 9.0f;
constexpr float RANGED_CLOSE_SQUARED = 6.25f;
constexpr float RANGED_WALK_SQUARED = 9.0f;
constexpr float FAR_APPROACH = 3.5f;
constexpr float MELEE_HEIGHT = 1.2f;
constexpr float REACHABLE_DISTANCE = 10.0f;
constexpr float VEHICLE_DRIVES_AWAY = 1.0f;
constexpr float CIRCLE_RADIUS_MIN = 10.0f;
constexpr float CIRCLE_RADIUS_RANGE = 10.0f;
constexpr float CIRCLE_SNAP = 2.0f;
constexpr float CIRCLE_ARRIVED_SQUARED = 4.0f;
constexpr float TWO_PI = 6.2831853f;
constexpr float QUARTER_PI = 0.7853982f;
constexpr float BLEND = 0.3f;
constexpr int32_t CIRCLE_PAUSE_MS = 3000;
constexpr int32_t APPROACH_OPPRESS_MS = 10000;
constexpr int32_t APPROACH_MS = 1500;
constexpr int32_t SUSPEND_MOVE_FAILED_MS = 5000;
constexpr int32_t SUSPEND_OUT_OF_REACH_MS = 10000;
constexpr int32_t BLOCK_PLAN_LEFT_MS = 1500;
constexpr int32_t COVER_HOLD_MIN_MS = 4000;
constexpr int32_t COVER_HOLD_MAX_MS = 8000;
constexpr int32_t COVER_BLOCK_MS = 3000;
constexpr uint8_t COVER_BLOCK_REASON = 1;
// The gaits must stay in rising order of speed, because move_to_melee_range_action::update
// compares action_sub_state with them using < as well as equality.
constexpr int GAIT_STOP = 0;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
// Move results: 0 is arrival and anything above 2 is failure. Results 1 and 2 match neither test,
// so the action just stays running.
constexpr int MOVE_ARRIVED = 0;
constexpr int MOVE_FAILED_ABOVE = 2;
constexpr int AMMO_BULLET_TYPE = 0;
constexpr int AMMO_PROJECTILE_TYPE = 1;
constexpr int AMMO_MELEE_TYPE = 3;
constexpr int TEAM_VURUREDO_ID = 3;

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
bool quiet(const npc* n) { return ai_confront_state_of(n).quiet; }
// A quiet NPC does not have its alert timer refreshed by its melee steps.
void rearm_alert(npc* n) {
  if (!quiet(n)) human_refresh_alert_timer(n, 0, true);
}
int focus_state(const npc* n) { return quiet(n) ? AI_LOOK_OBJECT : AI_LOOK_OBJECT_AIMING; }

human* living(object* o) {
  human* h = human_of(o);
  return h && !h->is_dead() ? h : nullptr;
}
// Null when the awareness target is missing, not a human or dead. It reads ai_info without a test,
// so callers check info_of first.
human* combat_target(npc* n) { return living(ai_awareness_current_target(&n->ai_info->awareness)); }
bool rides(const human* h) { return h->vehicle_handle != OBJECT_HANDLE_NONE; }

const weapon_info* held_info(const npc* n) {
  const weapon* w = weapon_from_object(human_get_weapon(n));
  return w ? w->winfo : nullptr;
}
// Empty hands give -1, which equals none of the ammo types, so callers can compare the result
// without a separate test for a missing weapon.
int held_ammo(const npc* n) {
  const weapon_info* w = held_info(n);
  return w ? w->ammo_type : -1;
}
bool holds_ranged(const npc* n) {
  const int a = held_ammo(n);
  return a == AMMO_BULLET_TYPE || a == AMMO_PROJECTILE_TYPE;
}
// The inventory entry alone is not enough: its handle must still resolve to an object.
bool carries_grenade(const npc* n) {
  const inventory_entry* e = human_inventory_find_weapon_class(n, WEAPON_CLASS_THROWN_GRENADE);
  return e && object_from_handle(e->held);
}

// Unit vector in the ground plane. From (0, 0, 0) to (3, 5, 4) the height is dropped, the length
// is 5 and the result is (0.6, 0, 0.8). Two points directly above each other have no direction, so
// +z is returned instead of dividing by zero.
vector3 flat_direction(const vector3& from, const vector3& to) {
  vector3 d = to - from;
  d.y = 0.0f;
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  return length > 0.0f ? d * (1.0f / length) : vector3{0.0f, 0.0f, 1.0f};
}

bool goal_wants_no_enemy(const ai_goal_context& goal) {
  return goal.goal && ai_world_state_has(goal.goal->desired, WS_NO_ENEMY);
}
// Compares table pointers, not names. Testing goal.goal first keeps a missing goal from matching a
// class name that was not found.
bool goal_is(const ai_goal_context& goal, const char* class_name) {
  return goal.goal && goal.goal == ai_goal_of_class(class_name);
}
bool npc_goal_is(const npc* n, const char* class_name) { return ai_npc_current_goal_is(n, class_name); }

// The NPC beats an intruder down: its goal is "confront civilian" and its group is at level 2
// or above (the beat-down stage).
bool in_beat_down(const npc* n) {
  if (!npc_goal_is(n, "confront_civilian_goal")) return false;
  return confront_group_active(n) && confront_group_level(n) >= 2;
}

// The beat-down needs: the plan must first wait its turn.
void add_beat_down_needs(ai_world_state& candidate, const ai_goal_context& goal) {
  if (!goal_is(goal, "confront_civilian_goal")) return;
  // Planning asks the confrontation of the goal being planned for, while in_beat_down asks about
  // the goal the NPC already has; the two can differ until the plan is adopted.
  if (ai_confrontation_is_active(goal.confrontation) && ai_confrontation_active_level(goal.confrontation) >= 2)
    ai_world_state_set(candidate, WS_CONFRONT_WAITED);
}

// The approach steps claim the beat-down turn on their first call, and a turn is granted once: the
// strike that follows one of them strikes in that turn instead of claiming another.
bool follows_approach(const ai_action* previous) {
  // Without this test melee_action::enter would claim again after an approach, be refused and fail
  // just when the NPC has come into reach. A null previous action, or a name with no row, counts
  // as no approach.
  for (const char* name : {"path_to_melee_range_action", "move_to_melee_range_action"}) {
    const int row = ai_action_row_find(name);
    if (previous && row >= 0 && previous == ai_actions().actions[row]) return true;
  }
  return false;
}

// Does nothing without a plan. start_strike sets the lock and strike_update releases it once the
// strike has played out with the target still there.
void lock_plan(npc* n, bool on) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, on);
}
bool strike_running(npc* n) {
  if (human_anim_action_running(n, HUMAN_GROUP_MELEE_STRIKE) || n->current_strike) return true;
  // missing: a weapon's own animation controller; the human's strike decides.
  return false;
}
// missing: the planner's reachability query; the target stands within 10 m and 1.2 m above or
// below.
bool target_reachable_near(const npc* n, const human* t) {
  return vector3_distance(n->position, t->position) <= REACHABLE_DISTANCE &&
         std::fabs(t->position.y - n->position.y) <= MELEE_HEIGHT;
}
// An unset recoil timer means not recovering. Approaches do not finish while this holds, so a
// strike does not begin in the middle of a recoil.
bool recovering(const npc* n) {
  return timestamp_valid(n->melee_recoil_timer) && !timestamp_elapsed(n->melee_recoil_timer);
}

// Stores the attack in the plan step (its move, one above so that 0 means none).
void step_store_attack(ai_step_context& step, const human_melee_combat_move_data* attack) {
  step.words[0] = attack ? attack->move_index + 1 : 0;
}
// Undoes the offset: a stored 1 becomes move 0, and a stored 0 becomes -1, which
// ai_current_melee_attack takes as no attack.
void adopt_attack(npc* n, const ai_step_context& step) {
  if (info_of(n)) ai_confront_state_of(n).melee_move = step.words[0] - 1;
}
// Searches twice; the second search, with the last argument true, runs just when the first finds
// nothing. Null means both failed, and the planning calls then refuse the step.
const human_melee_combat_move_data* choose_attack(npc* n, const weapon_info* w, object* target) {
  const human_melee_combat_move_data* a = ai_pick_melee_attack(&n->ai_info->awareness, w, target, false);
  return a ? a : ai_pick_melee_attack(&n->ai_info->awareness, w, target, true);
}

// Must run before start_strike, which reads step_counter to tell a moving strike (1) from a
// standing one (0). The update methods read the same counter to decide whether to keep steering.
void lunge_or_stand(npc* n, bool lunge, const vector3& direction) {
  ai_confront_state& s = ai_confront_state_of(n);
  if (lunge) {
    ai_move_direct(direction, n->ai_info, GAIT_RUN, -1, -1.0f);
    s.step_counter = 1;
  } else {
    ai_stop_moving(n->ai_info);
    n->crouch_state = 0;
    s.step_counter = 0;
  }
}

// The strike starts: the target made the combat target, the attack started, the plan locked.
int start_strike(npc* n, human* t) {
  // Expects melee_move to be adopted and lunge_or_stand to have been called. Clearing
  // melee_give_up_time drops the mark that a timed-out approach leaves behind. DONE means that the
  // start is complete; strike_update is what waits for the blow to finish.
  ai_awareness_set_target(&n->ai_info->awareness, t->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
  human_start_melee_strike(n, ai_current_melee_attack(n), false, ai_confront_state_of(n).step_counter > 0);
  n->move_direction = flat_direction(n->position, t->position);
  n->ai_info->combat.melee_give_up_time = timestamp{};
  lock_plan(n, true);
  return AI_STATUS_DONE;
}

// The shared end of a strike: running while group 990 plays, then the lock let go.
int strike_update(npc* n, bool has_target, bool bookkeeping) {
  // With the target gone, a strike that is still playing is left to finish before the step fails.
  // The lock is released after the running test, so it holds for the whole blow. Bookkeeping is on
  // for melee_action and off for the vehicle strike, which does not count towards a beat-down.
  rearm_alert(n);
  if (!has_target) return strike_running(n) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
  if (strike_running(n)) return AI_STATUS_RUNNING;
  lock_plan(n, false);
  if (bookkeeping && in_beat_down(n)) confront_group_mark_blow(n);
  return AI_STATUS_DONE;
}

}  // namespace

// ---- helpers ----

bool confront_beat_turn_allowed(npc* n) { return !in_beat_down(n) || confront_group_claim_beat_turn(n); }

// The approaches call this when a move fails, ends out of reach or times out, so that a member who
// could not get to the target is still marked as having had his turn.
void confront_blow_done(npc* n) {
  if (in_beat_down(n)) confront_member_mark_beaten(n);
}

void say_bash_line(npc* n, human* target) {
  if (!n || !target || !n->voice.persona || !in_beat_down(n)) return;
  ai_confront_state& s = ai_confront_state_of(n);
  if (s.bash_said || vector3_distance_squared(n->position, target->position) >= BASH_NEAR_SQUARED) return;
  ai_say(n, "ext_res_bash");
  // Set from whether speech really started: if the line did not play, the next update tries again.
  s.bash_said = human_is_speaking(n);
}

// Measures the target's velocity along the NPC's own heading, not along the line between them. A
// target running straight away counts with its full speed, one crossing at a right angle with
// about 0. melee_action::enter asks before start_strike rewrites move_direction, so the heading is
// the one the approach left.
bool target_runs_along_heading(const human* target, const npc* n) {
  if (!target || !n) return false;
  return vector3_dot(target->velocity, n->move_direction) >= MELEE_LUNGE_SPEED;
}

// A grenade carrier of this team turns down the foot approaches when it has no living target or
// the target is in a vehicle; circling is open to it instead. Callers check info_of first, since
// combat_target needs ai_info.
bool vururedo_grenadier_refuses(npc* n) {
  if (!n || n->team != TEAM_VURUREDO_ID || !carries_grenade(n)) return false;
  human* t = combat_target(n);
  return !t || rides(t);
}

// Null until a plan with an attack has been adopted. ai_target_in_melee_reach then answers false,
// so an approach without an attack does not count as arrived.
const human_melee_combat_move_data* ai_current_melee_attack(npc* n) {
  if (!info_of(n) || ai_confront_state_of(n).melee_move < 0) return nullptr;
  return human_find_melee_attack(n, ai_confront_state_of(n).melee_move);
}

// Reach is a band: the attack's minimum distance is passed along with its maximum, so being close
// is not by itself enough.
bool ai_target_in_melee_reach(npc* n, object* target, const human_melee_combat_move_data* attack) {
  if (!info_of(n) || !target || !attack) return false;
  return ai_melee_in_reach(&n->ai_info->awareness, target, nullptr,
                           ai_melee_attack{attack->min_attack_distance, attack->max_attack_distance});
}

// Compares a cosine, so a larger MELEE_FACING_COS means a narrower cone. The direction is
// flattened first, so a difference in height does not change the result.
bool ai_npc_faces(const npc* n, const object* target) {
  if (!n || !target) return false;
  const vector3 d = flat_direction(n->position, target->position);
  return vector3_dot(d, n->orientation.forward) > MELEE_FACING_COS;
}

// The subtype is tested before the cast, so any other human simply answers false. The flag is set
// by melee_block_action::enter and cleared when that action exits.
bool ai_npc_in_melee_block_action(const human* h) {
  const npc* n = h && h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(h) : nullptr;
  return n && n->ai_info && (ai_confront_state_of(n).block_flags & MELEE_BLOCK_FLAG);
}

// ---- path to melee range ----

int path_to_melee_range_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n,
                                          const ai_goal_context& goal, const ai_plan_node*) {
  // Distance is not tested: a target 40 m away is accepted here, while move_to_melee_range_action
  // refuses beyond 10 m. The beat-down need is added to the candidate state so that waiting for
  // the turn is planned first.
  if (!info_of(n) || goal_wants_no_enemy(goal) || vururedo_grenadier_refuses(n)) return -1;
  add_beat_down_needs(candidate, goal);
  return COST_PATH;
}

int path_to_melee_range_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  if (!t || rides(t)) return AI_STATUS_FAILED;
  // Entering again from the same action skips the claim, because the turn was taken on first entry
  // and is granted once.
  if (previous != this && !confront_beat_turn_allowed(n)) return AI_STATUS_FAILED;
  return AI_STATUS_DONE;
}

int path_to_melee_range_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  if (!t) return AI_STATUS_FAILED;
  const bool oppressing = npc_goal_is(n, "oppress_civilian_goal");
  say_bash_line(n, t);
  // Tested before a move is requested, so an NPC already in reach finishes without walking. During
  // a recoil the step stays running even when in reach.
  if (ai_target_in_melee_reach(n, t, ai_current_melee_attack(n)) && !recovering(n)) return AI_STATUS_DONE;
  npc_ai_info* info = n->ai_info;
  // While the retry timer runs, no new move is requested and the step just waits.
  if (!timestamp_valid(info->move_retry_timer) || timestamp_elapsed(info->move_retry_timer)) {
    const int result = ai_move_to_object(t, info, oppressing ? GAIT_WALK : GAIT_RUN, 0, 2, nullptr);
    // The walk has ended, yet its destination does not match where the target stands and the
    // attack still falls short. Asking again would lead to the same spot, so the action is
    // suspended for 10 s, twice as long as after a failed move, and the planner has to find
    // another way.
    if (result == MOVE_ARRIVED && !ai_move_destination_near(info, t->position, 0.0f, MELEE_HEIGHT) &&
        !ai_target_in_melee_reach(n, t, ai_current_melee_attack(n))) {
      ai_stop_moving(info);
      confront_blow_done(n);
      ai_planner_suspend_action(&info->planner, this, SUSPEND_OUT_OF_REACH_MS);
      return AI_STATUS_FAILED;
    }
    if (result > MOVE_FAILED_ABOVE) {
      confront_blow_done(n);
      ai_planner_suspend_action(&info->planner, this, SUSPEND_MOVE_FAILED_MS);
      return AI_STATUS_FAILED;
    }
  }
  rearm_alert(n);
  return AI_STATUS_RUNNING;
}

// ---- circle melee target ----

int circle_melee_target_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n)) return -1;
  human* t = living(human_get_target(n));
  if (!t) return -1;
  // A target in a vehicle is refused, except for this team's grenade carriers;
  // circle_vehicle_target_dead_rule counts on that exception.
  if (rides(t) && !(n->team == TEAM_VURUREDO_ID && carries_grenade(n))) return -1;
  if (held_ammo(n) != AMMO_MELEE_TYPE) return -1;
  return goal.target && ai_awareness_has_target(&n->ai_info->awareness, goal.target->handle) ? COST_CIRCLE : -1;
}

int circle_melee_target_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  if (!t) return AI_STATUS_FAILED;
  // First entry resets the circling. A zero circle_point means that no point is chosen yet, and a
  // timer of 0 lets the first update pick one without a pause. Entering again from the same action
  // keeps the current point and angle.
  if (previous != this) {
    ai_awareness_set_target(&n->ai_info->awareness, t->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
    ai_confront_state& s = ai_confront_state_of(n);
    timestamp_set(n->ai_info->combat.action_time, 0);
    s.circle_point = vector3{};
    s.circle_angle = random_unit_float() * TWO_PI;
    s.step_counter = 0;
    n->crouch_state = 0;
  }
  return AI_STATUS_DONE;
}

int circle_melee_target_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Called directly and not through rearm_alert, so circling refreshes the timer even for a quiet
  // NPC.
  human_refresh_alert_timer(n, 0, true);
  object* t = ai_awareness_current_target(&n->ai_info->awareness);
  if (!t) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  timestamp& action_time = n->ai_info->combat.action_time;
  // Two phases share this method: with a zero circle_point the NPC stands and waits to pick a
  // point, otherwise it runs to the one it has.
  if (vector3_is_zero(s.circle_point)) {
    // Here step_counter means that the NPC has already turned to the target during this pause. It
    // goes back to 0 when the run starts, so the next pause turns him once more.
    if (s.step_counter == 0) {
      n->move_direction = flat_direction(n->position, t->position);
      s.step_counter = 1;
    }
    if (timestamp_valid(action_time) && timestamp_elapsed(action_time)) {
      // The angle drifts by at most 45 degrees either way, so successive points go round the
      // target rather than jump across it. A draw of 0.75 gives (1.5 - 1) * 45 = +22.5 degrees.
      // The radius is drawn separately, between 10 and 20 m.
      s.circle_angle += (random_unit_float() * 2.0f - 1.0f) * QUARTER_PI;
      const vector3 direction{std::cos(s.circle_angle), 0.0f, -std::sin(s.circle_angle)};
      const float radius = CIRCLE_RADIUS_MIN + random_unit_float() * CIRCLE_RADIUS_RANGE;
      vector3 candidate = t->position + direction * radius;
      // Starts from the target's height, which stays in use where no terrain height is found.
      float height = candidate.y;
      if (terrain_height_at(candidate.x, candidate.z, false, &height, nullptr)) candidate.y = height;
      vector3 point;
      // The point must lie within 2 m of the walkable mesh. If not, the angle is redrawn from the
      // full circle, since small drifts could keep hitting the same blocked side; the timer has
      // already elapsed, so the next update tries at once.
      if (nav_find_nearest_mesh_point(candidate, CIRCLE_SNAP, NAV_MESH_FOOT, &point, nullptr, nullptr, nullptr))
        s.circle_point = point;
      else
        s.circle_angle = random_unit_float() * TWO_PI;
    }
    return AI_STATUS_RUNNING;
  }
  s.step_counter = 0;
  const int result = ai_move_to(n->ai_info, s.circle_point, GAIT_RUN, -1, 1, nullptr);
  // Reaching the point clears it, which returns the method to its waiting phase, now with a pause
  // of 3 s.
  if (result == MOVE_ARRIVED && vector3_distance_squared(n->position, s.circle_point) < CIRCLE_ARRIVED_SQUARED) {
    s.circle_point = vector3{};
    timestamp_set(action_time, CIRCLE_PAUSE_MS);
    ai_stop_moving(n->ai_info);
  } else if (result > MOVE_FAILED_ABOVE) {
    ai_stop_moving(n->ai_info);
    timestamp_set(action_time, 0);
  }
  return AI_STATUS_RUNNING;
}

// ---- move to melee range ----

move_to_melee_range_action::move_to_melee_range_action() : civilian_row_action("move_to_melee_range_action") {}

int move_to_melee_range_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n,
                                          const ai_goal_context& goal, const ai_plan_node* node) {
  human* t = human_of(goal.target);
  if (!info_of(n) || !t || goal_wants_no_enemy(goal) || vururedo_grenadier_refuses(n)) return -1;
  add_beat_down_needs(candidate, goal);
  // A straight walk does not go round obstacles, so it is offered just for near targets at about
  // the same height.
  if (!target_reachable_near(n, t)) return -1;
  const human_melee_combat_move_data* attack = nullptr;
  // The strike that this approach serves is already among the ancestors of the node, with its
  // attack stored in words[0]; a 5 there means move 4. The nearest one found is used. With none,
  // the cost function gets null and refuses the step.
  for (const ai_plan_node* p = node; p && !attack; p = p->parent)
    if (p->step.words[0] > 0) attack = human_find_melee_attack(n, p->step.words[0] - 1);
  return move_to_melee_range_cost(n, t, attack);
}

// Free when the NPC is in reach, facing the target and not recovering, the same conditions under
// which update finishes at once. Otherwise the flat 500 applies, whatever the distance.
int move_to_melee_range_cost(npc* n, human* t, const human_melee_combat_move_data* attack) {
  if (!info_of(n) || !t || !attack) return -1;
  if (ai_target_in_melee_reach(n, t, attack) && ai_npc_faces(n, t) && !recovering(n)) return 0;
  return COST_MOVE;
}

int move_to_melee_range_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  if (!t || rides(t)) return AI_STATUS_FAILED;
  rearm_alert(n);
  npc_ai_info* info = n->ai_info;
  const vector3 direction = flat_direction(n->position, t->position);
  // Turn, speech, gait and time limit are settled on first entry; entering again from the same
  // action just refreshes the heading.
  if (previous != this) {
    if (!confront_beat_turn_allowed(n)) return AI_STATUS_FAILED;
    const bool oppressing = npc_goal_is(n, "oppress_civilian_goal");
    if (oppressing && !t->is_player) ai_say(n, "amb_pat_civ_beat");
    const float d2 = vector3_distance_squared(n->position, t->position);
    // At 2.5 m or less an NPC holding a ranged weapon walks in, or stands if already in reach, and
    // looks at the target without aiming.
    if (n->team != TEAM_VURUREDO_ID && holds_ranged(n) && d2 <= RANGED_CLOSE_SQUARED) {
      ai_awareness_set_target(&info->awareness, t->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
      if (ai_target_in_melee_reach(n, t, ai_current_melee_attack(n)))
        ai_stop_moving(info);
      else
        ai_move_direct(direction, info, GAIT_WALK, -1, -1.0f);
    } else {
      ai_awareness_set_target(&info->awareness, t->handle, -1, focus_state(n), AI_AIM_AUTOMATIC, -1);
      // With a ranged weapon, a target 2.8 m away (squared 7.84, under 9) is approached at a walk
      // and one 3.2 m away (10.24) at a run. The oppress goal walks at either distance.
      const int gait = oppressing || (holds_ranged(n) && d2 < RANGED_WALK_SQUARED) ? GAIT_WALK : GAIT_RUN;
      // When the adopted plan also holds a block, the NPC closes in with its guard up; the stance
      // is set before the move starts.
      if (n->team == TEAM_VURUREDO_ID &&
          ai_plan_contains_action(&info->planner, ai_actions().actions[ai_action_row_find("melee_block_action")])) {
        human_anim_set_base_state(n, "melee block walk", BLEND);
        human_set_crouch_request(n, true);
      }
      ai_move_direct(direction, info, gait, -1, -1.0f);
    }
    // Time limit for the approach, checked in update: 10 s once a confrontation stage has been
    // reached, otherwise 1.5 s.
    timestamp_set(info->combat.action_time,
                  info->goal_memory.confrontation_stage > 0 ? APPROACH_OPPRESS_MS : APPROACH_MS);
  }
  n->move_direction = direction;
  return AI_STATUS_DONE;
}

int move_to_melee_range_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  rearm_alert(n);
  npc_ai_info* info = n->ai_info;
  // The time limit does not apply to the Vururedo team or to an NPC with a melee weapon in hand.
  // For others, running out of time also draws a random melee_give_up_time.
  if (n->team != TEAM_VURUREDO_ID && timestamp_valid(info->combat.action_time) &&
      timestamp_elapsed(info->combat.action_time) && held_ammo(n) != AMMO_MELEE_TYPE) {
    timestamp_set_random(info->combat.melee_give_up_time, MELEE_GIVE_UP_MIN_MS, MELEE_GIVE_UP_MAX_MS);
    confront_blow_done(n);
    return AI_STATUS_FAILED;
  }
  human* t = combat_target(n);
  if (!t) return AI_STATUS_FAILED;
  say_bash_line(n, t);
  const human_melee_combat_move_data* attack = ai_current_melee_attack(n);
  const bool in_reach = ai_target_in_melee_reach(n, t, attack);
  if (ai_npc_faces(n, t)) {
    if (in_reach) {
      // In reach and facing the target, a ranged weapon has its burst count dropped before the
      // blow.
      if (holds_ranged(n)) info->combat.burst_rounds = 0;
      if (!recovering(n)) return AI_STATUS_DONE;
    } else if (attack &&
               vector3_distance_squared(vector3{n->position.x, 0.0f, n->position.z},
                                        vector3{t->position.x, 0.0f, t->position.z}) <=
                   attack->max_attack_distance * attack->max_attack_distance &&
               std::fabs(t->position.y - n->position.y) > MELEE_HEIGHT) {
      // Near enough on the ground but more than 1.2 m above or below: walking closer cannot close
      // that gap. With a maximum reach of 2 m, a target 1 m away on the ground and 1.5 m higher
      // ends the step here.
      return AI_STATUS_FAILED;
    }
  }
  const vector3 direction = flat_direction(n->position, t->position);
  const float d = vector3_distance(n->position, t->position);
  const int gait = n->action_sub_state;
  // Changes the gait just when needed: a walker 4 m away is told to run, one 3 m away keeps
  // walking, and one who stands out of reach is set moving again.
  if ((d > FAR_APPROACH && gait < GAIT_RUN) || (!in_reach && gait == GAIT_STOP)) {
    const bool oppressing = npc_goal_is(n, "oppress_civilian_goal");
    ai_move_direct(direction, info, oppressing ? GAIT_WALK : GAIT_RUN, -1, -1.0f);
  } else if (in_reach && gait != GAIT_STOP) {
    // In reach but not finished means that the NPC is not facing the target yet or is still
    // recovering, so he stops while his heading keeps following the target.
    ai_stop_moving(info);
  }
  n->move_direction = direction;
  return AI_STATUS_RUNNING;
}

int move_to_melee_range_action::exit(npc* n, const ai_action* next) {
  if (!info_of(n)) return AI_STATUS_DONE;
  rearm_alert(n);
  if (next != this) {
    ai_confront_state_of(n).block_flags = 0;
    ai_confront_state_of(n).block_reference = OBJECT_HANDLE_NONE;
    const int melee = ai_action_row_find("melee_action");
    // The movement is kept when the strike comes next, so a run can carry over into a lunge.
    // Before another action, or none, the NPC is stopped.
    if (!next || melee < 0 || next != ai_actions().actions[melee]) ai_stop_moving(n->ai_info);
  }
  return AI_STATUS_DONE;
}

// ---- melee ----

int melee_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                            const ai_plan_node*) {
  human* t = living(goal.target);
  if (!info_of(n) || !t || rides(t)) return -1;
  const weapon_info* w = held_info(n);
  // With empty hands the attack is planned for the weapon that would be drawn, a melee weapon
  // before a firearm, and the matching drawn state becomes a need, so drawing has to come earlier
  // in the plan. With nothing to draw, the attack is chosen for a null weapon.
  if (!w) {
    const inventory_entry* e = human_inventory_find_melee(n);
    if (!e) e = human_inventory_find_firearm(n);
    const weapon* inv = e ? weapon_from_object(object_from_handle(e->held)) : nullptr;
    w = inv ? inv->winfo : nullptr;
    if (w && (w->ammo_type == AMMO_BULLET_TYPE || w->ammo_type == AMMO_PROJECTILE_TYPE))
      ai_world_state_set(candidate, WS_FIREARM_DRAWN);
    else if (w && w->ammo_type == AMMO_MELEE_TYPE)
      ai_world_state_set(candidate, WS_MELEE_WEAPON_DRAWN);
  }
  const human_melee_combat_move_data* attack = choose_attack(n, w, t);
  if (!attack) return -1;
  // Read in two places: on_plan_adopted copies it for enter and update, and the plan_cost of
  // move_to_melee_range_action looks for it among the ancestors of its node.
  step_store_attack(step, attack);
  return COST_MELEE;
}

void melee_action::on_plan_adopted(npc* n, const ai_step_context& step) { adopt_attack(n, step); }

int melee_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Comes before the turn is claimed and the attack started, so a body still busy with an earlier
  // melee move neither uses up the turn nor begins a second strike.
  if (human_melee_busy(n)) return AI_STATUS_RUNNING;
  human* t = combat_target(n);
  if (!t || rides(t)) return AI_STATUS_FAILED;
  lunge_or_stand(n, target_runs_along_heading(t, n), flat_direction(n->position, t->position));
  rearm_alert(n);
  if (previous != this && !follows_approach(previous) && !confront_beat_turn_allowed(n)) return AI_STATUS_FAILED;
  return start_strike(n, t);
}

int melee_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  // A lunge keeps steering towards the target while the NPC is moving. A standing strike keeps the
  // heading that start_strike gave it.
  if (t && n->action_sub_state > 0 && ai_confront_state_of(n).step_counter > 0)
    n->move_direction = flat_direction(n->position, t->position);
  if (t) say_bash_line(n, t);
  return strike_update(n, t != nullptr, true);
}

// ---- melee block ----

int melee_block_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                  const ai_plan_node*) {
  if (!info_of(n) || n->team != TEAM_VURUREDO_ID || !human_of(goal.target) || held_ammo(n) != AMMO_MELEE_TYPE)
    return -1;
  const ai_planner_state& p = n->ai_info->planner;
  // True when the current step is this block and has 1.5 s or less left. With 1200 ms left the
  // block is offered without a draw; with 3000 ms left, or from another action, it is turned down
  // half of the time. The draw is made anew on each call, so two searches in a row can differ.
  const bool ending = p.plan && p.plan->action == this && timestamp_valid(p.step_timer) &&
                      timestamp_time_left(p.step_timer) <= BLOCK_PLAN_LEFT_MS;
  if (!ending && random_percent(50)) return -1;
  const human_melee_combat_move_data* attack = choose_attack(n, held_info(n), goal.target);
  if (!attack) return -1;
  // The block itself does not strike; the attack is stored so that reach checks and an approach
  // planned in front of it have one to work with.
  step_store_attack(step, attack);
  return COST_BLOCK;
}

void melee_block_action::on_plan_adopted(npc* n, const ai_step_context& step) { adopt_attack(n, step); }

int melee_block_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // A renewed block keeps its stance, flags and reference; setting them again would wipe what has
  // been recorded during the block.
  if (previous == this) return AI_STATUS_DONE;
  human* t = human_of(ai_awareness_current_target(&n->ai_info->awareness));
  if (!t) return AI_STATUS_FAILED;
  ai_awareness_set_target(&n->ai_info->awareness, t->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
  ai_stop_moving(n->ai_info);
  n->crouch_state = 0;
  human_anim_set_base_state(n, "melee block", BLEND);
  ai_confront_state& s = ai_confront_state_of(n);
  s.block_reference = OBJECT_HANDLE_NONE;
  // Raises the block flag and drops the cleared flag in one assignment, leaving the other bits
  // alone. The cast is needed because the bit operators widen to int.
  s.block_flags = static_cast<uint8_t>((s.block_flags | MELEE_BLOCK_FLAG) & ~MELEE_BLOCK_CLEARED_FLAG);
  return AI_STATUS_DONE;
}

// Has no DONE of its own: the block runs until the target is lost or the planner ends the step.
int melee_block_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = human_of(ai_awareness_current_target(&n->ai_info->awareness));
  if (!t) return AI_STATUS_FAILED;
  const vector3 toward = flat_direction(n->position, t->position);
  // Turns the NPC just when he has no heading or the target is more than 90 degrees off it;
  // smaller offsets are left alone.
  if (vector3_is_zero(n->move_direction) || vector3_dot(n->move_direction, toward) < 0.0f) n->move_direction = toward;
  return AI_STATUS_RUNNING;
}

// Flags and reference are cleared on leaving for another action or none, otherwise
// ai_npc_in_melee_block_action would go on reporting a block.
int melee_block_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) {
    ai_confront_state_of(n).block_flags &= static_cast<uint8_t>(~(MELEE_BLOCK_FLAG | MELEE_BLOCK_CLEARED_FLAG));
    ai_confront_state_of(n).block_reference = OBJECT_HANDLE_NONE;
  }
  return AI_STATUS_DONE;
}

// ---- melee stay in cover ----

int melee_stay_in_cover_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                          const ai_plan_node*) {
  if (!info_of(n) || rides(n) || n->carried_object != OBJECT_HANDLE_NONE) return -1;
  human* t = living(human_get_target(n));
  if (!t || !ai_awareness_find_entry(&n->ai_info->awareness, t->handle, AI_AW_ENEMY_LOCATION)) return -1;
  // No new cover search here: the action holds the node the NPC already uses while it still shields
  // it from the attacker.
  const cover_node* node = cover_node_from_handle(n->status.cover_node);
  // Protection is judged from the target's eye position, so cover that he has walked around no
  // longer counts.
  if (!node || !cover_node_protects(node, n->handle, human_eye(t), false)) return -1;
  return COST_STAY_IN_COVER;
}

int melee_stay_in_cover_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (previous != this) ai_set_look_state(&n->ai_info->awareness, AI_LOOK_NOTHING, AI_AIM_AUTOMATIC, -1);
  human* t = living(human_get_target(n));
  if (!t) return AI_STATUS_FAILED;
  timestamp& action_time = n->ai_info->combat.action_time;
  // The hold of 4 to 8 s starts when the target can hurt the NPC in melee. A timer already set is
  // kept, so entering again does not prolong the stay. If the target cannot hurt him, the timer is
  // cleared and the stay has no time limit.
  if (human_melee_can_damage(t, n)) {
    if (!timestamp_valid(action_time)) timestamp_set_random(action_time, COVER_HOLD_MIN_MS, COVER_HOLD_MAX_MS);
  } else {
    action_time = timestamp{};
  }
  return AI_STATUS_DONE;
}

int melee_stay_in_cover_action::update(npc* n) {
  if (!info_of(n) || !living(human_get_target(n))) return AI_STATUS_FAILED;
  const timestamp& action_time = n->ai_info->combat.action_time;
  if (!timestamp_valid(action_time) || !timestamp_elapsed(action_time)) return AI_STATUS_RUNNING;
  // Looked up before the NPC leaves cover, so that the node can still be marked afterwards.
  cover_node* node = cover_node_from_handle(n->status.cover_node);
  human_leave_cover(n);
  // Extends the block on the node to 3 s when less than that is left; a longer block is not
  // shortened, and a node with an unset timer is not touched.
  if (node && timestamp_valid(node->available_from) && timestamp_time_left(node->available_from) < COVER_BLOCK_MS) {
    timestamp_set(node->available_from, COVER_BLOCK_MS);
    // The low four bits hold the reason and are replaced, the upper four are kept: 0xA5 becomes
    // 0xA1.
    node->state_flags = static_cast<uint8_t>((node->state_flags & ~0xfu) | COVER_BLOCK_REASON);
  }
  // The end of the hold is reported as failure, so the step has no successful outcome.
  return AI_STATUS_FAILED;
}

// ---- melee against a vehicle ----

int melee_vehicle_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                    const ai_plan_node*) {
  human* t = human_of(goal.target);
  // The counterpart of melee_action, which refuses a target in a vehicle; the two do not apply to
  // the same target at once.
  if (!info_of(n) || !t || !rides(t)) return -1;
  const weapon_info* w = held_info(n);
  // With empty hands the attack is picked for a carried melee weapon. A firearm is not considered,
  // unlike in melee_action.
  if (!w) {
    const inventory_entry* e = human_inventory_find_melee(n);
    const weapon* inv = e ? weapon_from_object(object_from_handle(e->held)) : nullptr;
    w = inv ? inv->winfo : nullptr;
  }
  const human_melee_combat_move_data* attack = choose_attack(n, w, t);
  if (!attack) return -1;
  step_store_attack(step, attack);
  return COST_VEHICLE;
}

void melee_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) { adopt_attack(n, step); }

int melee_vehicle_action::enter(npc* n, const ai_action*) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  object* v = t ? object_from_handle(t->vehicle_handle) : nullptr;
  if (!v) return AI_STATUS_FAILED;
  const vector3 direction = flat_direction(n->position, v->position);
  vector3 velocity{};
  vehicle_get_chassis_velocity_by_handle(v->handle, &velocity);
  // Lunges when the vehicle pulls away at more than 1 m/s along the line from the NPC. Driving
  // straight off at 3 m/s gives 3 and a lunge; coming towards him gives -3 and a standing strike.
  // The velocity starts at zero, so without a reading he stands.
  lunge_or_stand(n, vector3_dot(velocity, direction) > VEHICLE_DRIVES_AWAY, direction);
  rearm_alert(n);
  return start_strike(n, t);
}

int melee_vehicle_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = combat_target(n);
  // A target who has got out counts as lost here: the blow is played to its end and then the step
  // fails.
  const bool mounted = t && rides(t);
  if (mounted && n->action_sub_state > 0 && ai_confront_state_of(n).step_counter > 0)
    if (object* v = object_from_handle(t->vehicle_handle)) n->move_direction = flat_direction(n->position, v->position);
  return strike_update(n, mounted, false);
}

// ---- path to melee vehicle ----

int path_to_melee_vehicle_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  rearm_alert(n);
  human* t = combat_target(n);
  object* v = t ? object_from_handle(t->vehicle_handle) : nullptr;
  if (!v) return AI_STATUS_FAILED;
  // Reach is measured to the vehicle and not to the rider, and before the retry timer is looked
  // at, so a vehicle that comes within reach ends the step even during a wait.
  if (ai_target_in_melee_reach(n, v, ai_current_melee_attack(n))) return AI_STATUS_DONE;
  npc_ai_info* info = n->ai_info;
  if (timestamp_valid(info->move_retry_timer) && !timestamp_elapsed(info->move_retry_timer)) return AI_STATUS_RUNNING;
  const int status = ai_move_result_to_status(ai_move_to(info, v->position, GAIT_RUN, 0, 2, nullptr));
  if (status == AI_STATUS_FAILED) {
    ai_planner_suspend_action(&info->planner, this, SUSPEND_MOVE_FAILED_MS);
    return AI_STATUS_FAILED;
  }
  // Arrived, but the attack does not reach the vehicle: the action is suspended for 10 s so that
  // the planner does not pick the same walk again at once.
  if (status == AI_STATUS_DONE && !ai_target_in_melee_reach(n, v, ai_current_melee_attack(n))) {
    ai_stop_moving(info);
    ai_planner_suspend_action(&info->planner, this, SUSPEND_OUT_OF_REACH_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- circle vehicle target = dead target ----

circle_vehicle_target_dead_rule::circle_vehicle_target_dead_rule()
    : ai_production_rule("circle vehicle = dead target", civilian_row_state("circle_vehicle_target_dead_rule", false),
                         civilian_row_state("circle_vehicle_target_dead_rule", true)) {}

// For a grenade carrier of this team with a melee weapon in hand, circling a target in a vehicle
// counts as having dealt with it. These match the conditions under which
// circle_melee_target_action accepts such a target; if they drift apart, the rule can ask for a
// circling step that is refused.
int circle_vehicle_target_dead_rule::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || n->team != TEAM_VURUREDO_ID || held_ammo(n) != AMMO_MELEE_TYPE || !carries_grenade(n)) return -1;
  human* t = human_get_target(n);
  return t && rides(t) ? COST_DEAD_TARGET : -1;
}
