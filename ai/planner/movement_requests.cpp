/*
 * Turns an action's wish to move into state on the character's human, and answers with a result
 * code. Each request first rejects a missing human, one in a vehicle and one that is ragdolled or
 * reacting, then ends the current movement, sets the posture and starts the new one. Walks through
 * ai_move_to also pass a retry timer, a refusal test and a shared queue, so an action repeats the
 * request until the answer is no longer pending. Direct moves and explicit path moves skip those
 * three gates. Outside knowledge comes in through a hook table with neutral defaults.
 */
#include "ai/planner/movement_requests.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/ai_queue.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/records/npc_ai_record.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "weapons/weapon_sets.h"
#include "world/object.h"

namespace {

bool no_squad_guard(const npc_ai_info*) { return false; }
bool no_unsafe_building(const npc_ai_info*, vector3*, vector3*, bool*) { return false; }
bool not_restricted(const vector3&) { return false; }
void no_obstacle(object*) {}

constexpr ai_move_hooks DEFAULTS{.squad_guards_human = no_squad_guard,
                                 .unsafe_building = no_unsafe_building,
                                 .in_restricted_area = not_restricted,
                                 .obstacle_unregister = no_obstacle,
                                 .obstacle_register = no_obstacle};
ai_move_hooks g_hooks = DEFAULTS;

human* human_of(const npc_ai_info* info) { return info ? info->owner : nullptr; }

bool rides(const human* h) { return h->vehicle_handle != OBJECT_HANDLE_NONE; }

// Both pointers must be valid; the callers have already checked the human, which was reached
// through info.
bool busy(const npc_ai_info* info, const human* h) {
  return human_is_ragdolled(h) || (info->flags & AI_INFO_REACTION) != 0;
}

// A request for posture 2, or -1 while the human lies prone, becomes 1.
// A standing posture asked of a move also ends a crouch request: the request holds the base state
// the crouch chose, so a soldier who crouched to fire and is then sent off standing by path or in
// a direction would stand where he is (his base state never turns to a gait).
void set_posture(human* h, int posture) {
  if (posture == 2 || (posture == -1 && h->posture == 2)) posture = 1;
  if (posture == 0) human_set_crouch_request(h, false);
  if (posture != -1) h->posture = posture;
}

// Whether the point lies within `radius` of the box (its distance to the nearest point of it).
bool box_within(const vector3& lo, const vector3& hi, const vector3& p, float radius) {
  // Clamping gives the box's nearest point. With x from 0 to 10 and a point at x = 13, that is 10,
  // a distance of 3; a point inside the box has distance 0 and passes with any radius.
  const vector3 nearest{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
  return vector3_distance_squared(nearest, p) <= radius * radius;
}

}  // namespace

HOOK_TABLE_DEFINE(ai_move_hooks, g_hooks, DEFAULTS);

void ai_move_hooks_reset() { g_hooks = DEFAULTS; }
ai_move_hooks& ai_move_hooks_get() { return g_hooks; }

int ai_move_result_to_status(int code) {
  if (code == AI_MOVE_IN_PLACE) return 1;
  if (code == AI_MOVE_PENDING || code == AI_MOVE_BUSY) return 2;
  return 0;
}

bool ai_move_destination_near(const npc_ai_info* info, const vector3& point, float radius_squared, float height) {
  const human* h = human_of(info);
  // The path check is needed because move_target alone may be left over from a movement that has
  // ended.
  if (!h || h->move_mode != HUMAN_MODE_PATH || !human_has_path(h)) return false;
  const vector3& d = h->move_target;
  return vector3_distance_squared_xz(d, point) <= radius_squared && std::fabs(d.y - point.y) < height;
}

bool ai_destination_refused(const npc_ai_info* info, const vector3& destination) {
  const human* h = human_of(info);
  if (!h) return false;
  ai_move_hooks& hooks = ai_move_hooks_get();
  if (hooks.squad_guards_human(info)) return false;
  const bool team_free = h->team == 0 || h->team == 1 || h->team == 3;
  // Refuses only entering: a character already inside a restricted area may move within it or
  // leave. Teams 0, 1 and 3 skip this test but not the building test below.
  if (!team_free && hooks.in_restricted_area(destination) && !hooks.in_restricted_area(h->position)) return true;
  vector3 lo, hi;
  bool wide = false;
  if (hooks.unsafe_building(info, &lo, &hi, &wide)) {
    const float margin = wide ? 15.0f : 0.1f;
    // With the wide margin, a destination 10 m from the box is refused to a character 20 m away,
    // but allowed to one 12 m away, who is already within reach.
    if (box_within(lo, hi, destination, margin) && !box_within(lo, hi, h->position, margin)) return true;
  }
  return false;
}

void ai_stop_moving(npc_ai_info* info) {
  human* h = human_of(info);
  if (!h || rides(h)) return;
  h->human_flags[3] &= ~HUMAN_F3_PATH_REQUEST_PENDING;
  human_path_release(h);
  const int mode = h->move_mode;
  if (mode == HUMAN_MODE_STOPPED || mode == HUMAN_MODE_PATH || mode == HUMAN_MODE_RAGDOLL) {
    h->move_direction = vector3{0.0f, 0.0f, 0.0f};
    h->desired_speed = -1.0f;
    // The dead and those in cover keep their movement state; only their direction and speed are
    // reset.
    if (!h->is_dead() && !human_is_in_cover(h)) {
      h->movement_state = HUMAN_ACTION_ON_FOOT;
      h->action_sub_state = HUMAN_SUB_STILL;
    }
    // A ragdolled human stays in ragdoll mode, and a stopped one needs no change.
    if (mode == HUMAN_MODE_PATH) human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  } else {
    h->previous_move_mode = mode;
    human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
    h->action_sub_state = HUMAN_SUB_STILL;
  }
  // missing: a stop by action group offered to the AI; the turn on the spot (action 1031) is not
  // stopped here.
}

int ai_move_to(npc_ai_info* info, const vector3& destination, int move_state, int posture, int priority,
               const nav_cell_handle* cell) {
  (void)cell;  // the path planner looks the cell up itself
  human* h = human_of(info);
  if (!h) return AI_MOVE_NO_OBJECT;
  if (rides(h)) return AI_MOVE_IN_VEHICLE;
  // The timer starts with each granted request, whether or not a path was found, so a repeat
  // within about a second answers pending even for the same destination. A timer that was never
  // set does not block.
  if (timestamp_valid(info->move_retry_timer) && !timestamp_elapsed(info->move_retry_timer)) return AI_MOVE_PENDING;
  if (human_action_group_playing(h, AI_ANIM_TAKE_OFF_A) || human_action_group_playing(h, AI_ANIM_TAKE_OFF_B))
    return AI_MOVE_PENDING;
  if (busy(info, h)) return AI_MOVE_BUSY;
  if (h->movement_state == HUMAN_ACTION_COVER) human_leave_cover(h);
  human_set_crouch_request(h, false);
  if (h->posture == 2) h->posture = 1;
  // Already heading there: only gait and posture change, so the path is kept and no queue grant is
  // used.
  if (ai_move_destination_near(info, destination, AI_MOVE_SAME_DESTINATION_SQUARED, 1.0f)) {
    human_set_action_state(h, HUMAN_ACTION_ON_FOOT, move_state, -1.0f);
    set_posture(h, posture);
    return AI_MOVE_IN_PLACE;
  }
  // Tested before the stop, so a refused request leaves the current movement running.
  if (ai_destination_refused(info, destination)) return AI_MOVE_REFUSED;
  // Comes before the queue, so a character waiting for its grant stands still.
  ai_stop_moving(info);
  set_posture(h, posture);
  if (vector3_distance_squared(h->position, destination) < AI_MOVE_ARRIVED_SQUARED) return AI_MOVE_IN_PLACE;
  if (!ai_queue_grant(ai_path_request_queue(), h->handle)) {
    ai_queue_request(ai_path_request_queue(), h->handle, priority);
    return AI_MOVE_PENDING;
  }
  // Set before planning so that failures are held back too; the random length spreads the retries
  // of many characters.
  timestamp_set(info->move_retry_timer, random_int_range(AI_MOVE_RETRY_MIN_MS, AI_MOVE_RETRY_MAX_MS));
  // Preset, then read back after a failed start, so 6 is the answer unless that call stored
  // another code.
  info->move_result = AI_MOVE_NO_PATH;
  const int sub_state = move_state >= 0 ? move_state : h->action_sub_state;
  const bool found = human_start_path_move(h, destination, HUMAN_ACTION_ON_FOOT, sub_state, 0, 0);
  ai_run_count_path(found);
  if (!found) return info->move_result;
  // missing: a stop by action group offered to the AI; a move state of 3 or more does not stop the
  // animation action 1013.
  info->move_result = AI_MOVE_IN_PLACE;
  return AI_MOVE_IN_PLACE;
}

int ai_move_by_path(npc_ai_info* info, const vector3& destination, const nav_cell_handle* cell, int move_state,
                    int posture) {
  human* h = human_of(info);
  if (!h) return AI_MOVE_NO_OBJECT;
  if (rides(h)) return AI_MOVE_IN_VEHICLE;
  if (busy(info, h)) return AI_MOVE_BUSY;
  ai_stop_moving(info);
  set_posture(h, posture);
  // The stop above has already happened, so a character 0.25 m away (0.0625 squared) just stands.
  if (vector3_distance_squared(h->position, destination) < AI_MOVE_ARRIVED_SQUARED) return AI_MOVE_IN_PLACE;
  if (human_is_in_cover(h) || h->is_dead() || human_is_ragdolled(h)) return AI_MOVE_IN_PLACE;
  h->previous_move_mode = h->move_mode;
  human_move_to_point(h, destination, move_state >= 0 ? move_state : h->action_sub_state,
                      cell ? *cell : nav_cell_handle{});
  // Written after the call so that this destination is the one ai_move_destination_near compares.
  h->move_target = destination;
  h->desired_speed = -1.0f;
  return AI_MOVE_IN_PLACE;
}

int ai_move_to_object(object* target, npc_ai_info* info, int move_state, int posture, int priority,
                      const vector3* destination) {
  if (!target) return AI_MOVE_NO_OBJECT;
  ai_move_hooks& hooks = ai_move_hooks_get();
  hooks.obstacle_unregister(target);
  // The result is held back so that the obstacle is registered again whatever the answer was.
  const int result =
      ai_move_to(info, destination ? *destination : target->position, move_state, posture, priority, nullptr);
  hooks.obstacle_register(target);
  return result;
}

int ai_move_direct(const vector3& direction, npc_ai_info* info, int move_state, int posture, float speed) {
  human* h = human_of(info);
  if (!h) return AI_MOVE_NO_OBJECT;
  if (rides(h)) return AI_MOVE_IN_VEHICLE;
  if (busy(info, h)) return AI_MOVE_BUSY;
  vector3 d = direction;
  // A direction of (3, 4, 0) becomes (1, 0, 0). A nearly flat one is used as it is, length
  // included, so callers should pass a unit vector.
  if (std::fabs(d.y) >= 0.005f) {
    d.y = 0.0f;
    vector3_normalize_safe(d);
  }
  // Must precede the writes below, because stopping can clear the direction and speed and leaves
  // the mode stopped.
  ai_stop_moving(info);
  set_posture(h, posture);
  human_set_action_state(h, HUMAN_ACTION_ON_FOOT, move_state, speed * human_weapon_move_factor(h));
  h->move_direction = d;
  human_set_move_mode(h, HUMAN_MODE_DIRECT, HUMAN_KIND_PLAIN);
  return AI_MOVE_IN_PLACE;
}

// The direction is taken once from the present position, so following a moving point needs
// repeated requests.
int ai_move_toward(const vector3& point, npc_ai_info* info, int move_state, int posture, float speed) {
  const human* h = human_of(info);
  if (!h) return AI_MOVE_NO_OBJECT;
  vector3 d = point - h->position;
  vector3_normalize_safe(d);
  return ai_move_direct(d, info, move_state, posture, speed);
}
