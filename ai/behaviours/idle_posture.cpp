#include "ai/behaviours/idle_posture.h"

#include <cmath>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/goals/duty_services.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/records/duty_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/character_table.h"
#include "characters/human_anim.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr int ROLE_PASSENGER = 1;
constexpr int MOVE_WALK = 1;
constexpr int MOVE_RUN = 2;
constexpr int HUMAN_MOVE_SEATED = 9;
constexpr int HUMAN_MOVE_RUNNING = 12;

const ai_world_state& danger_bits() {
  static const ai_world_state bits = ai_world_state_of({116, 117, 118, 119, 120, 122});
  return bits;
}

bool new_step(const ai_action* self, const ai_action* previous) { return previous != self; }

anim_controller* controller_of(npc* n) { return human_anim_controller(n); }

int play(npc* n, const char* name, int tag, uint32_t flags, float rate) {
  anim_controller* c = controller_of(n);
  const int action = anim_action_from_name(name);
  return c && action >= 0 ? anim_play_action(c, action, tag, flags, rate, 1.0f) : -1;
}

void stop(npc* n, const char* name, int mode) {
  anim_controller* c = controller_of(n);
  const int action = anim_action_from_name(name);
  if (c && action >= 0) anim_stop_action(action, c, mode);
}

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}

// The idle look.
// missing: the gameplay state's mode flag, and a relaxed look told apart from the alert one (look
// state 6 turns a character's attention to what it senses, which takes a gunner off its hold); an
// idler looks at nothing in particular.
void idle_look(npc* n) { ai_set_look_state(&n->ai_info->awareness, AI_LOOK_NOTHING, -1, -1); }

// The look state as it is, re-applied with the look-at-target bit (aiming).
void keep_look_aiming(npc* n) { ai_set_look_state(&n->ai_info->awareness, -1, AI_AIM_WEAPON, -1); }

void stand_still(npc* n) {
  ai_stop_moving(n->ai_info);
  n->posture = POSTURE_STANDING;
  human_set_crouch_request(n, false);
}

// The idled flag once the idle timer has run out.
void mark_idled(npc* n) {
  ai_scripted_state& c = n->ai_info->custom;
  if (!c.idled && timestamp_elapsed(c.timer)) c.idled = true;
}

// missing: the human's aim turn rate; leaving an idle step has nothing to restore.
void end_idle(npc* n) { ai_stop_moving(n->ai_info); }

float play_rate() { return random_float_range(POSTURE_RATE_MIN, POSTURE_RATE_MAX); }

}  // namespace

bool npc_has_idled(const npc* n) { return n && n->ai_info && n->ai_info->custom.idled; }

bool npc_uses_sam_idle(const npc* n) { return n && n->info && (n->info->flags3 & CHARACTER3_SAM_IDLE); }

const char* get_up_animation_for(float forward_y) { return forward_y < 0.0f ? "fwd getup" : "back getup"; }

int32_t idle_vehicle_cost(bool destroyed, int team, bool passenger_refused) {
  return destroyed || team == TEAM_CIVILIAN || passenger_refused ? IDLE_VEHICLE_LAST_RESORT : IDLE_VEHICLE_COST;
}

bool goal_wants_danger(const ai_goal* goal) { return goal && ai_world_state_intersects(goal->desired, danger_bits()); }

