/*
 * Offers the planner ways to win back a target that dropped out of sight: walk to where it is
 * believed to be, stand by an ally, watch from cover, or guard from a raised post. All of them
 * work from the believed-location entry in the NPC's awareness and refuse or fail without it. A
 * choice made while planning travels in the step context, is stored on the NPC when the plan is
 * adopted, and is read back by enter and update. The moving and cover actions share the planner's
 * one step timer, so each must set or clear it on a fresh entry. A first-contact entry for the
 * target is what counts as having found it again.
 */
#include "ai/combat/lost_target_actions.h"

#include <cmath>

#include "ai/combat/cover_calls.h"
#include "ai/combat/cover_choice.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/matrix.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// These gaits are compared with and written to action_sub_state, so a value of GAIT_STILL there is
// how the actions tell that the NPC has stopped.
constexpr int GAIT_STILL = 0;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int ACTION_STATE_COVER = 12;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
// Squared: a route already ending within 0.5 m of the wanted point is kept instead of being
// requested again.
constexpr float PATH_NEAR_SQUARED = 0.25f;
constexpr float PATH_NEAR_HEIGHT = 1.0f;
constexpr float ARRIVED_SQUARED = 1.0f;
constexpr float AIM_RAISE = 1.33f;

// Folds no NPC, no target and a dead target into one null, so a caller needs a single test before
// it refuses or fails.
human* living_target(const npc* n) {
  human* t = n ? human_get_target(n) : nullptr;
  return t && !t->is_dead() ? t : nullptr;
}

void alert_refresh(npc* n) { human_refresh_alert_timer(n, 0, true); }

// Height is ignored. The length is written even on failure, but the direction is left untouched
// when one point is straight above the other, so callers must check the result before using it.
bool horizontal_unit(const vector3& from, const vector3& to, vector3* out, float* length = nullptr) {
  const vector3 d{to.x - from.x, 0.0f, to.z - from.z};
  const float l = vector3_length(d);
  if (length) *length = l;
  if (l <= 0.0f) return false;
  *out = d * (1.0f / l);
  return true;
}

bool rides_flyer(const human* t) {
  object* vehicle = object_from_handle(t->vehicle_handle);
  return vehicle && ai_vehicle_is_flyer(vehicle);
}

// The believed location lies outside the leash of the NPC's squad (only an NPC whose squad is
// bound to an object has one).
bool outside_squad_leash(const npc_ai_info* ai, const vector3& point) {
  return ai_get_squad_target_object(ai) && ai_position_clear_of_squad_target(ai, point, 0.0f);
}

// The first entry wait of a step: unset on a fresh entry.
void fresh_step(npc* n, const ai_action* self, const ai_action* previous) {
  if (previous != self) n->ai_info->planner.step_timer = timestamp{};
}

// Where a human stands in the navigation graph: on a foot cell, else at its nearest navpoint; false
// for neither.
bool nav_location(const human* h, nav_cell** cell, navpoint** point) {
  *cell = nullptr;
  *point = nullptr;
  vector3 inside;
  *cell = nav_find_nearest_cell(h->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, &inside);
  // Only one of the two outputs is ever set: finding a cell leaves the navpoint null. Callers use
  // that to tell which graph the human stands on.
  if (*cell) return true;
  float d2 = 0.0f;
  *point = navpoint_find_nearest(h->position, &d2);
  return *point != nullptr;
}

// A null on either side counts as different networks, so failed navpoint lookups can be passed in
// directly.
bool same_network(const navpoint* a, const navpoint* b) { return a && b && a->network_id == b->network_id; }

