/*
 * Supplies the planner with actions for reaching a cover node, entering and leaving it, stepping
 * out and in, and attacking, reloading or dodging there. During planning plan_cost prices a step,
 * -1 refusing it, and some actions also pick a node that becomes the NPC's own only when the plan
 * is adopted. After that, enter sets up the pose or movement and update reports failed, running or
 * done. Steps hand results to one another through the AI record: the wanted cover pose, the step
 * mode and the action, settle and step-out timers. One object of each action serves every NPC, so
 * progress belongs in that record, not in members of the action.
 */
#include "ai/combat/cover_actions.h"

#include <cstring>
#include <optional>

#include "ai/ai_cover_partners.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_choice.h"
#include "ai/combat/cover_search.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/cover_node.h"

namespace {

// Range bands from 3 upwards count as too far to fire.
constexpr int ACTION_BEYOND_RANGE = 3;
// During a step out the alert may change only in this last stretch of the step.
constexpr int32_t ALERT_SWITCH_LEFT_MS = 200;
constexpr int STEP_BLEND_FRAMES = 3;  // 0.1 s at 30 frames a second
constexpr int TRANSITION_GROUP_A = 1002;
constexpr int TRANSITION_GROUP_B = 1003;
// These names stand for the same numbers that ALERT_TABLE writes out: "search" gives 7, and a goal
// without a row gives 5 when there is a threat.
constexpr int ALERT_SEARCH = 7;
constexpr int ALERT_FIGHT = 5;
constexpr int ALERT_COVERED_MOVE = 2;
constexpr int SPEED_WALK = 1;
constexpr int SPEED_RUN = 2;

npc_ai_info* ai_of(npc* n) { return n ? n->ai_info : nullptr; }
cover_node* node_of(npc* n) { return n ? cover_node_from_object(human_get_cover_node(n)) : nullptr; }

// Goals are recognised by the text of their display name, so changing that text also changes the
// alert, speed and hold time chosen here.
bool goal_named(const ai_goal* goal, const char* name) {
  return goal && goal->display_name && std::strcmp(goal->display_name, name) == 0;
}
const ai_goal* current_goal(const npc* n) { return n && n->ai_info ? n->ai_info->planner.current_goal : nullptr; }

human* focus_human(npc* n) {
  // Reads the AI record without a test, so the caller must have checked that the NPC has one.
  object* o = ai_awareness_current_target(&n->ai_info->awareness);
  human* h = o ? human_from_handle(o->handle) : nullptr;
  return h && !h->is_dead() ? h : nullptr;
}
// The awareness focus wins over the target handle. A dead human is refused from either source, so
// a non-null answer is a living one.
human* threat_of(npc* n) {
  if (human* h = focus_human(n)) return h;
  human* t = human_get_target(n);
  return t && !t->is_dead() ? t : nullptr;
}

void set_alert(npc* n, int value, int mode) { ai_set_look_state(&n->ai_info->awareness, value, mode, -1); }

// The awareness lets go of its focus while the human turns into cover.
void release_focus(npc* n) {
  // missing: the awareness's focus counter and focus state, apart from its look state; the look
  // target is cleared and the aim lowered.
  human_clear_look_target(n);
  ai_set_aim_mode(&n->ai_info->awareness, -1, AI_AIM_LOOK);
}

// The node is taken out of use: unset (for good) or blocked for `ms`, with its reason bits.
void node_out_of_use(cover_node* node, uint8_t reason, int32_t ms) {
  // Replaces the earlier reason instead of adding to it, and leaves the other state bits as they
  // were.
  node->state_flags = static_cast<uint8_t>((node->state_flags & ~COVER_NODE_REASON_MASK) | reason);
  if (ms < 0)
    node->available_from = timestamp{};
  else
    timestamp_set(node->available_from, ms);
}

// The pose against the threat for an NPC that has none yet: -1 leaves cover and disables the
// node. False when no pose can be had.
// A move under a partner's covering fire is a fighting move as well: it takes its pose as the
// plain fighting move does (refusing it would fail the move every frame while the pairing holds).
bool ensure_pose(npc* n, cover_node* node, human* threat, int alert) {
  // A reference into the goal memory, so the pose found here outlives the call: the transition
  // enters it and the stance switch compares against it.
  int32_t& pose = n->ai_info->goal_memory.cover_pose;
  if (pose >= 0) return true;
  if ((alert != ALERT_FIGHT && alert != ALERT_COVERED_MOVE) || !threat) return false;
  pose = cover_pose_toward_point(threat->position, node);
  if (pose >= 0) return true;
  // The NPC gives the node up before it is disabled, so it does not stay tied to a node that
  // offers no pose against this threat.
  human_leave_cover(n);
  node_out_of_use(node, COVER_REASON_NO_POSE, -1);
  return false;
}

void mark_settled(npc_ai_info* ai) {
  // An earlier settle time is kept, so repeated calls do not restart it. The step-out time is
  // cleared because the NPC now counts as being behind cover.
  if (!timestamp_valid(ai->cover_settle_time)) timestamp_set(ai->cover_settle_time, 0);
  ai->step_out_time = timestamp{};
}

void stop_transitions(npc* n) {
  if (anim_controller* c = human_anim_controller(n)) {
    // Both groups are stopped, as either may be playing; the three-frame blend avoids a visible
    // jump into the next pose.
    anim_stop_action(TRANSITION_GROUP_A, c, STEP_BLEND_FRAMES);
    anim_stop_action(TRANSITION_GROUP_B, c, STEP_BLEND_FRAMES);
  }
}

bool action_playing(npc* n, int tag) { return human_anim_action_running(n, tag); }

void lock_plan(npc* n) { ai_planner_set_lock(&n->ai_info->planner, true); }

bool has_firearm(npc* n) { return weapon_from_object(npc_get_firearm(n)) != nullptr; }

// Fires at the focus target from the record; out of ammunition asks for a new plan and goals.
int fight_from_record(npc* n, combat_target_info& info) {
  weapon* w = weapon_from_object(info.weapon);
  if (!w || !w->winfo) return AI_STATUS_FAILED;
  if (weapon_has_ammo(w)) {
    // Losing the focus is not a failure: the action keeps running and tries again on the next
    // update.
    if (!combat_target_info_update(&info, true)) return AI_STATUS_RUNNING;
    // A target out of range does fail the action, because standing at this node cannot bring it
    // closer.
    if (weapon_range_band(w, info.target_distance) >= ACTION_BEYOND_RANGE) return AI_STATUS_FAILED;
    combat_try_fire(info, false);
    return AI_STATUS_RUNNING;
  }
  // Asks only while the flag is clear, so a request already pending is not repeated on each
  // update.
  if (!(n->ai_info->planner.flags & AI_PLANNER_REPLAN)) ai_planner_request_replan(&n->ai_info->planner);
  return AI_STATUS_RUNNING;
}

// One reload step: 0 without a firearm (not "done": the caller would take a lost weapon for a
// full magazine), 1 when nothing is left to reload, else 2 while the weapon reloads.
int reload_step(npc* n) {
  weapon* w = weapon_from_object(npc_get_firearm(n));
  if (!w || !w->winfo) return AI_STATUS_FAILED;
  // Must precede the magazine test: the magazine is still short during a reload, and the code
  // below would start it over on each update.
  if (weapon_is_reloading(w)) return AI_STATUS_RUNNING;
  const int size = weapon_get_magazine_size(w);
  // With a size of 30, 12 rounds loaded and 60 in reserve the reload starts; with 30 loaded, or
  // nothing in reserve, there is nothing to do. A size of zero or less also ends here.
  if (size <= 0 || w->magazine_rounds >= size || w->reserve_rounds <= 0) return AI_STATUS_DONE;
  // missing: the cover reload through the firing core's combat_start_reload (with its reload
  // animation); the weapon's own reload starts over a second.
  weapon_begin_reload(w, 1000);
  return AI_STATUS_RUNNING;
}

void clear_reload_timer(npc* n) {
  // Goes through npc_get_firearm like reload_step, so the timer cleared belongs to the weapon that
  // will be reloaded.
  if (weapon* w = weapon_from_object(npc_get_firearm(n))) w->reload_timer = timestamp{};
}

const ai_world_state& bits(std::initializer_list<int> list) {
  // One buffer per thread: the reference holds only until the next call, so two results used in
  // one expression would both show the later list.
  static thread_local ai_world_state s;
  s = ai_world_state_of(list);
  return s;
}

human* goal_threat(const ai_goal_context& goal) {
  return goal.target ? human_from_handle(goal.target->handle) : nullptr;
}

// An NPC giving covering fire should stay where it is, so the planners of moves and dodges refuse
// on this.
bool covering_someone(npc* n) { return ai_active_npc_from_entry(n->ai_info->covered_npc) != nullptr; }

// ---- the actions ----

class go_to_cover_action : public ai_action {
 public:
  // Moves the NPC to a node it already holds. It does not choose one, so a later step of the plan,
  // or an earlier decision, must have supplied it.
  go_to_cover_action()
      : ai_action("go to cover",
                  ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE,
                                     WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                  ai_world_state_of({WS_AT_COVER})) {
    flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
  }
  int plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override {
    // This action only brings the NPC to the node; being in cover is the effect of the transition
    // action, so a plan that needs it here is refused.
    if (!ai_of(n) || n->team == TEAM_VURUREDO || ai_world_state_has(needed, WS_IN_COVER)) return -1;
    if (goal.goal && (ai_world_state_has(goal.goal->desired, WS_DEFENSIVE_COMBAT_DONE) ||
                      ai_world_state_has(goal.goal->desired, WS_COMBAT_SUPPORTED)))
      return -1;
    // A later step that has to be out of cover would undo the move, so the combination is refused.
    if (ai_plan_requires_any(bits({WS_OUT_OF_COVER}), node)) return -1;
    // When a later step loads the weapon, an empty weapon must not forbid the walk to the place
    // where it is reloaded, so the requirement is dropped.
    if (ai_plan_produces_any(bits({WS_WEAPON_LOADED}), node)) ai_world_state_clear_bit(needed, WS_WEAPON_EFFECTIVE);
    if (covering_someone(n)) return -1;
    return COVER_GO_COST;
  }
  int enter(npc* n, const ai_action* previous) override {
    cover_node* node = node_of(n);
    if (!ai_of(n) || !node) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    human* threat = threat_of(n);
    int alert = cover_alert_for_goal(n, threat != nullptr, false);
    int mode = AI_AIM_WEAPON;
    bool requested = false;
    // Skipped when the action follows itself, so the partner is not asked again and the move flag
    // keeps its value.
    if (previous != this) {
      ai->cover.move_flag = false;
      // With the defensive attack in the plan the NPC moves at the fighting alert with automatic
      // aim and asks nobody for covering fire.
      if (ai_plan_contains_action(&ai->planner, defensive_attack())) {
        alert = ALERT_FIGHT;
        mode = AI_AIM_AUTOMATIC;
      } else if (alert == ALERT_FIGHT && !ai_covered_by(ai) && covering_fire_wanted(threat, n, node)) {
        npc* partner = combat_find_nearest_npc(n);
        // The covered alert applies only once the partner accepts; otherwise the NPC goes on with
        // the fighting alert.
        if (partner && ai_cover_partner_request(ai, partner->ai_info)) {
          ai_say(n, "com_req_cover_fire");
          // missing: the wait for the request's line to end; the partner answers at once.
          ai_say(partner, "com_req_cover_fire_res_pos");
          // Tells update to keep renewing the pairing during the move.
          ai->cover.move_flag = true;
          alert = ALERT_COVERED_MOVE;
          requested = true;
        }
      }
    }
    if (requested)
      human_refresh_alert_timer(n, 0, false);
    else
      human_refresh_alert_timer(n, 0, true);
    set_alert(n, alert, mode);
    if (alert == ALERT_SEARCH) human_set_crouch_request(n, false);
    // A failure here may already have given up and disabled the node, so node must not be used
    // afterwards.
    if (!ensure_pose(n, node, threat, alert)) return AI_STATUS_FAILED;
    mark_settled(ai);
    // Done refers to the preparation only; the movement itself is driven by update.
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!ai_of(n)) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    combat_target_info info;
    combat_target_info_init(n, &info);
    if (!combat_target_info_update_cover(&info)) return AI_STATUS_FAILED;
    cover_node* node = node_of(n);
    if (ai->cover.move_flag) {
      // Repeats the request on each update so the pairing lasts as long as the move. Once nobody
      // covers this NPC, nothing is renewed.
      if (npc* partner = ai_covered_by(ai)) ai_cover_partner_request(ai, partner->ai_info);
    }
    // Pushed forward on each update, so the hold cannot run out during the move. The "advance"
    // goal is left out and keeps whatever hold it has.
    if (!goal_named(current_goal(n), "advance")) timestamp_set(ai->combat.move_hold_time, COVER_MOVE_HOLD_MS);
    const bool has_target = combat_target_info_update(&info, true);
    const int alert = cover_alert_for_goal(n, has_target, false);
    // Shots on the move need alert 5. Under "advance" the table gives 2, so the NPC only keeps its
    // alert up; a goal without a row gives 5 as soon as there is a focus target.
    if (alert == ALERT_FIGHT) {
      fight_on_the_move(n, info);
    } else {
      human_refresh_alert_timer(n, 0, true);
    }
    // Arrival is tested before a move is requested, so an NPC already at the node finishes without
    // starting to walk.
    if (cover_node_reached(node, n)) return AI_STATUS_DONE;
    const int speed = goal_named(current_goal(n), "search") ? SPEED_WALK : SPEED_RUN;
    const int moving = cover_move_to_node(n, node, speed);
    // Even a finished move reports running: only cover_node_reached, on a following update,
    // decides that the NPC has arrived.
    if (moving != AI_STATUS_FAILED) return AI_STATUS_RUNNING;
    human_leave_cover(n);
    // Blocks the node only if that extends its present block. With less than COVER_UNREACHABLE_MS
    // left it is set anew, a longer block stays, and an unset time is left alone so a node
    // disabled for good does not come back.
    if (timestamp_valid(node->available_from) &&
        (timestamp_elapsed(node->available_from) || timestamp_time_left(node->available_from) < COVER_UNREACHABLE_MS))
      node_out_of_use(node, COVER_REASON_UNREACHABLE, COVER_UNREACHABLE_MS);
    return AI_STATUS_FAILED;
  }
  int exit(npc* n, const ai_action* next) override {
    // The partner is set free only when another action follows; if this one is entered again the
    // pairing carries over.
    if (next != this && ai_of(n)) ai_cover_partner_release(n->ai_info);
    return AI_STATUS_DONE;
  }

