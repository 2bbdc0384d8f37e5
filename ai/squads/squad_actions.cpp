/*
 * Supplies the planner with steps and rules by which squad members wait for, follow, ride with and
 * escort others. Many steps price themselves while a plan is built and, once it is adopted, store
 * the chosen target in the NPC's follow state or vehicle task, where enter and update read it
 * back. Steps that follow on foot through a group join it in enter, check in update that it still
 * has the right target, and leave it in exit. Convoy membership has its own group handle, which
 * outlives the convoy step until the leaving step clears it.
 */
#include "ai/squads/squad_actions.h"

#include <cmath>
#include <cstring>

#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/follow_groups.h"
#include "ai/goals/duty_services.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follow_state.h"
#include "ai/squads/follower_movement.h"
#include "ai/squads/nav_free_cell.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int FAILED = AI_STATUS_FAILED;
constexpr int DONE = AI_STATUS_DONE;
constexpr int RUNNING = AI_STATUS_RUNNING;
constexpr int NA = -1;
constexpr int RECHECK_MIN_MS = 1000;
constexpr int RECHECK_MAX_MS = 1500;
constexpr int ALERT_KEEP_MS = 1500;
constexpr int CATCH_UP_MS = 3000;
// The constants ending in SQUARED stand for 10 m, 35 m, 10.5 m and 15 m and are compared with
// squared distances. CATCH_UP_RANGE is a plain distance, squared where it is used.
constexpr float GATHERED_SQUARED = 100.0f;
constexpr float BODYGUARD_FAR_SQUARED = 1225.0f;
constexpr float BODYGUARD_NEAR_SQUARED = 110.25f;
constexpr float FLAG_RANGE_SQUARED = 225.0f;
constexpr float CATCH_UP_RANGE = 20.0f;
constexpr int HUMAN_STATE_SEARCHING = 9;

// Changed together with the navigation override switch in every place here, so the two stay in
// step.
bool g_follower_flag = false;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }

// The planner runs these actions only for NPCs with an AI record.
ai_follow_state& follow_of(npc* n) { return *ai_follow_state_of(n->ai_info); }

object_squad* squad_of(npc* n) { return n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr; }

npc* leader_of(npc* n) {
  object_squad* s = squad_of(n);
  return s ? npc_from_handle(squad_get_leader(s)) : nullptr;
}

bool leads(npc* n) { return n && leader_of(n) == n; }

vehicle* ridden(const human* h) { return h ? vehicle_from_handle(h->vehicle_handle) : nullptr; }

human* human_of_object(object* o) { return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr; }

// Looks at the first step of the current plan and compares the display name exactly, so the text
// passed in must match the row's shown name.
bool running_step_is(npc* n, const char* display_name) {
  const ai_action* a = n && n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  return a && a->display_name && std::strcmp(a->display_name, display_name) == 0;
}

bool shaking_off(npc* n) { return running_step_is(n, "shake off projectile"); }

// missing: the awareness's look-around-while-moving mode; followers look where they walk.
void look_around_while_moving(npc*) {}

// A squad driver a chasing passenger may ride with: its own goal is the chase or the wait for its
// passengers.
bool chases_or_waits(const npc* m) {
  const ai_goal* g = m->ai_info ? m->ai_info->planner.current_goal : nullptr;
  return ai_goal_of_class(g, "chase_target_goal") || ai_goal_of_class(g, "wait_for_passengers_goal");
}

float dist_sq(const object* a, const object* b) { return vector3_distance_squared(a->position, b->position); }

// An up vector with y below 0.5 means a tilt of more than 60 degrees. The speed is signed, so a
// tilted vehicle sliding backwards passes the test too; flyers are left out because they bank.
bool vehicle_on_side(vehicle* v) {
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return false;
  float forward = 0.0f;
  vehicle_get_forward_speed(v, &forward);
  return v->orientation.up.y < 0.5f && forward < 1.0f;
}

// The vehicle's free passenger or turret place for the NPC.
bool may_board(npc* n, vehicle* v) { return npc_can_use_vehicle_seat(v, n, 1) || npc_can_use_vehicle_seat(v, n, 2); }

