#include "ai/vehicle_actions/boarding.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_world_queries.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "physics/queries.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_mover_navpoint.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr int SPEED_CLASS_WALK = 2;
constexpr int SPEED_CLASS_HURRY = 3;
constexpr int MOVE_PRIORITY = 2;
constexpr float STOPPED_FORWARD_SPEED = 1.0f;
constexpr float STOPPED_STEERING = 0.2f;
constexpr float LEADERLESS_STAY_SPEED = 20.0f;

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
int task_role(const npc* n) { return n && n->ai_info ? n->ai_info->vehicle_task.role : VEHICLE_ROLE_NONE; }
ai_vehicle_task* task_of(npc* n) { return n && n->ai_info ? &n->ai_info->vehicle_task : nullptr; }
bool goal_is(const npc* n, const char* row) { return ai_npc_current_goal_is(n, row); }
bool timer_done(const timestamp& t) { return timestamp_valid(t) && timestamp_elapsed(t); }

vector3 velocity_of(vehicle* v) {
  if (!v->model_present) return v->linear_velocity;
  vector3 out;
  vehicle_get_chassis_velocity(v, &out);
  return out;
}

// The driver link names a human and has not been let go.
human* linked_driver(const vehicle* v) {
  if (!v || timestamp_valid(v->driver_left_time)) return nullptr;
  return human_from_handle(v->driver_handle);
}

// Asks the vehicle's non-player driver (other than `n`) to replan; with `unless_goal` a driver
// pursuing that goal is left alone.
void ask_driver_to_replan(const vehicle* v, const npc* n, const char* unless_goal) {
  npc* d = ai_npc_of(linked_driver(v));
  if (!d || d == n || (unless_goal && goal_is(d, unless_goal))) return;
  npc_ask_replan(d);
}

// Boarding at once: 1 seated (the character replans), 0 refused (the vehicle refuses entries for a
// while), 2 already climbing in.
// In a seat: at the wheel, or in a passenger's seat as the vehicles seat passengers.
bool seated(const npc* n) {
  return n->movement_state == HUMAN_ACTION_STATE_DRIVING || n->movement_state == HUMAN_ACTION_SEATED;
}

int board_now(npc* n, vehicle* v, int role) {
  const int r = npc_enter_vehicle_now(n, v, role);
  if (r == 1) {
    ++vehicle_step_stats_get().boardings_instant;
    npc_ask_replan(n);
    return AI_STATUS_DONE;
  }
  return r == 0 ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

// The point the walk heads for: the vehicle's position at the height of the building lane it
// stands on, else on the ground under it.
vector3 walk_point(vehicle* v) {
  vector3 p = v->position;
  object_handle lane = OBJECT_HANDLE_NONE;
  if (vehicle_find_mover_navpoint(v, &lane)) {
    if (const object* point = object_from_handle(lane)) p.y = point->position.y;
    return p;
  }
  float ground = 0.0f;
  if (terrain_height_at(p.x, p.z, false, &ground, nullptr)) p.y = ground;
  return p;
}

bool arrived_at(const npc* n, vehicle* v) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  vector3 local = n->position;
  vector3_to_local(local, v->position, v->orientation);
  return boarding_point_arrived(local, lo, hi);
}

bool ride_squad_member(const npc* n) {
  return activity_services_get().vrail_running && activity_services_get().vrail_running() &&
         activity_services_get().vrail_is_ride_squad_member && activity_services_get().vrail_is_ride_squad_member(n);
}

bool follows_player(const npc* n) {
  const object* leader = ai_get_squad_leader_or_player(info_of(n), true);
  return leader && leader->subtype == OBJECT_SUBTYPE_PLAYER;
}