 private:
  // Index 6 is the defensive attack in cover_action_make. Comparing by address works because each
  // action exists as one object.
  static const ai_action* defensive_attack() { return cover_action_make(6); }
  static void fight_on_the_move(npc* n, combat_target_info& info) {
    weapon* w = weapon_from_object(info.weapon);
    // A clip of one round lets a bullet weapon with an empty magazine keep firing, since this
    // action has no reload step of its own.
    if (w && w->winfo && w->winfo->ammo_type == AMMO_BULLET && w->magazine_rounds <= 0 && w->reserve_rounds > 0)
      weapon_set_clip_ammo(w, 1);
    if (w && weapon_has_ammo(w)) {
      // Fires only when the record's target is still the awareness focus. Unlike in
      // fight_from_record, being out of range just withholds the shot, as the NPC is still on its
      // way.
      if (info.target && ai_awareness_current_target(&n->ai_info->awareness) == info.target) {
        human_refresh_alert_timer(n, 0, true);
        if (weapon_range_band(w, info.target_distance) < ACTION_BEYOND_RANGE) combat_try_fire(info, false);
      }
      return;
    }
    // Reached without ammunition: the NPC keeps low and watches the target instead of firing.
    human_set_crouch_request(n, true);
    human_refresh_alert_timer(n, 0, false);
    if (info.target) ai_look_at_object(&n->ai_info->awareness, info.target, false, 0.0f, false);
  }
};