int mount_seat_turret(npc* n) {
  vehicle* v = ridden(n);
  if (!v) return FAILED;
  // missing: the turret mount of a seat; the rider stays in its seat.
  return DONE;
}

}  // namespace

// A scope built with false touches nothing at either end, so callers can create one
// unconditionally and pass the condition in.
follower_flag_scope::follower_flag_scope(bool raise) : raised_(raise) {
  if (raised_) {
    g_follower_flag = true;
    nav_override_switch_set(true);
  }
}

// Lowers the flag outright instead of restoring an earlier value, so raising scopes must not be
// nested: the inner one would end the outer one's effect.
follower_flag_scope::~follower_flag_scope() {
  if (!raised_) return;
  g_follower_flag = false;
  nav_override_switch_set(false);
}

bool follower_flag_raised() { return g_follower_flag; }

// ---- squad queries ----

bool squad_followers_gathered(object_handle squad) {
  object_squad* s = squad_from_handle(squad);
  // A squad that no longer exists has nobody to wait for and counts as gathered.
  if (!s) return true;
  const object_handle leader = squad_get_leader(s);
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m || m->handle == leader || m->is_dead()) continue;
    // Each follower is measured against its own move target, not against the leader. Members in
    // other move modes are not measured and do not hold the squad back.
    const bool on_path = m->move_mode == HUMAN_MOVE_NONE || m->move_mode == HUMAN_MOVE_LADDER;
    if (on_path && vector3_distance_squared(m->move_target, m->position) > GATHERED_SQUARED) return false;
  }
  return true;
}

bool squad_members_aboard(object_handle squad) {
  object_squad* s = squad_from_handle(squad);
  const npc* leader = s ? npc_from_handle(squad_get_leader(s)) : nullptr;
  const vehicle* v = ridden(leader);
  // This return also covers a missing squad, since no squad gives no leader and no vehicle; the
  // loop below relies on it.
  if (!v) return false;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (m && !m->is_dead() && ridden(m) != v) return false;
  }
  return true;
}

// The answer is an action status: FAILED when waiting is pointless, RUNNING while the bodyguard
// may still arrive, DONE when he is in place. On foot a guard at 10 m gives DONE, one at 20 m
// RUNNING and one at 35 m FAILED. In a vehicle the wait is for a manned turret instead.
int bodyguard_decision(npc* n) {
  object* guard = activity_services_get().nearest_bodyguard(n);
  if (!guard || dist_sq(guard, n) >= BODYGUARD_FAR_SQUARED) return FAILED;
  vehicle* v = ridden(n);
  if (!v) return dist_sq(guard, n) <= BODYGUARD_NEAR_SQUARED ? DONE : RUNNING;
  if (!vehicle_can_be_entered(v, nullptr, false, false, nullptr) || v->subtype == 6 || vehicle_on_side(v))
    return FAILED;
  const ai_vehicle_status* status = ai_vehicle_status_find(v->handle);
  // Where the vehicle's status sets a seat limit and no passenger seat is free, nobody more can
  // board, so the wait is given up.
  if (status && status->seat_limit && !vehicle_has_free_passenger_seat(v, nullptr)) return FAILED;
  if (!vehicle_has_armed_turret(v)) return FAILED;
  // Whoever sits at a turret ends the wait; the occupant is not compared with the bodyguard found
  // above.
  for (int seat = 0; seat < ai_vehicle_seat_count(v); ++seat)
    if (vehicle_get_turret(v, seat) && ai_vehicle_occupant(v, seat)) return DONE;
  return RUNNING;
}