namespace {

bool side_step_kind(int kind) {
  return kind == NAVPOINT_PATH || kind == NAVPOINT_TRANSITION || kind == NAVPOINT_TRANSITION_PLACED;
}

// The navpoint nearest the position within reach, or null.
navpoint* navpoint_at(const vector3& position) {
  object_handle found[MAKE_WAY_NAVPOINTS];
  const int count = navpoints_in_sphere(position, MAKE_WAY_NAVPOINT_REACH, found, MAKE_WAY_NAVPOINTS, nullptr, nullptr);
  navpoint* best = nullptr;
  float best_d = 0.0f;
  for (int i = 0; i < count; ++i) {
    navpoint* np = navpoint_from_handle(found[i]);
    const float d = np ? vector3_distance_squared(np->position, position) : 0.0f;
    if (np && (!best || d < best_d)) {
      best = np;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

bool make_way_graph_side_step(const navpoint* at, const vector3& heading, vector3* out) {
  if (!at) return false;
  const vector3 ahead = custom_flat_direction(vector3{0.0f, 0.0f, 0.0f}, heading);
  const navpoint* best = nullptr;
  float best_across = MAKE_WAY_COS_45;
  for (int i = 0; i < at->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* next = at->links[i];
    if (!next || !side_step_kind(next->navpoint_type)) continue;
    // Off the requester's path: the link turns at least 45 degrees away from its heading.
    const float across = std::fabs(vector3_dot(custom_flat_direction(at->position, next->position), ahead));
    if (across < best_across) {
      best = next;
      best_across = across;
    }
  }
  if (!best) return false;
  const vector3 along = best->position - at->position;
  const float length = std::sqrt(along.x * along.x + along.z * along.z);
  const float step = std::fmin(MAKE_WAY_STEP, length);
  *out = at->position + custom_flat_direction(at->position, best->position) * step;
  out->y = at->position.y + (length > 0.0f ? along.y * (step / length) : 0.0f);
  return true;
}

bool make_way_side_step(const vector3& position, const vector3& heading, const vector3& side, vector3* out) {
  nav_handle handle;
  nav_cell* cell = nav_find_nearest_cell(position, NAV_MESH_FOOT, &handle, false, NAV_AVOID_BLOCKED, nullptr);
  // On the navpoint graph the step follows one of its links.
  if (!cell) return make_way_graph_side_step(navpoint_at(position), heading, out);
  const vector3 steps[3] = {side * MAKE_WAY_STEP, side * -MAKE_WAY_STEP, heading * MAKE_WAY_STEP};
  for (const vector3& step : steps) {
    nav_move_request request;
    request.start = position;
    request.start_cell = cell;
    request.dx = step.x;
    request.dz = step.z;
    nav_move_result result;
    nav_move_probe_fan(&result, request);
    if (result.kind != NAV_MOVE_REACHED) continue;
    *out = vector3{result.end.x, position.y, result.end.z};
    return true;
  }
  return false;
}

// ---- idle on foot ----

int idle_action::enter(npc* n, const ai_action* previous) {
  if (!n->ai_info) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;  // the same step goes on after a replan
  idle_look(n);
  stand_still(n);
  timestamp_set(n->ai_info->custom.timer, IDLE_TIMER_MS);
  return AI_STATUS_DONE;
}

int idle_action::update(npc* n) {
  mark_idled(n);
  return AI_STATUS_RUNNING;
}

int idle_action::exit(npc* n, const ai_action* next) {
  if (new_step(this, next)) end_idle(n);
  return AI_STATUS_DONE;
}

// ---- idle in a vehicle ----

int idle_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v) return -1;
  return idle_vehicle_cost(v->is_dead(), n->team,
                           flight_vehicle_role(n) == ROLE_PASSENGER && !npc_can_use_vehicle(v, n, 1));
}

int idle_vehicle_action::enter(npc* n, const ai_action* previous) {
  if (!n->ai_info) return AI_STATUS_FAILED;
  if (new_step(this, previous)) timestamp_set(n->ai_info->custom.timer, IDLE_TIMER_MS);
  return AI_STATUS_DONE;
}

int idle_vehicle_action::update(npc* n) {
  mark_idled(n);
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  // Seated in a car: it stands with the handbrake on, off the throttle and fully braked.
  // The driving record's special modes (rail, chase) are left as they are.
  if (v && v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE && n->movement_state == HUMAN_MOVE_SEATED) {
    automobile_set_handbrake(v->handle, true);
    automobile_set_throttle(v->handle, 0.0f);
    automobile_set_brake(v->handle, 1.0f);
  }
  return AI_STATUS_RUNNING;
}

int idle_vehicle_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

// ---- the "sam" idle ----

int idle_sam_action::base_cost(npc* n, const ai_goal_context&) { return npc_uses_sam_idle(n) ? IDLE_SAM_COST : -1; }

int idle_sam_action::enter(npc* n, const ai_action* previous) {
  if (!n->ai_info) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  idle_look(n);
  if (anim_controller* c = controller_of(n))
    anim_controller_set_base_state(c, IDLE_SAM_BLEND_SECONDS, IDLE_SAM_BASE_STATE, 0, -1, 0);
  stand_still(n);
  ai_scripted_state& s = n->ai_info->custom;
  timestamp_set_random(s.timer, IDLE_SAM_FIDGET_MIN_MS, IDLE_SAM_FIDGET_MAX_MS);
  // The fidget timer is not the idled flag's: that one runs its plain 10 s.
  timestamp_set(s.action_timer, IDLE_TIMER_MS);
  return AI_STATUS_DONE;
}

int idle_sam_action::update(npc* n) {
  ai_scripted_state& s = n->ai_info->custom;
  if (!s.idled && timestamp_elapsed(s.action_timer)) s.idled = true;
  if (!timestamp_elapsed(s.timer)) return AI_STATUS_RUNNING;
  // One fidget at a time: a fidget still playing only pushes the next one back.
  if (!human_anim_action_running(n, IDLE_SAM_TAG))
    play(n, random_bool() ? "sam stand idle b" : "sam stand idle c", IDLE_SAM_TAG, IDLE_SAM_FIDGET_FLAGS, 1.0f);
  timestamp_set_random(s.timer, IDLE_SAM_FIDGET_MIN_MS, IDLE_SAM_FIDGET_MAX_MS);
  return AI_STATUS_RUNNING;
}

int idle_sam_action::exit(npc* n, const ai_action* next) {
  if (!new_step(this, next)) return AI_STATUS_DONE;
  if (human_anim_action_running(n, IDLE_SAM_TAG)) {
    stop(n, "sam stand idle b", 0);
    stop(n, "sam stand idle c", 0);
  }
  end_idle(n);
  return AI_STATUS_DONE;
}

// ---- get up ----

int get_up_action::base_cost(npc* n, const ai_goal_context&) {
  return n && n->posture == POSTURE_PRONE ? GET_UP_COST : -1;
}

int get_up_action::enter(npc* n, const ai_action*) {
  if (!n->ai_info) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  keep_look_aiming(n);
  // missing: the root bone's world transform; the body's own orientation tells whether it lies face
  // down.
  play(n, get_up_animation_for(n->orientation.forward.y), POSTURE_TAG, POSTURE_PLAY_FLAGS, play_rate());
  n->posture = POSTURE_STANDING;
  lock_plan(n);
  return AI_STATUS_DONE;
}

int get_up_action::update(npc* n) {
  return human_anim_action_running(n, POSTURE_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// ---- go prone ----

int go_prone_action::enter(npc* n, const ai_action*) {
  if (!n->ai_info) return AI_STATUS_FAILED;
  n->ai_info->custom.timer = timestamp{};
  custom_reset_look(n);
  ai_set_aim_mode(&n->ai_info->awareness, AI_LOOK_NOTHING, AI_AIM_WEAPON);
  ai_stop_moving(n->ai_info);
  n->posture = POSTURE_PRONE;
  lock_plan(n);
  return AI_STATUS_DONE;
}

int go_prone_action::update(npc* n) {
  timestamp& t = n->ai_info->custom.timer;
  if (timestamp_valid(t)) return timestamp_elapsed(t) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
  if (human_anim_action_is(n, "stand to prone") || human_anim_action_is(n, "kneel go prone")) return AI_STATUS_RUNNING;
  timestamp_set(t, PRONE_SETTLE_MS);
  return AI_STATUS_RUNNING;
}

// ---- scramble to feet ----

int scramble_to_feet_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || !n->ai_info) return -1;
  if (ai_plan_action_at(&n->ai_info->planner, 0) == this) return SCRAMBLE_COST;
  return n->posture == POSTURE_PRONE && goal_wants_danger(goal.goal) ? SCRAMBLE_COST : -1;
}

int scramble_to_feet_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n->ai_info;
  if (!info) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) {
    // The danger is over while the scramble plays: it ends crouched where it is.
    if (human_anim_action_is(n, "scramble to feet") && !goal_wants_danger(info->planner.current_goal)) {
      ai_stop_moving(info);
      n->posture = POSTURE_CROUCHED;
      stop(n, "scramble to feet", SCRAMBLE_STOP_MODE);
      timestamp_set(info->custom.timer, SCRAMBLE_STOP_MS);
    }
    return AI_STATUS_DONE;
  }
  ai_stop_moving(info);
  keep_look_aiming(n);
  play(n, "scramble to feet", POSTURE_TAG, POSTURE_PLAY_FLAGS, play_rate());
  ai_move_direct(n->orientation.forward, info, SCRAMBLE_MOVE_SPEED, -1, -1.0f);
  info->custom.timer = timestamp{};
  return AI_STATUS_DONE;
}