// The point behind the ally placed where the NPC can walk to it; false when neither the mesh nor
// the navpoint graph takes it.
bool place_near_ally(const human* ally, const vector3& candidate, vector3* out) {
  nav_cell* cell = nullptr;
  navpoint* ally_point = nullptr;
  if (!nav_location(ally, &cell, &ally_point)) return false;
  if (cell) {
    // The ally's cell is the starting hint for the search. If the candidate itself is not on the
    // foot mesh, the nearest border point is taken instead.
    if (nav_find_cell_from_hint(candidate, out, cell, NAV_MESH_FOOT, nullptr, false, false, NAV_AVOID_BLOCKED))
      return true;
    nav_cell* border_cell = nullptr;
    return nav_find_nearest_border_point(candidate, NAV_MESH_FOOT, out, &border_cell);
  }
  float d2 = 0.0f;
  navpoint* nearest = navpoint_find_nearest(candidate, &d2);
  // The navpoint found for the candidate must be linked to the ally's network; otherwise the NPC
  // could be sent to a spot near the ally in space but not connected to it.
  if (!nearest || !same_network(nearest, ally_point) || d2 > 1.0f) return false;
  vector3 toward;
  float length = 0.0f;
  *out = nearest->position;
  // Moves from the navpoint toward the candidate but never past its outer radius: with a radius of
  // 0.5 and a candidate 0.8 away, the result lies 0.5 from the navpoint. A candidate straight
  // above or below leaves the navpoint's own position.
  if (horizontal_unit(nearest->position, candidate, &toward, &length))
    *out = *out + toward * std::min(length, nearest->outer_radius);
  return true;
}

// The aim point at a target out of sight: its believed location raised to the chest.
bool aim_point(npc* n, const human* target, vector3* out) {
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e) return false;
  *out = e->position + vector3{0.0f, AIM_RAISE, 0.0f};
  return true;
}

bool holds_off_hand_item(const npc* n) { return (n->human_flags[0] & HUMAN_F0_RIOT_SHIELD) != 0; }

// The NPC's current cover node fully shields it from the point and is not a low node.
cover_node* shielding_node(npc* n, const vector3& point) {
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  if (!node || (node->state_flags & COVER_NODE_LOW)) return nullptr;
  return combat_cover_rate_against(node, n, point, true, true) == 2 ? node : nullptr;
}

}  // namespace

// Null arguments give null, so living_target's result can be passed in unchecked. A non-null
// result therefore also proves that the NPC, its ai_info and the target exist, which the plan_cost
// methods rely on.
ai_awareness_entry* lost_target_believed_entry(npc* n, const human* target) {
  if (!n || !n->ai_info || !target) return nullptr;
  return ai_awareness_find_entry(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION);
}

bool lost_target_perceived(npc* n, const human* target) {
  return n && n->ai_info && target &&
         ai_awareness_find_entry(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT) != nullptr;
}

// Drops both the believed location and the last contact. The actions here need the believed entry,
// so after this they refuse to be planned until a new one is recorded.
void lost_target_forget(npc* n, human* target) {
  if (!n || !n->ai_info || !target) return;
  ai_awareness* a = &n->ai_info->awareness;
  if (ai_awareness_entry* e = lost_target_believed_entry(n, target)) ai_awareness_remove_entry(a, e);
  ai_awareness_forget_object(a, target, AI_AW_LAST_CONTACT);
}

// Takes a squared distance, so the root is needed only in the band between the two limits. There a
// moving NPC keeps its gait, which stops it flickering between walk and run as the distance
// changes slightly.
int lost_target_gait(float d2, int current_gait) {
  if (d2 > BELIEVED_RUN_BEYOND * BELIEVED_RUN_BEYOND) return GAIT_RUN;
  if (d2 < BELIEVED_WALK_WITHIN * BELIEVED_WALK_WITHIN) return GAIT_WALK;
  if (current_gait != GAIT_STILL) return current_gait;
  // A standing NPC picks at random, weighted by distance: a quarter of the way from the walk limit
  // to the run limit gives p = 0.25, so it runs about one time in four.
  const float p = (std::sqrt(d2) - BELIEVED_WALK_WITHIN) / (BELIEVED_RUN_BEYOND - BELIEVED_WALK_WITHIN);
  return random_unit_float() > p ? GAIT_WALK : GAIT_RUN;
}