// Gives up the node and, when the NPC was in a pose at a node without the standing fire flag, also
// walks it clear of the obstacle before the plan goes on.
class leave_cover_action : public ai_action {
 public:
  leave_cover_action() : ai_action("leave cover", ai_world_state{}, ai_world_state_of({WS_OUT_OF_COVER})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int base_cost(npc*, const ai_goal_context&) override { return COVER_GO_COST; }
  int enter(npc* n, const ai_action* previous) override {
    if (!ai_of(n)) return AI_STATUS_FAILED;
    // Entering again must not give up the node a second time or restart the walk.
    if (previous == this) return AI_STATUS_DONE;
    cover_node* node = node_of(n);
    const bool walk = human_in_cover_state(n) && node && !(node->firing_flags & COVER_FIRE_STANDING);
    // The pose and the node are read before human_leave_cover, which ends the state they are taken
    // from.
    const int pose = walk ? human_cover_pose_from_state(n) : -1;
    human_leave_cover(n);
    n->ai_info->cover.move_flag = false;
    if (n->ai_info->planner.plan) lock_plan(n);
    if (pose < 0 || !node) return AI_STATUS_DONE;
    vector3 off;
    if (!cover_leave_point(node, pose, &off)) return AI_STATUS_DONE;
    if (ai_move_by_path(n->ai_info, off, nullptr, SPEED_WALK, -1) == AI_MOVE_IN_PLACE)
      n->ai_info->cover.move_flag = n->move_mode == HUMAN_MODE_PATH;
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    return ai_of(n) && n->ai_info->cover.move_flag && n->move_mode == HUMAN_MODE_PATH ? AI_STATUS_RUNNING
                                                                                      : AI_STATUS_DONE;
  }
};

// Puts an NPC that has reached its node into the cover pose, with an entry animation if there is
// one, and leaves it behind cover.
class transition_to_cover_action : public ai_action {
 public:
  transition_to_cover_action()
      : ai_action("transition to cover",
                  ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_AT_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                     WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                  ai_world_state_of({WS_IN_COVER, WS_BEHIND_COVER})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int plan_cost(ai_step_context&, ai_world_state& needed, npc*, const ai_goal_context&, const ai_plan_node*) override {
    // The action ends behind cover, so a plan that needs the NPC stepped out at this point must
    // use the step-out action instead.
    return ai_world_state_has(needed, WS_STEPPED_OUT_OF_COVER) ? -1 : COVER_TRANSITION_COST;
  }
  int enter(npc* n, const ai_action*) override {
    cover_node* node = node_of(n);
    if (!ai_of(n) || !node) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    if (human_in_cover_state(n)) {
      // Already in cover, so there is nothing to time; update then waits only for an entry
      // animation that may still be playing.
      ai->combat.action_time = timestamp{};
      return AI_STATUS_DONE;
    }
    // The blend below moves the body onto the node, so starting from farther away would drag it
    // across the ground.
    if (!cover_node_reached(node, n)) return AI_STATUS_FAILED;
    ai_stop_moving(ai);
    release_focus(n);
    human_refresh_alert_timer(n, 0, true);
    human* threat = threat_of(n);
    if (!ensure_pose(n, node, threat, cover_alert_for_goal(n, threat != nullptr, false))) return AI_STATUS_FAILED;
    // Read after ensure_pose, which may have just filled it in.
    const int pose = ai->goal_memory.cover_pose;
    human_cover_enter_pose(pose, n);
    if (anim_controller* c = human_anim_controller(n)) {
      const int id = human_cover_transition_action(node, n, pose);
      // A negative id means no animation fits; the blend below still brings the NPC into place.
      if (id >= 0) anim_play_action(c, id, COVER_ENTRY_TAG, COVER_ENTRY_FLAGS, 1.0f, 1.0f);
      matrix33 facing = node->orientation;
      // Reversing forward and right together is a half turn about the up axis: forward (0,0,1) and
      // right (1,0,0) become (0,0,-1) and (-1,0,0). The NPC ends with its back to the side the
      // node faces.
      facing.forward = node->orientation.forward * -1.0f;
      facing.right = node->orientation.right * -1.0f;
      human_anim_blend_to(n, node->position, facing, 0.2f);
    }
    // An unset timer makes update follow the entry animation instead of a fixed duration.
    ai->combat.action_time = timestamp{};
    n->move_direction = node->orientation.forward * -1.0f;
    lock_plan(n);
    mark_settled(ai);
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!node_of(n)) return AI_STATUS_FAILED;
    human_refresh_alert_timer(n, 0, true);
    // A valid timer decides alone; the animation is asked only when none is set.
    const timestamp& t = n->ai_info->combat.action_time;
    if (timestamp_valid(t)) return timestamp_elapsed(t) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
    return action_playing(n, COVER_ENTRY_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
  }
};

// Brings the NPC out of its hiding pose so that it can fire, choosing the kind of step from where
// the threat stands.
class cover_step_out_action : public ai_action {
 public:
  cover_step_out_action()
      : ai_action("cover step out", ai_world_state_of({WS_IN_COVER}), ai_world_state_of({WS_STEPPED_OUT_OF_COVER})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int base_cost(npc*, const ai_goal_context&) override { return COVER_STEP_COST; }
  int enter(npc* n, const ai_action*) override {
    if (!ai_of(n)) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    // Only the awareness focus counts here, not the target handle, because the step is made
    // towards something the NPC is attending to.
    human* threat = focus_human(n);
    // MINIMAL: the activities subsystem: the raids; no NPC defends in one, so a missing threat
    // fails.
    cover_node* node = node_of(n);
    if (!threat || !node) return AI_STATUS_FAILED;
    if (ai->planner.plan) lock_plan(n);
    if (human_cover_step_mode(n) >= 0) {
      // Already stepped out: with the timer unset, update marks the step as finished on its first
      // call.
      ai->combat.action_time = timestamp{};
      return AI_STATUS_DONE;
    }
    const int pose = human_get_cover_pose(n);
    // A step mode that is already set is kept; only a negative one is worked out from the pose and
    // the threat.
    if (ai->cover.step_mode < 0) ai->cover.step_mode = cover_step_mode_for(node, pose, threat->position);
    if (ai->cover.step_mode < 0) {
      human_leave_cover(n);
      // No step from this node reaches the threat, so the node is disabled to keep the next plan
      // from ending here again.
      node_out_of_use(node, COVER_REASON_NO_STEP, -1);
      return AI_STATUS_FAILED;
    }
    ai_stop_moving(ai);
    // An entry animation still playing would fight with the step, so it is blended out first.
    stop_transitions(n);
    human_refresh_alert_timer(n, 0, true);
    n->move_direction = cover_step_direction(node, pose, ai->cover.step_mode);
    human_cover_step_out(pose, n, ai->cover.step_mode == 1);
    timestamp_set(ai->combat.action_time, COVER_STEP_MS);
    ai_set_aim_mode(&ai->awareness, -1, AI_AIM_WEAPON);
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!node_of(n)) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    human_refresh_alert_timer(n, 0, true);
    const int alert = cover_alert_for_goal(n, focus_human(n) != nullptr, true);
    const timestamp& t = ai->combat.action_time;
    // The new alert waits until the step is nearly over, so the posture does not change halfway.
    // With 150 ms left under "advance", a look state of 2 becomes 5; with 250 ms left it stays.
    if (alert != ai->awareness.look.look_state && timestamp_valid(t) && timestamp_time_left(t) < ALERT_SWITCH_LEFT_MS)
      set_alert(n, alert, AI_AIM_WEAPON);
    if (timestamp_valid(t) && !timestamp_elapsed(t)) return AI_STATUS_RUNNING;
    // Records the moment the NPC stands outside; stepping in or settling at a node unsets it
    // again.
    timestamp_set(ai->step_out_time, 0);
    return AI_STATUS_DONE;
  }
};

// Returns a stepped-out NPC to the hiding pose on the same node, reversing what the step out
// recorded.
class cover_step_in_action : public ai_action {
 public:
  cover_step_in_action()
      : ai_action("cover step in", ai_world_state_of({WS_IN_COVER}), ai_world_state_of({WS_BEHIND_COVER})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int base_cost(npc*, const ai_goal_context&) override { return COVER_STEP_COST; }
  int enter(npc* n, const ai_action*) override {
    cover_node* node = node_of(n);
    if (!ai_of(n) || !node || !human_in_cover_state(n)) return AI_STATUS_FAILED;
    npc_ai_info* ai = n->ai_info;
    lock_plan(n);
    // These two kinds are the plain hiding poses, so there is no step to make and the unset timer
    // lets update finish at once.
    if (n->move_kind == HUMAN_COVER_MOVE_RIGHT || n->move_kind == HUMAN_COVER_MOVE_LEFT) {
      ai->combat.action_time = timestamp{};
      return AI_STATUS_DONE;
    }
    const int pose = human_get_cover_pose(n);
    ai_stop_moving(ai);
    stop_transitions(n);
    release_focus(n);
    human_refresh_alert_timer(n, 0, true);
    // Poses from 2 upwards are crouched, so the crouch is requested before the pose is entered. A
    // pose of -1 skips both lines.
    if (pose >= 2) human_set_crouch_request(n, true);
    n->move_direction = node->orientation.forward * -1.0f;
    if (pose >= 0) human_cover_enter_pose(pose, n);
    timestamp_set(ai->combat.action_time, COVER_STEP_MS);
    // The settle time starts again and the step-out time is dropped, so the NPC counts as behind
    // cover from here on.
    timestamp_set(ai->cover_settle_time, 0);
    ai->step_out_time = timestamp{};
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!node_of(n)) return AI_STATUS_FAILED;
    human_refresh_alert_timer(n, 0, true);
    return ai_timer_running(n->ai_info->combat.action_time) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
  }
};

// Changes from one hiding pose to another at the same node, for instance after the threat has
// moved to its other side.
class cover_switch_stance_action : public ai_action {
 public:
  cover_switch_stance_action()
      : ai_action("cover switch stance", ai_world_state_of({WS_BEHIND_COVER}),
                  ai_world_state_of({WS_COVER_STANCE_ADJUSTED})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int base_cost(npc*, const ai_goal_context&) override { return COVER_STEP_COST; }
  int enter(npc* n, const ai_action*) override {
    cover_node* node = node_of(n);
    if (!ai_of(n) || !node) return AI_STATUS_FAILED;
    lock_plan(n);
    const int now = human_get_cover_pose(n);
    // The wanted pose comes from the goal memory, so it must have been written there before this
    // action runs.
    const int wanted = n->ai_info->goal_memory.cover_pose;
    // Fails when either pose is unknown, when they are equal, or while the NPC is stepped out: now
    // 0 and wanted 2 goes ahead, now 2 and wanted 2 does not.
    if (now < 0 || wanted < 0 || wanted == now || human_cover_step_mode(n) != -1) return AI_STATUS_FAILED;
    ai_stop_moving(n->ai_info);
    release_focus(n);
    n->move_direction = node->orientation.forward * -1.0f;
    human_cover_enter_pose(wanted, n);
    human_refresh_alert_timer(n, 0, true);
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!human_get_target(n) || !node_of(n)) return AI_STATUS_FAILED;
    human_refresh_alert_timer(n, 0, true);
    // No timer is used here; the end of the tagged animation ends the action.
    return action_playing(n, COVER_SWITCH_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
  }
};

// The shared adoption of the actions that choose their node while planning.
class adopting_cover_action : public ai_action {
 public:
  using ai_action::ai_action;
  // Planning only notes the node in the step. Taking it here means that plans which are weighed
  // and dropped leave the NPC's present node alone.
  void on_plan_adopted(npc* n, const ai_step_context& step) override { cover_adopt_node(n, step); }
};

// Fires from a stepped-out position, and only as long as the node still suits the target's
// position.
class attack_cover_action : public adopting_cover_action {
 public:
  attack_cover_action()
      : adopting_cover_action("attack from cover",
                              ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STEPPED_OUT_OF_COVER,
                                                 WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}),
                              ai_world_state_of({WS_NO_ENEMY})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                const ai_plan_node* node) override {
    if (!ai_of(n) || cover_holds_riot_shield(n)) return -1;
    return cover_choose_for_plan(n, step, needed, node, bits({WS_STEPPED_OUT_OF_COVER}), false, nullptr)
               ? COVER_ATTACK_COST
               : -1;
  }
  int enter(npc* n, const ai_action* previous) override {
    human* target = ai_of(n) ? human_get_target(n) : nullptr;
    if (!target) return AI_STATUS_FAILED;
    // Both pop-up kinds, right and left, are recognised; firing over the top starts with the aim
    // lowered, the side steps with the weapon raised.
    const bool over = n->move_kind == HUMAN_COVER_MOVE_POP_UP || n->move_kind == HUMAN_COVER_MOVE_POP_UP + 1;
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, -1,
                            over ? AI_AIM_LOOK : AI_AIM_WEAPON, -1);
    // Reset only on a fresh start; clearing them on re-entry would break the rhythm between shots.
    if (previous != this) {
      n->ai_info->combat.refire_time = timestamp{};
      n->ai_info->combat.aim_hold_time = timestamp{};
    }
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    human* target = ai_of(n) ? human_get_target(n) : nullptr;
    cover_node* node = node_of(n);
    if (!target || !node) return AI_STATUS_FAILED;
    // Gives eye a usable value, 1.6 above the target's position, before the exact eye point is
    // asked for.
    vector3 eye = target->position + vector3{0.0f, 1.6f, 0.0f};
    human_get_eye_point(target, &eye);
    // Any rating other than 2 ends the attack, so a target that moves round the obstacle leads to
    // a new choice of cover.
    if (cover_node_rate_against_threat(eye, node, n->handle, false) != 2) return AI_STATUS_FAILED;
    human_refresh_alert_timer(n, 0, true);
    combat_target_info info;
    combat_target_info_init(n, &info);
    return fight_from_record(n, info);
  }
};