// After four seconds of refused movement: suspended and failed, or boarded at once.
int refused_walk(npc* n, vehicle* v, int role, const goto_vehicle_action* self) {
  ai_vehicle_task* t = task_of(n);
  if (!timestamp_valid(t->step_timer)) timestamp_set(t->step_timer, BOARDING_REFUSED_MOVE_MS);
  if (!timestamp_elapsed(t->step_timer)) return AI_STATUS_RUNNING;
  if (!ride_squad_member(n)) {
    ai_planner_suspend_action(&n->ai_info->planner, self, BOARDING_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  const player* p = local_player_get();
  const bool near = p && vector3_distance_squared(n->position, p->position) <= BOARDING_PLAYER_NEAR_SQUARED;
  if (npc_vehicle_flag(n, VCF_BOARDS_IN_VIEW) || near) {
    ai_planner_suspend_action(&n->ai_info->planner, self, BOARDING_SUSPEND_NEAR_MS);
    return AI_STATUS_FAILED;
  }
  return board_now(n, v, role);
}

bool may_board(vehicle* v, const npc* n, int role) {
  return npc_can_use_vehicle(v, n, role) && vehicle_has_free_seat_for_role(n, v, role);
}

}  // namespace

bool boarding_point_arrived(const vector3& p, const vector3& lo, const vector3& hi) {
  const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
  const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
  if (dx * dx + dz * dz >= BOARDING_ARRIVAL_SQUARED) return false;
  return p.y - hi.y < BOARDING_ARRIVAL_HEIGHT && lo.y - p.y < BOARDING_ARRIVAL_HEIGHT;
}

// The vehicle-far test of the world queries is this rule: the keeps-vehicle bit it reads is the
// character's boards_in_view flag.
bool boarding_out_of_view(const npc* n, const vehicle* v, int role) {
  return ai_vehicle_far_from_player(info_of(n), v, role != VEHICLE_TASK_ROLE_DRIVER);
}

// ---- goto vehicle ----

goto_vehicle_action::goto_vehicle_action()
    : ai_action("goto vehicle", ai_world_state_of({9, 47, 58, 136, 137, 145, 153}), ai_world_state_of({48})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int goto_vehicle_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                                   const ai_plan_node*) {
  const int cost = base_cost(n, goal);
  if (cost > 0 && goal_is(n, "man_flyer_goal")) {
    const ai_world_state now = ai_compute_world_state(n);
    for (int bit : {WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN})
      if (ai_world_state_has(now, bit)) ai_world_state_set(candidate, bit);
  }
  return cost;
}

int goto_vehicle_action::base_cost(npc* n, const ai_goal_context&) { return vehicle_task_ridden(n) ? 0 : 100; }

int goto_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  const int role = task_role(n);
  if (!boarding_out_of_view(n, v, role) && role != VEHICLE_TASK_ROLE_DRIVER) {
    if (!may_board(v, n, role)) return AI_STATUS_FAILED;
    ask_driver_to_replan(v, n, "wait_for_passengers_goal");
  }
  if (previous != this) {
    task_of(n)->step_timer = timestamp{};
    if (npc_request_vehicle_entry(n, v, role, true) == 0) return AI_STATUS_FAILED;
  }
  return AI_STATUS_DONE;
}

int goto_vehicle_action::update(npc* n) {
  vehicle* v = vehicle_task_vehicle(n);
  const int role = task_role(n);
  if (!v || !may_board(v, n, role)) return AI_STATUS_FAILED;
  if (boarding_out_of_view(n, v, role)) return board_now(n, v, role);
  if (arrived_at(n, v)) return AI_STATUS_DONE;
  // missing: the shared combat routine that lets a walking character engage its target; the walk
  // does not shoot.
  const vector3 point = walk_point(v);
  npc_ai_info* info = n->ai_info;
  if (ai_move_destination_near(info, point, BOARDING_FOLLOWING_SQUARED, 1.0f)) return AI_STATUS_RUNNING;
  const bool hurry = goal_is(n, "flee_enemies_goal") || goal_is(n, "flee_to_safety_goal") || follows_player(n);
  const int code = ai_move_to_object(v, info, hurry ? SPEED_CLASS_HURRY : SPEED_CLASS_WALK, -1, MOVE_PRIORITY, &point);
  if (code == AI_MOVE_IN_PLACE) {
    info->vehicle_task.step_timer = timestamp{};
    return AI_STATUS_RUNNING;
  }
  // A request waiting for its retry after a refusal keeps the refusal's clock running.
  const bool waiting = code == AI_MOVE_PENDING || code == AI_MOVE_BUSY;
  if (waiting && !timestamp_valid(info->vehicle_task.step_timer)) return AI_STATUS_RUNNING;
  return refused_walk(n, v, role, this);
}

int goto_vehicle_action::exit(npc* n, const ai_action* next) {
  if (next == this || next == ai_row_action("enter_vehicle_action")) return AI_STATUS_DONE;
  vehicle* v = vehicle_task_vehicle(n);
  if (!v || (human_is_in_vehicle(n, v) && seated(n))) return AI_STATUS_DONE;
  if (vehicle_task_holds_seat(n, v)) {
    const uint32_t immediate = EXIT_IMMEDIATE;
    human_exit_vehicle(&immediate, n);
  } else {
    human_cancel_vehicle_claim(v, n);
  }
  return AI_STATUS_DONE;
}