bool guard_node_covers_location(npc* n, const vector3& location, guard_node* node) {
  if (!n || !n->ai_info || !node || !guard_node_is_available(n->handle, node)) return false;
  if (node->position.y - location.y < GUARD_MIN_HEIGHT) return false;
  vector3 u;
  if (!horizontal_unit(node->position, location, &u)) return false;
  // The arc may be lopsided: the sign of the dot product with the right axis tells which side the
  // location is on and so which angle applies.
  const float half_arc = vector3_dot(node->orientation.right, u) >= 0.0f ? node->angle_right : node->angle_left;
  // Compares cosines instead of angles: a half arc of 60 degrees gives 0.5, and the location is
  // inside while the dot product is at least that.
  if (vector3_dot(node->orientation.forward, u) < std::cos(half_arc * DEGREES_TO_RADIANS)) return false;
  // The leash is tested at the node, where the NPC would stand, not at the location it would
  // watch.
  return !outside_squad_leash(n->ai_info, node->position);
}

// Adds reachability to the coverage test. With a null npc_navpoint no node suits.
bool guard_node_suits_location(npc* n, const vector3& location, guard_node* node, const navpoint* npc_navpoint) {
  if (!guard_node_covers_location(n, location, node)) return false;
  float d2 = 0.0f;
  return same_network(navpoint_find_nearest(node->position, &d2), npc_navpoint);
}

// ---- go to believed location ----

go_to_believed_location_action::go_to_believed_location_action()
    : ai_action("go to believed location",
                ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_ACQUIRED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Refuses a target riding a flyer, and a believed location outside the squad's leash, since this
// action walks all the way to that spot.
int go_to_believed_location_action::base_cost(npc* n, const ai_goal_context&) {
  human* target = living_target(n);
  if (!target || !n->ai_info || rides_flyer(target)) return -1;
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e || outside_squad_leash(n->ai_info, e->position)) return -1;
  return BELIEVED_LOCATION_COST;
}

// Accepts a dead target, as it only sets up the look and the timer; update uses living_target and
// fails the step then.
int go_to_believed_location_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  alert_refresh(n);
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_WATCH_TARGET,
                          AI_AIM_AUTOMATIC, -1);
  fresh_step(n, this, previous);
  return AI_STATUS_DONE;
}