// The looser attack: it needs the NPC only at the node, not stepped out, and does not rate the
// node against the target on each update.
class attack_defensive_cover_action : public adopting_cover_action {
 public:
  attack_defensive_cover_action()
      : adopting_cover_action("attack /w def. cover",
                              ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_AT_COVER}),
                              ai_world_state_of({WS_NO_ENEMY})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                const ai_plan_node*) override {
    return defensive_cover_plan(step, needed, n) ? COVER_DEFENSIVE_ATTACK_COST : -1;
  }
  int enter(npc* n, const ai_action* previous) override {
    human* target = ai_of(n) ? human_get_target(n) : nullptr;
    cover_node* node = node_of(n);
    if (!target || !node) return AI_STATUS_FAILED;
    // Automatic aim is used because no step fixes whether the weapon is up or down.
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, -1, AI_AIM_AUTOMATIC, -1);
    cover_settle_at_node(node, n, false);
    if (previous != this) {
      n->ai_info->combat.refire_time = timestamp{};
      n->ai_info->combat.aim_hold_time = timestamp{};
    }
    return AI_STATUS_DONE;
  }
  int update(npc* n) override {
    if (!ai_of(n) || !human_get_target(n) || !node_of(n)) return AI_STATUS_FAILED;
    human_refresh_alert_timer(n, 0, true);
    combat_target_info info;
    combat_target_info_init(n, &info);
    return fight_from_record(n, info);
  }
};