// missing: the playback's end-of-move marker; the step ends with the playback.
int scramble_to_feet_action::update(npc* n) {
  timestamp& t = n->ai_info->custom.timer;
  if (timestamp_valid(t)) return timestamp_elapsed(t) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
  return human_anim_action_running(n, POSTURE_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// ---- salute ----

int salute_action::enter(npc* n, const ai_action* previous) {
  if (new_step(this, previous)) play(n, "full salute", 0, SALUTE_FLAGS, 1.0f);
  lock_plan(n);
  return AI_STATUS_DONE;
}

int salute_action::update(npc* n) {
  return human_anim_action_is(n, "full salute") ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int salute_action::exit(npc* n, const ai_action*) {
  if (human_anim_action_is(n, "full salute")) stop(n, "full salute", SALUTE_STOP_MODE);
  return AI_STATUS_DONE;
}

// ---- make way ----

namespace {

// The request is over: the asker is forgotten and the timer unset, so the goal lapses and the
// character may be asked again.
void forget_requester(npc* n) {
  if (ai_duty_state* d = ai_duty_of(n)) {
    d->move_away_asker = OBJECT_HANDLE_NONE;
    d->move_away_timer = timestamp{};
  }
}

// Whether the one the character makes way for runs: its squad leader or the player it follows.
bool requester_runs(npc* n) {
  const ai_duty_state* d = ai_duty_of(n);
  const human* asker = d ? human_from_handle(d->move_away_asker) : nullptr;
  return asker && asker->movement_state == HUMAN_MOVE_RUNNING;
}

// The side to step to: the one the character's move request names (a mover bumping it aside asks
// for the side it stands on), else the asker's right (or the character's own).
vector3 requested_side(const npc* n, const matrix33& o) {
  const vector3& side = n->move_request_side;
  return vector3_is_zero(side) ? o.right : side;
}

}  // namespace

int move_out_of_way_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n->ai_info;
  if (!info) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  const ai_duty_state* d = ai_duty_of(n);
  const human* asker = d ? human_from_handle(d->move_away_asker) : nullptr;
  // Without a requester the step makes room along the character's own sides.
  const matrix33& o = asker ? asker->orientation : n->orientation;
  ai_scripted_state& c = info->custom;
  if (!make_way_side_step(n->position, o.forward, requested_side(n, o), &c.point)) {
    forget_requester(n);
    return AI_STATUS_FAILED;
  }
  timestamp_set(c.action_timer, MAKE_WAY_GIVE_UP_MS);
  c.making_way = true;
  return AI_STATUS_DONE;
}

int move_out_of_way_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  if (timestamp_elapsed(c.action_timer) ||
      vector3_distance_squared_xz(n->position, c.point) < MAKE_WAY_ARRIVED_SQUARED) {
    forget_requester(n);
    return AI_STATUS_DONE;
  }
  if (!ai_move_destination_near(info, c.point, AI_MOVE_SAME_DESTINATION_SQUARED, 1.0f)) {
    const int speed = requester_runs(n) ? MOVE_RUN : MOVE_WALK;
    if (ai_move_result_to_status(ai_move_to(info, c.point, speed, POSTURE_STANDING, 1, nullptr)) == AI_STATUS_FAILED) {
      forget_requester(n);
      return AI_STATUS_FAILED;
    }
  }
  return AI_STATUS_RUNNING;
}

int move_out_of_way_action::exit(npc* n, const ai_action*) {
  if (n->ai_info) n->ai_info->custom.making_way = false;
  return AI_STATUS_DONE;
}