int go_to_believed_location_action::update(npc* n) {
  human* target = living_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  // missing: the human's dodge hold-off time; the 3000 ms hold-off is not written.
  alert_refresh(n);
  // Tested before the believed entry, so making contact ends the step as done even if that entry
  // has gone.
  if (lost_target_perceived(n, target)) return AI_STATUS_DONE;
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e) return AI_STATUS_FAILED;
  const vector3 location = e->position;
  const float d2 = vector3_distance_squared(n->position, location);
  timestamp& wait = ai->planner.step_timer;
  if (d2 < ARRIVED_SQUARED) {
    // The wait is drawn again while the NPC still has a moving gait, so the time counts from when
    // it stands at the spot.
    if (n->action_sub_state != GAIT_STILL || !timestamp_valid(wait)) {
      ai_stop_moving(ai);
      timestamp_set_random(wait, LOST_TARGET_WAIT_MIN_MS, LOST_TARGET_WAIT_MAX_MS);
    }
    // Nobody was found here. Forgetting the target before failing keeps the planner from sending
    // the NPC straight back to the same place.
    if (ai_timer_elapsed(wait)) {
      lost_target_forget(n, target);
      return AI_STATUS_FAILED;
    }
    return AI_STATUS_RUNNING;
  }
  const int gait = lost_target_gait(d2, n->action_sub_state);
  // The current route already leads there, so only the gait is adjusted. Clearing the wait makes a
  // later arrival start a full new one.
  if (ai_move_destination_near(ai, location, PATH_NEAR_SQUARED, PATH_NEAR_HEIGHT)) {
    if (gait != n->action_sub_state) {
      n->action_sub_state = gait;
      n->desired_speed = -1.0f;
    }
    wait = timestamp{};
    return AI_STATUS_RUNNING;
  }
  // Done here means only that the move request was taken, not that the NPC has arrived; arrival is
  // judged by the distance test above, so the step goes on running.
  const int status = ai_move_result_to_status(ai_move_to_object(target, ai, gait, -1, 1, &location));
  if (status == AI_STATUS_FAILED) {
    // Suspending the action gives other plans a turn instead of repeating a move that has just
    // failed.
    ai_planner_suspend_action(&ai->planner, this, BELIEVED_MOVE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  if (status == AI_STATUS_DONE) wait = timestamp{};
  return AI_STATUS_RUNNING;
}

// ---- go to ally with line of sight ----

go_to_ally_with_los_action::go_to_ally_with_los_action()
    : ai_action("go to ally with LOS",
                ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_ACQUIRED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// The ally's handle stays in the step context while plans are compared; on_plan_adopted copies it
// to the NPC, where enter looks it up.
int go_to_ally_with_los_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                          const ai_plan_node*) {
  human* target = living_target(n);
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e || (e->flags & BELIEVED_LOCATION_NO_SEARCH)) return -1;
  npc* ally = lost_target_find_ally(n, target);
  if (!ally) return -1;
  step.objects[0] = ally->handle;
  return ALLY_WITH_LOS_COST;
}

void go_to_ally_with_los_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (n && n->ai_info && step.objects[0] != OBJECT_HANDLE_NONE) n->ai_info->behaviour.handle = step.objects[0];
}