// Gives 0 when no bodyguard is within 35 m, 1 when he is in place and 2 when he is still to come.
// In a vehicle, in place means riding the same one, a looser test than the manned turret of
// bodyguard_decision.
int bodyguard_wait_state(const npc* n) {
  npc* protectee = const_cast<npc*>(n);
  const object* guard = n ? activity_services_get().nearest_bodyguard(protectee) : nullptr;
  if (!guard || dist_sq(guard, n) >= BODYGUARD_FAR_SQUARED) return 0;
  const vehicle* v = ridden(n);
  if (!v) return dist_sq(guard, n) <= BODYGUARD_NEAR_SQUARED ? 1 : 2;
  const human* h = guard->type == OBJECT_TYPE_HUMAN ? static_cast<const human*>(guard) : nullptr;
  return h && ridden(h) == v ? 1 : 2;
}

// Returns the group handle, or -1 when the squad is in no convoy or has nobody ahead of it. The
// handle is also kept in the follow state, where convoy_action::update and
// leave_convoy_action::update find it; a failed lookup leaves the stored one alone.
int32_t ai_convoy_group_join(npc* n) {
  object_squad* s = squad_of(n);
  object_convoy* c = s ? convoy_find_by_squad(s->handle) : nullptr;
  if (!c) return -1;
  object_squad* ahead = squad_from_handle(convoy_member_ride_squad(s->handle));
  // With no squad of its own to ride behind, a member follows the convoy's lead squad. The lead
  // squad would then be following itself, which the next test turns into -1.
  if (!ahead) ahead = squad_from_handle(convoy_lead_squad(c));
  if (!ahead || ahead == s) return -1;
  const int32_t group = follow_group_join(s, ahead, FOLLOW_KIND_CONVOY);
  follow_of(n).convoy_group = group;
  return group;
}

// ---- wait for squad ----

wait_for_squad_action::wait_for_squad_action() : civilian_row_action("wait_for_squad_action") {}

// Offered to a leader on foot only; wait_for_squad_vehicle_action asks the same price of a leader
// in a vehicle, so the two exclude each other.
int wait_for_squad_action::base_cost(npc* n, const ai_goal_context&) { return leads(n) && !ridden(n) ? 200 : NA; }

int wait_for_squad_action::enter(npc* n, const ai_action* previous) {
  if (!leads(n)) return FAILED;
  if (!squad_followers_gathered(n->ai_info->squad) && previous != this) ai_stop_moving(n->ai_info);
  return DONE;
}

int wait_for_squad_action::update(npc* n) {
  if (!leads(n)) return FAILED;
  // Not checked for null because leads() has just found the leader through this same squad.
  object_squad* s = squad_of(n);
  if (!squad_followers_gathered(s->handle)) return RUNNING;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    // Even when gathered, a living follower in the leader's own follow group holds him back while
    // its action sub-state is above zero.
    if (m && m != n && !m->is_dead() && ai_follow_group_leader(m) == n && m->action_sub_state > 0) return RUNNING;
  }
  return DONE;
}

// ---- wait for squad vehicle ----

wait_for_squad_vehicle_action::wait_for_squad_vehicle_action() : civilian_row_action("wait_for_squad_vehicle_action") {}

int wait_for_squad_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = ridden(n);
  return leads(n) && v && npc_can_use_vehicle(v, n, 0) ? 200 : NA;
}

int wait_for_squad_vehicle_action::enter(npc* n, const ai_action*) { return leads(n) && ridden(n) ? DONE : FAILED; }

int wait_for_squad_vehicle_action::update(npc* n) {
  vehicle* v = ridden(n);
  if (!leads(n) || !v) return FAILED;
  if (squad_members_aboard(n->ai_info->squad)) return DONE;
  // missing: the handbrake here; the drive's route is dropped and its speed held at a crawl, which
  // stops the car.
  ai_drive_clear_route(&v->ai_drive);
  // Repeated on every waiting update, so the crawl limit holds until the last living member is
  // aboard.
  vehicle_ai_set_max_speed(v, 0.01f);
  return RUNNING;
}

// ---- wait for bodyguards ----

wait_for_bodyguards_action::wait_for_bodyguards_action() : civilian_row_action("wait_for_bodyguards_action") {}

int wait_for_bodyguards_action::enter(npc* n, const ai_action* previous) {
  if (previous != this) ai_stop_moving(n->ai_info);
  // Restarted on every entry, so the first decision comes at least a second later.
  timestamp_set_random(follow_of(n).recheck_timer, RECHECK_MIN_MS, RECHECK_MAX_MS);
  return DONE;
}