// ---- enter vehicle ----

namespace {

// The entry step shared by enter and update: 1 in, 2 climbing, 0 failed.
int entry_step(npc* n, vehicle* v, int role) {
  if (human_is_in_vehicle(n, v)) return AI_STATUS_DONE;
  if (!may_board(v, n, role)) return AI_STATUS_FAILED;
  const int held = vehicle_task_seat_role(n, v, role);
  if (held != VEHICLE_ROLE_NONE && held != role) return AI_STATUS_FAILED;
  return npc_request_vehicle_entry(n, v, role, false) == 2 ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// While the entry runs (the walk to the door and the climb) the plan is locked: the periodic
// re-rating would otherwise plan the trip again from "goto vehicle", whose start cancels the entry
// under way, so a climb longer than the re-rating period would never end. A failure, the time-out
// and the step's end clear the lock as any step's do.
void hold_plan_while_entering(npc* n) { ai_planner_set_lock(&n->ai_info->planner, true); }

// A seat claimed in another vehicle than the task's is given up.
void cancel_other_claim(npc* n, const vehicle* v) {
  vehicle* other = vehicle_from_handle(n->vehicle_claimed);
  if (!other) other = vehicle_from_handle(n->vehicle_handle);
  if (other && other != v) human_cancel_vehicle_claim(other, n);
}

}  // namespace

enter_vehicle_action::enter_vehicle_action()
    : ai_action("enter vehicle", ai_world_state_of({9, 47, 48, 58, 136, 137, 145, 153}), ai_world_state_of({49})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

// missing: the characters' story marks; nobody is kept out of vehicles by them.
// MINIMAL: the activities subsystem: the courier chase; nobody is kept out of vehicles by it.
int enter_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  return npc_vehicle_flag(n, VCF_NEVER_ENTERS_VEHICLES) ? -1 : 100;
}

int enter_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  if (previous != this) {
    ai_vehicle_task* t = task_of(n);
    t->step_word_b = 0;
    t->step_word_a = human_is_in_vehicle(n, v) ? 0 : 1;  // 1: this step puts it in
    timestamp_set(t->step_timer, ENTRY_TIMEOUT_MS);
    if (!npc_vehicle_flag(n, VCF_NO_SQUAD_VEHICLE_CLAIM)) npc_squad_adopt_vehicle(n, v);
    cancel_other_claim(n, v);
    // The current target stays the current target: the awareness is not touched by boarding.
  }
  const int r = entry_step(n, v, task_role(n));
  if (r == AI_STATUS_RUNNING) hold_plan_while_entering(n);
  return r != AI_STATUS_FAILED ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int enter_vehicle_action::update(npc* n) {
  vehicle* v = vehicle_task_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  const int r = entry_step(n, v, task_role(n));
  ai_vehicle_task* t = task_of(n);
  if (r == AI_STATUS_FAILED || timer_done(t->step_timer)) return AI_STATUS_FAILED;
  if (r == AI_STATUS_RUNNING) hold_plan_while_entering(n);
  if (n->movement_state == HUMAN_ACTION_STATE_BOARDING && npc_vehicle_flag(n, VCF_CHATS_IN_VEHICLES) &&
      t->step_word_b == 0) {
    human_play_voice_line(VOICE_LINE_VEHICLE_CHAT, n, nullptr, nullptr, VOICE_PRIORITY, false, false);
    t->step_word_b = 1;
  }
  return r;
}

int enter_vehicle_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  vehicle* task = vehicle_task_vehicle(n);
  vehicle* own = vehicle_from_handle(n->vehicle_handle);
  if (!own || !human_is_in_vehicle(n, own)) {
    if (own && vehicle_task_holds_seat(n, own)) {
      human_exit_vehicle(nullptr, n);
    } else if (task) {
      human_cancel_vehicle_claim(task, n);
    }
    return AI_STATUS_DONE;
  }
  const int role = task_role(n);
  if (vehicle_task_seat_role(n, own, role) != role) return AI_STATUS_FAILED;
  if (task_of(n)->step_word_a == 1) ++vehicle_step_stats_get().boardings_walked;
  if (n->movement_state == HUMAN_ACTION_STATE_DRIVING) {
    npc_ask_replan(n);
  } else if (npc* d = ai_npc_of(vehicle_get_occupant(own, 0)); d && d != n) {
    if (npc_current_step_is(d, "wait_for_passengers_action")) npc_ask_replan(d);
  }
  return AI_STATUS_DONE;
}