// Works out the destination on every entry, since the ally may have moved, but clears the timer
// and sets the look only when coming from another action.
int go_to_ally_with_los_action::enter(npc* n, const ai_action* previous) {
  human* target = living_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  // The handle is resolved afresh because the ally may have gone since the plan was adopted; the
  // step then fails.
  npc* ally = npc_from_handle(ai->behaviour.handle);
  if (!e || (e->flags & BELIEVED_LOCATION_NO_SEARCH) || !ally) return AI_STATUS_FAILED;
  alert_refresh(n);
  if (previous != this) {
    ai->planner.step_timer = timestamp{};
    ai_awareness_set_target(&ai->awareness, e->handle, e->kind, AI_LOOK_FACT_AIMING, AI_AIM_AUTOMATIC, -1);
  }
  vector3& destination = ai->combat.action_position;
  if (ally->movement_state == ACTION_STATE_COVER) {
    // The ally in cover: beside its cover node, 1.5 m along the node's right axis on the side of
    // its pose (from the node's position, not the ally's, so the NPC never lands in the ally).
    object* node = human_get_cover_node(ally);
    const int pose = ally->ai_info ? ally->ai_info->goal_memory.cover_pose : -1;
    const vector3 base = node ? node->position : ally->position;
    const vector3 right = node ? node->orientation.right : ally->orientation.right;
    // Poses 0 and 2 go along the right axis and 1 and 3 against it: with right (1, 0, 0), pose 3
    // gives the base's x minus ALLY_BEHIND. This branch does not check the point against the
    // navigation graph.
    float side = 0.0f;
    if (pose == 0 || pose == 2) side = ALLY_BEHIND;
    if (pose == 1 || pose == 3) side = -ALLY_BEHIND;
    destination = base + right * side;
    return AI_STATUS_DONE;
  }
  vector3 u;
  // The unit vector points from the ally to the believed location, so subtracting it puts the NPC
  // on the far side of the ally. With the ally at x = 10 and the location at x = 20, the candidate
  // is at 10 - ALLY_BEHIND.
  if (!horizontal_unit(ally->position, e->position, &u) ||
      !place_near_ally(ally, ally->position - u * ALLY_BEHIND, &destination)) {
    ai_planner_suspend_action(&ai->planner, this, ALLY_PLACE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_DONE;
}

int go_to_ally_with_los_action::update(npc* n) {
  human* target = living_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  alert_refresh(n);
  if (!lost_target_believed_entry(n, target)) return AI_STATUS_FAILED;
  if (lost_target_perceived(n, target)) return AI_STATUS_DONE;
  const vector3 destination = ai->combat.action_position;
  timestamp& wait = ai->planner.step_timer;
  // Serves both standing at the destination and failing to move, on the same timer. The first call
  // starts the wait and later ones let it run out, which relies on an unset timer not reading as
  // elapsed.
  auto wait_or_forget = [&](int32_t min_ms, int32_t max_ms) {
    if (ai_timer_elapsed(wait)) {
      lost_target_forget(n, target);
      return AI_STATUS_FAILED;
    }
    if (!timestamp_valid(wait)) timestamp_set_random(wait, min_ms, max_ms);
    return AI_STATUS_RUNNING;
  };
  if (vector3_distance_squared(n->position, destination) < ALLY_ARRIVED_SQUARED)
    return wait_or_forget(LOST_TARGET_WAIT_MIN_MS, LOST_TARGET_WAIT_MAX_MS);
  // Being on the way clears the timer, so time spent on failed moves is not taken off the wait
  // after arrival.
  if (ai_move_destination_near(ai, destination, PATH_NEAR_SQUARED, PATH_NEAR_HEIGHT)) {
    wait = timestamp{};
    return AI_STATUS_RUNNING;
  }
  const int status = ai_move_result_to_status(ai_move_to(ai, destination, GAIT_RUN, -1, 1, nullptr));
  // Unlike the walk to the believed location, a failed move does not suspend the action: the move
  // is tried again on each update until the retry wait ends and the target is forgotten.
  if (status == AI_STATUS_FAILED) return wait_or_forget(ALLY_RETRY_MIN_MS, ALLY_RETRY_MAX_MS);
  if (status == AI_STATUS_DONE) wait = timestamp{};
  return AI_STATUS_RUNNING;
}

// ---- cover last location ----

cover_last_location_action::cover_last_location_action()
    : ai_action("cover last location",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_ACQUIRED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int cover_last_location_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                                          const ai_plan_node*) {
  // An NPC in a vehicle or with the riot shield flag set cannot use this action.
  if (!n || !n->ai_info || n->vehicle_handle != OBJECT_HANDLE_NONE || holds_off_hand_item(n)) return -1;
  human* target = living_target(n);
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  vector3 aim;
  if (!e || (e->flags & BELIEVED_LOCATION_NO_SEARCH) || !aim_point(n, target, &aim)) return -1;
  const vector3 location = e->position;
  // Cover the NPC already holds is preferred if it shields fully; only otherwise is a search made,
  // which leaves out the current node because it has just failed that test.
  cover_node* node = shielding_node(n, aim);
  if (!node) {
    // A flyer rules out only the search for new cover; an NPC already well shielded may still
    // watch from where it is.
    if (rides_flyer(target)) return -1;
    combat_cover_request request;
    request.threat = location + vector3{0.0f, LOST_TARGET_AIM_RAISE, 0.0f};
    request.desired_distance = ai_tweaks_get().ai_cover_dist_acquire_visual;
    request.exclude_current = true;
    node = combat_cover_search(n, request);
    if (!node) return -1;
    // Asked for only with a newly found node, so that the planner first fits in the steps that
    // bring the NPC into cover there.
    ai_world_state_set(needed, WS_STEPPED_OUT_OF_COVER);
    ai_world_state_set(needed, WS_IN_COVER);
    ai_world_state_set(needed, WS_AT_COVER);
  }
  // A node is of use only if it has both a pose toward the location and a step mode for that pose;
  // lacking either, it is rejected with its own reason and the action refused.
  const int pose = cover_pose_toward_point(location, node);
  if (pose < 0) {
    combat_cover_reject(node, COVER_REJECT_NO_POSE);
    return -1;
  }
  const int use = cover_step_mode_for(node, pose, location);
  if (use < 0) {
    combat_cover_reject(node, COVER_REJECT_NO_STEP_MODE);
    return -1;
  }
  step.objects[0] = node->handle;
  step.words[0] = pose;
  step.words[1] = use;
  return COVER_LAST_LOCATION_COST;
}

void cover_last_location_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  combat_cover_adopt(n, step.objects[0], step.words[0]);
}

int cover_last_location_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  alert_refresh(n);
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT_AIMING,
                          AI_AIM_AUTOMATIC, -1);
  // The wait starts on entry, as the NPC is already in place. Entering again from this same action
  // does not prolong it.
  if (previous != this)
    timestamp_set_random(n->ai_info->planner.step_timer, LOST_TARGET_WAIT_MIN_MS, LOST_TARGET_WAIT_MAX_MS);
  return AI_STATUS_DONE;
}