int wait_for_bodyguards_action::update(npc* n) {
  timestamp& t = follow_of(n).recheck_timer;
  // Between checks the step just keeps running; a timer that was never set does not block, and the
  // decision is made at once.
  if (timestamp_valid(t) && !timestamp_elapsed(t)) return RUNNING;
  timestamp_set_random(t, RECHECK_MIN_MS, RECHECK_MAX_MS);
  return bodyguard_decision(n);
}

wait_bodyguards_vehicle_action::wait_bodyguards_vehicle_action()
    : civilian_row_action("wait_bodyguards_vehicle_action") {}

int wait_bodyguards_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = ridden(n);
  if (!v) return FAILED;
  // Coming back from this same action keeps the running timer, so repeated entries cannot keep
  // pushing the decision off.
  if (previous != this) {
    ai_drive_clear_route(&v->ai_drive);
    timestamp_set_random(follow_of(n).recheck_timer, RECHECK_MIN_MS, RECHECK_MAX_MS);
  }
  return DONE;
}

int wait_bodyguards_vehicle_action::update(npc* n) {
  if (!ridden(n)) return FAILED;
  timestamp& t = follow_of(n).recheck_timer;
  if (timestamp_valid(t) && !timestamp_elapsed(t)) return RUNNING;
  // Set again before deciding, so a RUNNING answer is looked at afresh after 1 to 1.5 s.
  timestamp_set_random(t, RECHECK_MIN_MS, RECHECK_MAX_MS);
  return bodyguard_decision(n);
}

// ---- follow leader ----

follow_leader_action::follow_leader_action() : civilian_row_action("follow_leader_action") {}

// Only a leader on foot can be followed this way; once he rides, the passenger steps take over.
int follow_leader_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                    const ai_plan_node*) {
  npc* leader = leader_of(n);
  if (!leader || leader == n || ridden(leader)) return NA;
  step.objects[0] = leader->handle;
  return 1000;
}

void follow_leader_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (n->ai_info) follow_of(n).plan_target = step.objects[0];
}

int follow_leader_action::enter(npc* n, const ai_action*) {
  npc* leader = leader_of(n);
  if (!leader || leader == n || leader->is_dead()) return FAILED;
  if (!ai_follow_group_join(n, leader, FOLLOW_KIND_SPRING)) return FAILED;
  look_around_while_moving(n);
  return DONE;
}

int follow_leader_action::update(npc* n) {
  npc* leader = leader_of(n);
  if (!leader || leader == n) return FAILED;
  // Failing here gives up the follow while the leader shakes off a projectile, the very case in
  // which watch_leader_action offers itself.
  if (shaking_off(leader)) return FAILED;
  // Once the leader is in a vehicle the walk is over: DONE if this follower can use it as a
  // passenger, FAILED if not.
  if (vehicle* v = ridden(leader)) return npc_can_use_vehicle(v, n, 1) ? DONE : FAILED;
  human_refresh_alert_timer(n, ALERT_KEEP_MS, human_action_timer_running(leader));
  const int32_t group = follow_of(n).group;
  // The stored group is checked against the present leader first, so after a change of leader the
  // follower takes no step towards the old one.
  if (!follow_group_has_target(group, leader->handle) || !follow_step_on_foot(group, n)) return FAILED;
  look_around_while_moving(n);
  return RUNNING;
}

int follow_leader_action::exit(npc* n, const ai_action* next) {
  if (next != this) ai_follow_group_leave(n);
  return DONE;
}

// ---- watch leader ----

watch_leader_action::watch_leader_action() : civilian_row_action("watch_leader_action") {}

int watch_leader_action::base_cost(npc* n, const ai_goal_context&) {
  npc* leader = leader_of(n);
  // 990 lies just below the 1000 of follow_leader_action, so standing and watching is the cheaper
  // step while the leader shakes off a projectile.
  return leader && leader != n && !ridden(leader) && shaking_off(leader) ? 990 : NA;
}