// ---- get out of vehicle ----

namespace {

bool seat_gun_useless(npc* n, vehicle* v) {
  const int seat = vehicle_task_seat_key(n, v);
  if (turret* t = vehicle_get_turret(v, seat); t && turret_is_usable(t, true)) return false;
  if (seat == 0 && vehicle_find_turret_gunner(v)) return false;
  return true;
}

bool driver_gone(const vehicle* v) {
  human* d = linked_driver(v);
  return !d || d->is_dead();
}

bool has_leader_or_followed_player(const npc* n) { return ai_get_squad_leader_or_player(info_of(n), true) != nullptr; }

int orders_kind(const npc* n) {
  const orders* o = squad_get_orders(ai_get_squad(info_of(n)));
  return o ? o->kind : -1;
}

// Step 8's group rule: a living driver that also rides in a group keeps the vehicle from being left
// while it moves.
bool group_keeps_riders(npc* n, vehicle* v) {
  npc* d = ai_npc_of(linked_driver(v));
  return d && d != n && !d->is_dead() && npc_vehicle_flag(d, VCF_RIDES_IN_GROUP) &&
         !goal_is(n, "react_attached_projectile_goal");
}

// Step 10: the vehicle is not nearly stopped.
int moving_vehicle_cost(npc* n, vehicle* v, bool marked) {
  if (marked) return -1;
  const float forward = vector3_dot(velocity_of(v), v->orientation.forward);
  // missing: the vehicles' let-out-while-moving and exit-at-speed flags; none lets a rider out of a
  // moving vehicle by them.
  if (!has_leader_or_followed_player(n) && forward >= LEADERLESS_STAY_SPEED) return -1;
  const automobile* car = automobile_from_object(v);
  if (car && v->orientation.up.y > 0.0f && !automobile_any_wheel_on_ground(car)) return -1;
  if (forward > STOPPED_FORWARD_SPEED) return -1;
  return 100;
}

bool nearly_stopped(vehicle* v) {
  const float forward = vector3_dot(velocity_of(v), v->orientation.forward);
  return forward <= STOPPED_FORWARD_SPEED && std::abs(v->ai_drive.last_steering) < STOPPED_STEERING;
}

void say_sacrifice_line(npc* n) {
  const int line = exit_sacrifice_line(ai_district_morale_level(n->ai_info), random_uint() % 2 == 0);
  human_play_voice_line(line, n, nullptr, nullptr, VOICE_PRIORITY, false, false);
}

}  // namespace

int exit_sacrifice_line(int morale_class, bool roll) {
  if (morale_class == 2 || (morale_class == 1 && roll)) return VOICE_LINE_VEHICLE_SACRIFICE;
  return VOICE_LINE_VEHICLE_SACRIFICE_RELUCTANT;
}

int get_out_of_vehicle_cost(npc* n, const ai_goal_context&, const ai_action* self) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v || !vehicle_task_holds_seat(n, v)) return -1;
  if (goal_is(n, "flush_out_target_goal") || orders_kind(n) == ORDERS_KIND_FODDER) return -1;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return -1;
  const human* driver = linked_driver(v);
  if ((goal_is(n, "move_with_human_goal") || goal_is(n, "flee_from_vehicle_goal")) && driver &&
      driver->subtype == OBJECT_SUBTYPE_PLAYER)
    return -1;
  if (v->is_dead()) return 100;
  if (npc_vehicle_flag(n, VCF_NEVER_LEAVES_VEHICLE)) return -1;
  if (npc_vehicle_flag(n, VCF_ASSIGNED_TARGET) &&
      (vehicle_get_occupant(v, 0) == n || vehicle_find_turret_gunner(v) == n))
    return -1;
  const bool keeps = npc_vehicle_flag(n, VCF_KEEPS_TO_VEHICLE);
  if (keeps && npc_vehicle_flag(n, VCF_LEAVES_WHEN_GUN_USELESS) && seat_gun_useless(n, v)) return 100;
  const bool driver_rule = npc_vehicle_flag(n, VCF_LEAVES_WHEN_DRIVER_GONE);
  if (driver_rule && driver_gone(v)) return 100;
  bool marked = false;
  if ((keeps || driver_rule) && !npc_current_step_is(n, "get_out_of_vehicle_action")) {
    if (npc_vehicle_flag(n, VCF_RIDES_IN_GROUP)) {
      marked = group_keeps_riders(n, v);
    } else {
      // missing: the player's parked-idle mark; only riders whose target is the player sitting
      // still within 30 m may leave.
      return -1;
    }
  }
  (void)self;
  if (v->veh_flags & VEH_F_ON_FIRE) return 100;
  if (!nearly_stopped(v)) return moving_vehicle_cost(n, v, marked);
  return 100;
}