int cover_last_location_action::update(npc* n) {
  human* target = living_target(n);
  if (!target || !n->ai_info || !lost_target_believed_entry(n, target)) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  vector3 aim;
  // The cover is rated again on each update because the believed location can change; any rating
  // other than 2, full protection, ends the step.
  if (!node || !aim_point(n, target, &aim) || combat_cover_rate_against(node, n, aim, false, true) != 2)
    return AI_STATUS_FAILED;
  alert_refresh(n);
  // Asks for a new plan and keeps running, so the NPC stays in cover until the planner replaces
  // this step.
  if (lost_target_perceived(n, target)) {
    ai_planner_request_replan(&ai->planner);
    return AI_STATUS_RUNNING;
  }
  // The node was fetched before leaving cover, so it can still be named in the rejection. The
  // target is not forgotten here, so another node or action can still be planned against the same
  // location.
  if (ai_timer_elapsed(ai->planner.step_timer)) {
    human_leave_cover(n);
    combat_cover_reject(node, COVER_REJECT_WAIT_ENDED);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- guard last location ----

guard_last_location_action::guard_last_location_action()
    : ai_action("guard last location",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_GUARDING_LAST_LOCATION})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Prefers the node already claimed and otherwise searches the space between the location and the
// NPC. The target need not be alive here; a believed entry for it is enough.
int guard_last_location_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                                          const ai_plan_node*) {
  human* target = n ? human_get_target(n) : nullptr;
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e) return -1;
  const vector3 location = e->position;
  nav_cell* cell = nullptr;
  navpoint* own_point = nullptr;
  // An NPC on a foot cell gets no navpoint from nav_location and is refused, because the nodes are
  // matched by navpoint network.
  if (!nav_location(n, &cell, &own_point) || !own_point) return -1;
  guard_node* claimed = ai_current_guard_node(n->ai_info);
  guard_node* chosen = nullptr;
  if (claimed && guard_node_suits_location(n, location, claimed, own_point)) chosen = claimed;
  if (!chosen) {
    vector3 forward;
    float distance = 0.0f;
    // These limits guard only the search: the NPC must stand well above the location and at a
    // horizontal distance from GUARD_NEAR to GUARD_FAR. A claimed node that still suits skips
    // them.
    if (n->position.y - location.y < GUARD_MIN_HEIGHT || !horizontal_unit(n->position, location, &forward, &distance) ||
        distance < GUARD_NEAR || distance > GUARD_FAR)
      return -1;
    matrix33 frame;
    matrix33_from_direction(frame, forward);
    const vector3 centre{location.x, n->position.y, location.z};
    object_handle found[GUARD_NODES_COLLECTED];
    // The box reaches from the location back toward the character, above and below it.
    const vector3 box_max{GUARD_BOX_HALF_WIDTH, GUARD_BOX_ABOVE, 0.0f};
    // Forward in this frame runs from the NPC to the location, so negative depth leads back to the
    // NPC. At a distance of 12 the box spans -12 to 0, its middle lies 6 short of the location and
    // its half depth is 6.
    const vector3 box_min{-GUARD_BOX_HALF_WIDTH, -GUARD_BOX_BELOW, -distance};
    const vector3 middle = centre + vector3_rotated((box_min + box_max) * 0.5f, frame);
    const int count =
        guard_node_box_query(middle, frame, (box_max - box_min) * 0.5f, found, GUARD_NODES_COLLECTED, nullptr, nullptr);
    // Takes the first node that suits, in the order the query returns them, not the nearest. The
    // claimed node is skipped because it has already been turned down.
    for (int i = 0; i < count && !chosen; ++i) {
      guard_node* g = guard_node_from_handle(found[i]);
      if (g && g != claimed && guard_node_suits_location(n, location, g, own_point)) chosen = g;
    }
    if (!chosen) return -1;
  }
  step.objects[0] = chosen->handle;
  if (!ai_at_guard_post(n->ai_info)) ai_world_state_set(needed, WS_AT_GUARD_POST);
  return GUARD_LAST_LOCATION_COST;
}