int watch_leader_action::enter(npc* n, const ai_action*) {
  npc* leader = leader_of(n);
  if (!leader || leader == n) return FAILED;
  ai_stop_moving(n->ai_info);
  n->look_target = leader->handle;
  return DONE;
}

// Has no end of its own; it runs until the planner moves on to something else.
int watch_leader_action::update(npc*) { return RUNNING; }

// ---- riding ----

int riding_action::enter(npc* n, const ai_action*) { return ridden(n) ? mount_seat_turret(n) : FAILED; }

int riding_action::update(npc* n) {
  // missing: the gunner update of a seat's turret; a rider only sits.
  return ridden(n) ? RUNNING : FAILED;
}

passenger_of_squadmate_action::passenger_of_squadmate_action() : riding_action("passenger_of_squadmate_action") {}

// Picks the nearest vehicle driven by a squadmate that has a passenger seat for this NPC. Leaders
// get NA, because they are the ones others ride with. The vehicle goes into objects[0] and its
// driver into objects[1], which on_plan_adopted reads back.
int passenger_of_squadmate_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                             const ai_goal_context& context, const ai_plan_node*) {
  object_squad* s = squad_of(n);
  if (!s || leads(n)) return NA;
  const bool chasing = ai_goal_of_class(context.goal, "chase_target_goal");
  vehicle* own = ridden(n);
  vehicle* best = nullptr;
  float best_d = 0.0f;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    vehicle* v = m && m != n ? ridden(m) : nullptr;
    if (!v) continue;
    // Already riding with this squadmate at the wheel settles the choice at once, without the seat
    // and chase tests below.
    if (v == own && vehicle_get_driver(v) == m) {
      best = v;
      break;
    }
    // Only the squadmate in seat 0 counts, so each vehicle is considered through its driver and
    // not again for every passenger.
    if (vehicle_get_occupant(v, 0) != m || !npc_can_use_vehicle_seat(v, n, 1)) continue;
    if (chasing && !chases_or_waits(m)) continue;  // a chase rides only with drivers that chase too
    const float d = v == own ? 0.0f : vector3_distance_squared(v->position, n->position);
    if (!best || d < best_d) {
      best = v;
      best_d = d;
    }
  }
  if (!best) return NA;
  // A vehicle the NPC is not in yet needs both facts in the world state, so that reaching and
  // boarding it are planned before the ride.
  if (best != own) {
    ai_world_state_set(candidate, WS_AT_VEHICLE);
    ai_world_state_set(candidate, WS_IN_VEHICLE);
  }
  step.objects[0] = best->handle;
  human* driver = vehicle_get_driver(best);
  step.objects[1] = driver ? driver->handle : OBJECT_HANDLE_NONE;
  return 510;
}

// The chosen vehicle becomes the vehicle task, which the boarding steps ahead of this one read.
void passenger_of_squadmate_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_passenger(n, step);
  follow_of(n).plan_target = step.objects[1];
}

passenger_action::passenger_action() : riding_action("passenger_action") {}

int passenger_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = ridden(n);
  return v && npc_can_use_vehicle(v, n, 1) ? 1000 : NA;
}

ride_with_human_action::ride_with_human_action() : riding_action("ride_with_human_action") {}

namespace {

// The escort-driver test: a passenger seat for the NPC and a driver that is an allied NPC whose
// squad's target is the human.
bool escort_driver_vehicle(npc* n, vehicle* v, const human* target) {
  if (!v || !npc_can_use_vehicle_seat(v, n, 1)) return false;
  human* d = vehicle_get_driver(v);
  npc* dn = d && d->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(d) : nullptr;
  return dn && dn->ai_info && team_get_attitude(dn->team, n->team) == ATTITUDE_ALLIED &&
         ai_get_squad_target_object(dn->ai_info) == target;
}

}  // namespace