get_out_of_vehicle_action::get_out_of_vehicle_action()
    : ai_action("get out of vehicle", ai_world_state{}, ai_world_state_of({47})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int get_out_of_vehicle_action::base_cost(npc* n, const ai_goal_context& goal) {
  return get_out_of_vehicle_cost(n, goal, this);
}

int get_out_of_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v || !vehicle_task_holds_seat(n, v)) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (n->movement_state == HUMAN_ACTION_STATE_DRIVING) {
    if (ai_reaction_pending(n->ai_info, REACTION_VEHICLE_EVENT)) say_sacrifice_line(n);
  } else {
    ask_driver_to_replan(v, n, nullptr);
  }
  // missing: the voice banks' per-line hold; lines 42 to 51 get no 10 s cooldown.
  ai_vehicle_task* t = task_of(n);
  t->step_word_b = 0;
  const bool safehouse = goal_is(n, "go_into_safehouse_goal");
  if (!has_leader_or_followed_player(n) && !safehouse) {
    t->step_timer = timestamp{};
  } else {
    ai_planner_set_lock(&n->ai_info->planner, true);
    timestamp_set(t->step_timer, safehouse ? EXIT_DELAY_SAFEHOUSE_MS : EXIT_DELAY_MS);
    t->step_word_b = 1;
  }
  return AI_STATUS_DONE;
}

int get_out_of_vehicle_action::update(npc* n) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v || !vehicle_task_holds_seat(n, v)) return AI_STATUS_DONE;
  // Only the driver's controls are dropped: a passenger leaving does not stop the car.
  if (n->movement_state == HUMAN_ACTION_STATE_DRIVING && vehicle_get_occupant(v, 0) == n) {
    vehicle_ai_release_controls(v);
    ai_drive_clear_route(&v->ai_drive);
  }
  // missing: the vehicles' exit-in-motion rule; every vehicle must slow down first.
  if (vector3_length_squared(velocity_of(v)) > EXIT_STOPPED_SPEED_SQUARED) return AI_STATUS_RUNNING;
  // missing: the pull of the handbrake on the player's car at the safehouse arrival.
  ai_vehicle_task* t = task_of(n);
  const bool delayed = t->step_word_b == 1;
  if (!delayed && npc_vehicle_flag(n, VCF_SLOW_EXIT) && !timestamp_valid(t->step_timer))
    timestamp_set(t->step_timer, SLOW_EXIT_MS);
  const bool now = delayed || !timestamp_valid(t->step_timer) || timestamp_elapsed(t->step_timer);
  if (now) {
    const int index = vehicle_get_seat_index(n, &v->interaction);
    const bool leaving = index >= 0 && v->interaction.occupants[index].role == OCCUPANT_LEAVING;
    const bool immediate = delayed && timer_done(t->step_timer);
    if (immediate) {
      const uint32_t flags = EXIT_IMMEDIATE;
      human_exit_vehicle(&flags, n);
    } else if (!leaving) {
      human_exit_vehicle(nullptr, n);
    }
    if (!delayed) t->step_timer = timestamp{};
  }
  ai_planner_set_lock(&n->ai_info->planner, true);
  return AI_STATUS_RUNNING;
}

int get_out_of_vehicle_action::exit(npc* n, const ai_action* next) {
  if (next == this || !n) return AI_STATUS_DONE;
  if (!human_get_vehicle(n)) {
    ++vehicle_step_stats_get().exits;
    if (auto release = character_vehicle_services_get().human_release_vehicle_seat) release(n);
  }
  // missing: the human's vehicle exit flag; nothing to clear.
  return AI_STATUS_DONE;
}