void guard_last_location_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (guard_node* g = guard_node_from_handle(step.objects[0]); g && n && n->ai_info)
    ai_claim_guard_node(g, n->ai_info, AI_GUARD_FACING_KEEP);
}

int guard_last_location_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  guard_node* g = ai_current_guard_node(ai);
  // Claiming again on each entry and update doubles as a check that the node can still be held;
  // when the claim is refused, the step fails.
  if (!g || !ai_claim_guard_node(g, ai, AI_GUARD_FACING_KEEP)) return AI_STATUS_FAILED;
  human* target = human_get_target(n);
  if (lost_target_perceived(n, target)) return AI_STATUS_DONE;
  const ai_awareness_entry* e = lost_target_believed_entry(n, target);
  if (!e) return AI_STATUS_FAILED;
  const vector3 location = e->position;
  ai_awareness_set_target(&ai->awareness, e->handle, e->kind, AI_LOOK_WATCH_TARGET, AI_AIM_WEAPON, -1);
  // Halting and resetting the posture happen only on a fresh entry, while the facing below is
  // renewed each time because the believed location may have shifted.
  if (previous != this) {
    ai_stop_moving(ai);
    n->posture = 0;
  }
  alert_refresh(n);
  vector3 toward;
  if (horizontal_unit(n->position, location, &toward)) n->move_direction = toward;
  return AI_STATUS_DONE;
}

// There is no timer: the NPC keeps guarding until it perceives the target, loses the node or has
// no current awareness entry left.
int guard_last_location_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  guard_node* g = ai_current_guard_node(ai);
  if (!g || !ai_claim_guard_node(g, ai, AI_GUARD_FACING_KEEP)) return AI_STATUS_FAILED;
  if (lost_target_perceived(n, human_get_target(n))) return AI_STATUS_DONE;
  if (!ai_awareness_current_entry(&ai->awareness)) return AI_STATUS_FAILED;
  alert_refresh(n);
  return AI_STATUS_RUNNING;
}

// Links the guard action to the goal: that action yields only WS_GUARDING_LAST_LOCATION, and this
// rule lets the planner count it as WS_TARGET_ACQUIRED for an added fixed cost.
guard_last_location_rule::guard_last_location_rule()
    : ai_production_rule("guard last loc. rule", ai_world_state_of({WS_GUARDING_LAST_LOCATION}),
                         ai_world_state_of({WS_TARGET_ACQUIRED})) {}

int guard_last_location_rule::base_cost(npc*, const ai_goal_context&) { return GUARD_LAST_LOCATION_RULE_COST; }