// Costs 500 for a seat in the target's own vehicle. Failing that, it costs 700 for a vehicle whose
// allied driver's squad has the same target: first the one the NPC sits in, then those it is aware
// of.
int ride_with_human_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context&,
                                      const ai_plan_node*) {
  human* target = human_of_object(ai_get_squad_target_object(n->ai_info));
  if (!target) return NA;
  vehicle* own = ridden(n);
  vehicle* v = ridden(target);
  int cost = 500;
  if (!v || !npc_can_use_vehicle_seat(v, n, 1)) {
    v = nullptr;
    // Within 20 m of the target, or while searching, the NPC does not turn to another driver's
    // vehicle.
    if (dist_sq(n, target) <= CATCH_UP_RANGE * CATCH_UP_RANGE || n->movement_state == HUMAN_STATE_SEARCHING) return NA;
    if (escort_driver_vehicle(n, own, target)) v = own;
    const ai_awareness* known = &n->ai_info->awareness;
    // Ends at the first vehicle that passes, in the order of the awareness list, with no
    // comparison of distances.
    for (ai_awareness_entry* e = ai_awareness_head(known, AI_AW_VEHICLE); !v && e;
         e = ai_awareness_next_entry(known, e))
      if (vehicle* k = vehicle_from_handle(e->handle); escort_driver_vehicle(n, k, target)) v = k;
    cost = 700;
  }
  if (!v) return NA;
  if (v != own) {
    ai_world_state_set(candidate, WS_AT_VEHICLE);
    ai_world_state_set(candidate, WS_IN_VEHICLE);
  }
  step.objects[0] = v->handle;
  return cost;
}

void ride_with_human_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_passenger(n, step);
}

// ---- escort vehicle ----

escort_vehicle_action::escort_vehicle_action() : civilian_row_action("escort_vehicle_action") {}

// A vehicle named as the goal's target costs 100, a human who rides one 5000, and a human on foot
// cannot be escorted by this step.
int escort_vehicle_action::plan_cost(ai_step_context& step, ai_world_state&, npc*, const ai_goal_context& goal,
                                     const ai_plan_node*) {
  object* t = goal.target;
  if (!t) return NA;
  step.objects[0] = t->handle;
  if (vehicle_from_object(t)) return 100;
  return ridden(human_of_object(t)) ? 5000 : NA;
}

void escort_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  object* t = object_from_handle(step.objects[0]);
  // A vehicle escorted directly stands for its driver.
  if (vehicle* v = vehicle_from_object(t)) t = vehicle_get_driver(v);
  follow_of(n).plan_target = t ? t->handle : OBJECT_HANDLE_NONE;
}

int escort_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = ridden(human_from_handle(follow_of(n).plan_target));
  if (!v || v->is_dead()) return FAILED;
  // The group is joined on a fresh entry only; exit keeps the membership when the same action
  // follows, so both sides must agree on this.
  if (previous != this && !ai_follow_group_join(n, v, 4)) return FAILED;
  look_around_while_moving(n);
  return DONE;
}

// The vehicle is found again through the escorted human on each update. If he gets out, or changes
// to a vehicle the group does not follow, the step fails.
int escort_vehicle_action::update(npc* n) {
  human* target = human_from_handle(follow_of(n).plan_target);
  vehicle* v = ridden(target);
  const int32_t group = follow_of(n).group;
  if (!v || v->is_dead() || !follow_group_has_target(group, v->handle)) return FAILED;
  // 9 is 3 m/s squared: when the vehicle is slower than that and has a place for this NPC, the
  // escort on foot is DONE and boarding can follow.
  if (!(n->human_state_flags & 0x10) && vector3_length_squared(v->linear_velocity) < 9.0f && may_board(n, v))
    return DONE;
  if (!follow_step_on_foot(group, n)) return FAILED;
  look_around_while_moving(n);
  return RUNNING;
}

int escort_vehicle_action::exit(npc* n, const ai_action* next) {
  if (next == this) return DONE;
  ai_follow_group_leave(n);
  n->ai_info->combat.burst_rounds = 0;
  return DONE;
}

// ---- escort simulated vehicle ----

escort_simulated_vehicle_action::escort_simulated_vehicle_action()
    : civilian_row_action("escort_simulated_vehicle_action") {}