// Reloads behind cover, and may choose both the node and the pose to take there while the plan is
// still being built.
class reload_cover_action : public adopting_cover_action {
 public:
  reload_cover_action()
      : adopting_cover_action("reload in cover", ai_world_state_of({WS_FIREARM_DRAWN, WS_BEHIND_COVER}),
                              ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override {
    if (!ai_of(n) || cover_holds_riot_shield(n)) return -1;
    // Without a known enemy location there is nothing to take cover from.
    if (ai_awareness_count(&n->ai_info->awareness, AI_AW_ENEMY_LOCATION) == 0) return -1;
    // Looking for cover is costly, so another search in the same frame is refused.
    if (cover_search_done_this_frame(n) || goal_named(goal.goal, "search")) return -1;
    if (ai_plan_requires_any(bits({WS_OUT_OF_COVER}), node) || ai_world_state_has(needed, WS_OUT_OF_COVER)) return -1;
    if (!cover_choose_for_plan(n, step, needed, node, bits({WS_BEHIND_COVER}), true, goal_threat(goal))) return -1;
    // A pose noted by a later step, or one the NPC already holds, is kept; choosing another here
    // would contradict it.
    if (later_pose(node) || human_in_cover_state(n)) return COVER_RELOAD_COST;
    cover_node* chosen = cover_step_node(step);
    if (!chosen) return -1;
    human* target = human_get_target(n);
    // Without a target the pose is taken towards a point one unit in front of the node: a node at
    // (10,0,5) facing (0,0,1) uses (10,0,6).
    const vector3 toward = target ? target->position : chosen->position + chosen->orientation.forward;
    const int pose = cover_pose_toward_point(toward, chosen);
    if (pose < 0) return -1;
    cover_step_set_pose(step, pose);
    return COVER_RELOAD_COST;
  }
  void on_plan_adopted(npc* n, const ai_step_context& step) override {
    cover_adopt_node(n, step);
    // The pose reaches the goal memory only with an adopted plan; a negative one leaves the
    // remembered pose untouched.
    if (ai_of(n) && cover_step_pose(step) >= 0) n->ai_info->goal_memory.cover_pose = cover_step_pose(step);
  }
  int enter(npc* n, const ai_action* previous) override {
    if (!ai_of(n) || !has_firearm(n)) return AI_STATUS_FAILED;
    // Clearing the timer on re-entry would throw away a reload already under way.
    if (previous != this) {
      if (n->ai_info->planner.plan) lock_plan(n);
      clear_reload_timer(n);
    }
    return AI_STATUS_DONE;
  }
  int update(npc* n) override { return reload_step(n); }

 private:
  static bool later_pose(const ai_plan_node* node) {
    // Parents are the steps that come later in the plan, so this looks ahead; the walk stops at
    // the entry without an action.
    for (const ai_plan_node* p = node; p && p->action; p = p->parent)
      if (cover_step_pose(p->step) >= 0) return true;
    return false;
  }
};

// Reloads at the node without the hiding pose. Unlike the reload in cover it needs a target,
// because the NPC keeps facing the threat.
class reload_defensive_cover_action : public adopting_cover_action {
 public:
  reload_defensive_cover_action()
      : adopting_cover_action("reload /w def. cover", ai_world_state_of({WS_FIREARM_DRAWN, WS_AT_COVER}),
                              ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED})) {
    flags |= AI_ACTION_HAS_ENTER;
  }
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                const ai_plan_node*) override {
    return defensive_cover_plan(step, needed, n) ? COVER_DEFENSIVE_RELOAD_COST : -1;
  }
  int enter(npc* n, const ai_action* previous) override {
    human* target = ai_of(n) ? human_get_target(n) : nullptr;
    cover_node* node = node_of(n);
    if (!has_firearm(n) || !node || !target) return AI_STATUS_FAILED;
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, -1, AI_AIM_AUTOMATIC, -1);
    human_refresh_alert_timer(n, 0, true);
    cover_settle_at_node(node, n, true);
    if (previous != this) {
      if (n->ai_info->planner.plan) lock_plan(n);
      clear_reload_timer(n);
    }
    return AI_STATUS_DONE;
  }
  int update(npc* n) override { return reload_step(n); }
};