int escort_simulated_vehicle_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n,
                                               const ai_goal_context& goal, const ai_plan_node*) {
  // For the squad's leader only; the other members are covered by follow_escort_simulated_rule at
  // the same cost.
  if (!squad_from_object(goal.target) || !leads(n)) return NA;
  step.objects[0] = goal.target->handle;
  return 100;
}

void escort_simulated_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  follow_of(n).plan_target = step.objects[0];
}

int escort_simulated_vehicle_action::enter(npc* n, const ai_action*) {
  look_around_while_moving(n);
  return DONE;
}

int escort_simulated_vehicle_action::update(npc* n) {
  const object_squad* s = squad_from_handle(follow_of(n).plan_target);
  // Holds only while the followed squad is virtual; once it loses that flag the step fails and a
  // new plan is needed.
  if (!s || !(s->squad_flags & SQUAD_VIRTUAL)) return FAILED;
  // A move is requested only beyond 5 m, and only if the current destination is not already near
  // the squad's position, so an unchanged walk is not restarted each update.
  if (vector3_distance_squared(n->position, s->position) > 25.0f &&
      !ai_move_destination_near(n->ai_info, s->position, 0.0625f, 1.0f))
    ai_move_to(n->ai_info, s->position, 2, -1, 1, nullptr);
  look_around_while_moving(n);
  return RUNNING;
}

// ---- move with human ----

move_with_human_action::move_with_human_action() : civilian_row_action("move_with_human_action") {}

int move_with_human_action::enter(npc* n, const ai_action* previous) {
  human* target = human_of_object(ai_get_squad_target_object(n->ai_info));
  if (!target || target->is_dead()) return FAILED;
  if (previous != this) {
    if (!ai_follow_group_join(n, target, object_is_player(target) ? 5 : FOLLOW_KIND_SMOOTH_FILE)) return FAILED;
    // The first catch-up check comes 1 s after entry; update then spaces the later ones 3 s apart.
    timestamp_set(follow_of(n).recheck_timer, RECHECK_MIN_MS);
  }
  look_around_while_moving(n);
  return DONE;
}

int move_with_human_action::update(npc* n) {
  object* target = ai_get_squad_target_object(n->ai_info);
  const int32_t group = follow_of(n).group;
  if (!target || !follow_group_has_target(group, target->handle)) return FAILED;
  const bool player = object_is_player(target);
  bool going_on = false;
  {
    // The flag is up only during the movement step and only within 15 m of a player. The inner
    // block lowers it before the result is looked at, so a failed step cannot leave it raised.
    follower_flag_scope flag(player && dist_sq(n, target) <= FLAG_RANGE_SQUARED);
    going_on = follow_step_on_foot(group, n);
  }
  if (!going_on) return FAILED;
  look_around_while_moving(n);
  timestamp& t = follow_of(n).recheck_timer;
  // The timer is set again whether or not the teleport works, so a refused one is tried again
  // after 3 s.
  if (player && timestamp_elapsed(t)) {
    timestamp_set(t, CATCH_UP_MS);
    move_with_human_catch_up(n, target);
  }
  return RUNNING;
}

int move_with_human_action::exit(npc* n, const ai_action*) {
  ai_follow_group_leave(n);
  n->ai_info->combat.burst_rounds = 0;
  if (g_follower_flag) {
    g_follower_flag = false;
    nav_override_switch_set(false);
  }
  return DONE;
}

namespace {

bool path_within(const npc* n, const vector3& point, float range) {
  if (vector3_distance_squared(n->position, point) > range * range) return false;
  // The rest of the path counts as well as the position: an NPC 8 m away whose route leads round a
  // block 30 m off is not within 20 m. With no points left, the position alone decides.
  for (int i = n->path.first; i < n->path.count; ++i)
    if (vector3_distance_squared(n->path.points[i].position, point) > range * range) return false;
  return true;
}

}  // namespace

// True only when the NPC was really moved. One whose position and remaining path stay within 20 m
// of the player is left to walk.
bool move_with_human_catch_up(npc* n, object* player) {
  if (!n || !player || path_within(n, player->position, CATCH_UP_RANGE)) return false;
  return nav_teleport_behind_camera(n);
}