// Stays behind cover while danger passes. It has no end of its own: update answers running or
// failed, so it lasts until the node stops protecting or the plan changes.
class dodge_cover_action : public adopting_cover_action {
 public:
  dodge_cover_action()
      : adopting_cover_action("dodge cover", ai_world_state_of({WS_BEHIND_COVER}),
                              ai_world_state_of({WS_DODGED, WS_PROJECTILE_DODGED})) {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override {
    if (!ai_of(n) || cover_holds_riot_shield(n) || covering_someone(n)) return -1;
    return cover_choose_for_plan(n, step, needed, node, bits({WS_BEHIND_COVER}), true, goal_threat(goal))
               ? COVER_DODGE_COST
               : -1;
  }
  int update(npc* n) override {
    if (!ai_of(n)) return AI_STATUS_FAILED;
    // Keeps an alert alive but does not start one that has already run out.
    if (ai_timer_running(n->status.timers[HUMAN_STATUS_ALERT_TIMER])) human_refresh_alert_timer(n, 0, true);
    human* target = human_get_target(n);
    cover_node* node = node_of(n);
    if (!target || !node || !cover_node_available(node)) return AI_STATUS_FAILED;
    // The direction is taken from the node, not the NPC, because the arc being tested belongs to
    // the node.
    const vector3 toward = vector3_normalized_safe(target->position - node->position);
    return cover_node_in_defensive_arc(toward, node) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
  }
};

// Optional slots let each action be built on first request and destroyed on release while keeping
// a fixed address in between.
struct built_actions {
  std::optional<go_to_cover_action> go;
  std::optional<leave_cover_action> leave;
  std::optional<attack_cover_action> attack;
  std::optional<reload_cover_action> reload;
  std::optional<attack_defensive_cover_action> attack_defensive;
  std::optional<reload_defensive_cover_action> reload_defensive;
  std::optional<cover_step_in_action> step_in;
  std::optional<cover_step_out_action> step_out;
  std::optional<transition_to_cover_action> transition;
  std::optional<cover_switch_stance_action> switch_stance;
  std::optional<dodge_cover_action> dodge;
};

// Being local to the function, the storage is set up on first use and does not depend on the
// start-up order of other globals.
built_actions& built() {
  static built_actions b;
  return b;
}

template <typename T>
ai_action* construct(std::optional<T>& slot) {
  if (!slot) slot.emplace();
  return &*slot;
}

// The look state for a goal, by its display name: one value for going to cover, one for being
// stepped out.
struct alert_row {
  const char* goal;
  int go;
  int step_out;
};
const alert_row ALERT_TABLE[] = {
    {"search", 7, 7},
    {"acquire target", 9, 4},
    {"advance", 2, 5},
    {"defensive combat", 1, 4},
    {"combat support", 1, 4},
    {"flush out target", 1, 4},
    {"melee safe position", 2, 2},
};

}  // namespace