// ---- convoy ----

convoy_action::convoy_action() : civilian_row_action("convoy_action") {}

int convoy_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                             const ai_plan_node*) {
  object_squad* s = squad_of(n);
  // Takes the vehicle that belongs to the squad, not the one ridden now, so a leader on foot can
  // plan to get in and drive it.
  vehicle* v = s && leads(n) ? vehicle_from_object(squad_get_vehicle(s)) : nullptr;
  if (!v || !npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE)) return NA;
  step.objects[0] = v->handle;
  return 100;
}

void convoy_action::on_plan_adopted(npc* n, const ai_step_context& step) { vehicle_step_adopt_as_driver(n, step); }

int convoy_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = ridden(n);
  // Only the occupant of seat 0 may run this step, since update sends drive requests for the
  // vehicle.
  if (!v || vehicle_get_occupant(v, 0) != n) return FAILED;
  mount_seat_turret(n);
  if (ai_convoy_group_join(n) < 0) return FAILED;
  if (previous != this) ai_drive_set_mode(&v->ai_drive, 1);
  return DONE;
}

int convoy_action::update(npc* n) {
  vehicle* v = ridden(n);
  object_squad* s = squad_of(n);
  // Asked on every update, so leaving the convoy ends the drive even though the stored group
  // handle may still exist.
  if (!v || !s || !convoy_member_in_convoy(s->handle)) return FAILED;
  const int32_t group = follow_of(n).convoy_group;
  // The group's target is read afresh because it can change; it has to be a squad, and not the
  // driver's own.
  object_squad* followed = squad_from_object(follow_group_target_of(group));
  if (!followed || followed == s) return FAILED;
  return follow_drive_in_convoy(n, v, group) ? RUNNING : FAILED;
}

// ---- leave convoy ----

leave_convoy_action::leave_convoy_action() : civilian_row_action("leave_convoy_action") {}

int leave_convoy_action::base_cost(npc* n, const ai_goal_context&) {
  object_squad* s = squad_of(n);
  return s && convoy_find_by_squad(s->handle) ? 1 : NA;
}

int leave_convoy_action::update(npc* n) {
  object_squad* s = squad_of(n);
  object_convoy* c = s ? convoy_find_by_squad(s->handle) : nullptr;
  if (!c) return FAILED;
  // The convoy is told first, then the follow group is left, and the handle is set to -1 last so
  // that it is not used for a second leave.
  convoy_member_left(s->handle, c);
  const int32_t group = follow_of(n).convoy_group;
  if (group >= 0) follow_group_leave(group, s->handle);
  follow_of(n).convoy_group = -1;
  return DONE;
}

// ---- rules ----

squad_row_rule::squad_row_rule(const char* class_name)
    : ai_production_rule(civilian_row_display_name(class_name), civilian_row_state(class_name, false),
                         civilian_row_state(class_name, true)) {}

// Free of charge and without conditions of its own; when it applies is left to the states of its
// row.
int defend_human_rule::base_cost(npc*, const ai_goal_context&) { return 0; }

// Twice the highest cost any step here asks (5000), so other ways of staying with the human are
// cheaper.
int move_with_human_unarmed_rule::base_cost(npc*, const ai_goal_context&) { return 10000; }

int drive_to_human_rule::base_cost(npc* n, const ai_goal_context&) {
  human* target = human_of_object(ai_get_squad_target_object(info_of(n)));
  if (!target || ridden(target)) return NA;
  // A searching NPC takes to driving from 20 m, others from 30 m: at 25 m only the searching one
  // gets 500.
  const float range = n->movement_state == HUMAN_STATE_SEARCHING ? 20.0f : 30.0f;
  return dist_sq(n, target) >= range * range ? 500 : NA;
}

int follow_escort_simulated_rule::base_cost(npc* n, const ai_goal_context& goal) {
  return squad_from_object(goal.target) && !leads(n) ? 100 : NA;
}