// The order has to match the indices in cover_action_make: entry 6 is the defensive attack in
// both.
const char* const COVER_ACTION_CLASS_NAMES[COVER_ACTION_CLASSES] = {
    "go_to_cover_action",
    "leave_cover_action",
    "attack_cover_action",
    "reload_cover_action",
    "cover_step_in_action",
    "cover_step_out_action",
    "attack_defensive_cover_action",
    "reload_defensive_cover_action",
    "transition_to_cover_action",
    "cover_switch_stance_action",
    "dodge_cover_action",
};

// Repeated calls with one index return the same object until a release; an index outside 0 to 10
// gives null.
ai_action* cover_action_make(int index) {
  built_actions& b = built();
  switch (index) {
    case 0: return construct(b.go);
    case 1: return construct(b.leave);
    case 2: return construct(b.attack);
    case 3: return construct(b.reload);
    case 4: return construct(b.step_in);
    case 5: return construct(b.step_out);
    case 6: return construct(b.attack_defensive);
    case 7: return construct(b.reload_defensive);
    case 8: return construct(b.transition);
    case 9: return construct(b.switch_stance);
    case 10: return construct(b.dodge);
    default: return nullptr;
  }
}

// Pointers handed out earlier are dead after this, so no plan may still hold one. A later
// cover_action_make builds new objects.
void cover_actions_release() {
  built_actions& b = built();
  b.go.reset();
  b.leave.reset();
  b.attack.reset();
  b.reload.reset();
  b.step_in.reset();
  b.step_out.reset();
  b.attack_defensive.reset();
  b.reload_defensive.reset();
  b.transition.reset();
  b.switch_stance.reset();
  b.dodge.reset();
}

void cover_adopt_node(npc* n, const ai_step_context& step) {
  cover_node* node = cover_step_node(step);
  // Keeping the same node changes nothing, so an NPC already in cover there is not pulled out of
  // its pose by a new plan.
  if (!n || !node || node_of(n) == node) return;
  // The old node is left before the new handle is written, so that leaving cannot act on the new
  // one.
  human_leave_cover(n);
  n->status.cover_node = node->handle;
  if (n->ai_info) n->ai_info->cover.node_time = timestamp{};
}

int cover_alert_for_goal(const npc* n, bool has_threat, bool step_out) {
  const ai_goal* goal = current_goal(n);
  // A listed goal decides alone, whatever has_threat says: "acquire target" gives 9 on the way and
  // 4 when stepped out.
  for (const alert_row& row : ALERT_TABLE)
    if (goal_named(goal, row.goal)) return step_out ? row.step_out : row.go;
  // Also reached when there is no NPC, AI record or goal; the result is then 5 with a threat and 1
  // without.
  return has_threat ? ALERT_FIGHT : 1;
}
