/*
 * Plans and carries out journeys in cars and flyers with the NPC at the wheel, and prices a
 * squad's retreat to its perimeter. For a car, planning picks a vehicle and a reachable point on
 * the mesh or a road, adoption copies them into the NPC's vehicle_task, enter takes over the
 * driving and sets the speed cap, and update hands the destination to npc_vehicle_drive_to until
 * it stops returning RUNNING. A flyer skips the point search and reads its destination from the
 * squad's orders in enter. The destination, flags and speed cap in vehicle_task link these stages,
 * so they must run in that order.
 */
#include "ai/vehicle_actions/travel.h"

#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/flyer_slots.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "physics/vehicle_contact.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"
#include "world/nav_mesh_records.h"
#include "world/world.h"

namespace {

constexpr uint8_t NAV_CELL_BLOCKED_BITS = 0x08 | 0x10;
constexpr float BLOCKED_EXIT_STEP = 1.0f;
// Together with the 1 m step this limits the search to the first 256 m of the line.
constexpr int BLOCKED_EXIT_STEPS = 256;
constexpr float ZERO_EPSILON = 1e-7f;
constexpr float PEAK_SAMPLE_STEP = 5.0f;  // the terrain box is read on a 5 m grid

bool travel_goal_is(const npc* n, const char* row) { return ai_npc_current_goal_is(n, row); }
bool is_flyer(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_FLYER; }
bool special_roads(const npc* n) { return n && (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS); }

// Used to tell a goal without a position: a destination at the world's origin counts as not given.
bool is_zero(const vector3& p) {
  return std::fabs(p.x) < ZERO_EPSILON && std::fabs(p.y) < ZERO_EPSILON && std::fabs(p.z) < ZERO_EPSILON;
}

// The road point nearest the point within the radius; false when there is none.
bool road_near(const vector3& p, const npc* n, float radius, vector3* out) {
  vector3 nearest{0.0f, 0.0f, 0.0f};
  float param = -1.0f;
  if (!path_road_find_near(p, special_roads(n), &nearest, &param, radius, false, nullptr, nullptr, false)) return false;
  if (out) *out = nearest;
  return true;
}

bool cell_free(const vector3& p) {
  nav_handle handle;
  const nav_cell* c = nav_find_nearest_cell(p, NAV_MESH_VEHICLE, &handle, false, NAV_ALLOW_ALL, nullptr);
  return c && !(c->flags & NAV_CELL_BLOCKED_BITS);
}

// The first point in a free cell on the straight line from P toward the vehicle.
bool exit_blocked_cell_toward(const vector3& p, const vector3& toward, vector3* out) {
  // Points are tested at whole metres from p, and p itself is not tested because the caller knows
  // its cell is blocked. A line of 3.5 m is tested at 1, 2 and 3 m; one shorter than 1 m has no
  // test point and fails.
  const vector3 d = toward - p;
  const float length = vector3_length(d);
  // Coinciding points have no direction, and the length is divided by below.
  if (length <= 0.0f) return false;
  const int steps = std::min(BLOCKED_EXIT_STEPS, static_cast<int>(length / BLOCKED_EXIT_STEP));
  for (int i = 1; i <= steps; ++i) {
    const vector3 q = p + d * (static_cast<float>(i) * BLOCKED_EXIT_STEP / length);
    if (cell_free(q)) {
      *out = q;
      return true;
    }
  }
  return false;
}

// The goal's target point: its position, else its target object's; false with neither.
bool goal_target(const ai_goal_context& goal, vector3* out) {
  // A position given by the goal takes precedence over its target object.
  if (!is_zero(goal.destination)) {
    *out = goal.destination;
    return true;
  }
  if (!goal.target) return false;
  *out = goal.target->position;
  return true;
}

// The highest terrain point in the square round the flyer, read on a grid.
bool terrain_peak(const vector3& at, float* out) {
  // Tells the first readable sample, which is taken as it is, from later ones, which only raise
  // the peak. Unreadable samples are skipped, and with none readable the output stays untouched.
  bool any = false;
  for (float dx = -FLYER_LOW_BOX_HALF; dx <= FLYER_LOW_BOX_HALF; dx += PEAK_SAMPLE_STEP) {
    for (float dz = -FLYER_LOW_BOX_HALF; dz <= FLYER_LOW_BOX_HALF; dz += PEAK_SAMPLE_STEP) {
      float y = 0.0f;
      if (!terrain_height_at(at.x + dx, at.z + dz, false, &y, nullptr)) continue;
      *out = any ? std::max(*out, y) : y;
      any = true;
    }
  }
  return any;
}

float low_cruise_height(const vehicle* v) {
  const player* p = local_player_get();
  // With no local player, the flyer's own height takes the place of the player's.
  const float player_y = p ? p->position.y : v->position.y;
  float ground = 0.0f, peak = 0.0f;
  const bool ground_read = terrain_height_at(v->position.x, v->position.z, false, &ground, nullptr);
  // The peak is sampled only when the ground below could be read, because flyer_low_cruise_height
  // ignores the peak otherwise.
  const bool peak_read = ground_read && terrain_peak(v->position, &peak);
  return flyer_low_cruise_height(player_y, ground_read, ground, peak_read, peak);
}

bool may_drive(vehicle* v, const npc* n) { return v && npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_DRIVER); }

}  // namespace

// Tries, in order, the vehicle the NPC already drives, the one named by the goal, the one its duty
// assigns, and finally one it knows of. The result may be null, and a null goal only removes the
// second choice.
vehicle* ai_find_drivable_vehicle(const npc* n, const ai_goal_context* goal) {
  if (!n) return nullptr;
  vehicle* own = vehicle_task_ridden(n);
  // Riding along is not enough: the NPC must hold the driver's role and still be allowed to drive.
  if (own && vehicle_task_seat_role(n, own, VEHICLE_TASK_ROLE_DRIVER) == VEHICLE_TASK_ROLE_DRIVER && may_drive(own, n))
    return own;
  vehicle* candidates[2] = {goal ? vehicle_from_object(goal->vehicle) : nullptr,
                            n->ai_info ? vehicle_from_handle(n->ai_info->duty.assigned_vehicle) : nullptr};
  for (vehicle* v : candidates)
    if (v && !v->is_dead() && npc_can_use_vehicle_seat(v, n, VEHICLE_TASK_ROLE_DRIVER)) return v;
  return npc_find_known_drivable_vehicle(n);
}

// The distances are squared, so the factor 4 means twice as far. With the road 20 m from the
// point, a vehicle 30 m away takes the mesh point (900 < 1600) and one 50 m away takes the road
// (2500). With no road near, the mesh point is the only choice.
bool travel_takes_mesh_point(bool road_near_p, float vehicle_to_p_squared, float p_to_road_squared) {
  return !road_near_p || vehicle_to_p_squared < 4.0f * p_to_road_squared;
}

// Finds a point the vehicle can reach near p. road_at_ends begins as whether the vehicle itself is
// near a road and becomes true whenever the road point is chosen. On false neither the mesh nor a
// road offers a point, and the outputs are not to be used.
bool travel_point_choose(const vector3& p, const npc* n, const vehicle* v, vector3* out, bool* road_at_ends) {
  *out = p;
  *road_at_ends = road_near(v->position, n, TRAVEL_ROAD_NEAR, nullptr);
  // missing: the action nodes' vehicle drop points; the point is never inside one.
  vector3 road_point{0.0f, 0.0f, 0.0f};
  const bool road_near_p = road_near(p, n, TRAVEL_ROAD_NEAR, &road_point) &&
                           vector3_distance_squared(p, road_point) <= TRAVEL_ROAD_NEAR_SQUARED;
  nav_handle handle;
  const nav_cell* c = nav_find_nearest_cell(p, NAV_MESH_VEHICLE, &handle, true, NAV_ALLOW_ALL, nullptr);
  vector3 mesh_point = p;
  bool mesh_ok = c != nullptr;
  // A free cell keeps p itself as the mesh point. A blocked one moves it toward the vehicle until
  // a free cell is met, and fails if none is.
  if (c && (c->flags & NAV_CELL_BLOCKED_BITS)) mesh_ok = exit_blocked_cell_toward(p, v->position, &mesh_point);
  // Without a usable mesh point the road is taken however the distances compare.
  if (!mesh_ok) {
    if (!road_near_p) return false;
    *out = road_point;
    *road_at_ends = true;
    return true;
  }
  // With no road near, road_point may still be zero. That does no harm, since the first argument
  // then decides before the distances are looked at.
  if (travel_takes_mesh_point(road_near_p, vector3_distance_squared(v->position, p),
                              vector3_distance_squared(p, road_point))) {
    *out = mesh_point;
    return true;
  }
  *out = road_point;
  *road_at_ends = true;
  return true;
}

// A speed outside the range from FLYER_MIN_SPEED_CAP to the limit is replaced by the limit, then
// the slot's bound applies. Asking 50 with a limit of 40 and a bound of 30 gives 40, then 30. The
// bound must not be negative, or the clamp range would be reversed.
float flyer_speed_cap(float asked, float limit, float slot_bound) {
  float cap = asked >= FLYER_MIN_SPEED_CAP && asked <= limit ? asked : limit;
  return std::clamp(cap, -slot_bound, slot_bound);
}

// The height above the player is the least that is returned; terrain can only raise it. A known
// peak replaces the ground height right below the flyer.
float flyer_low_cruise_height(float player_y, bool terrain_read, float terrain_y, bool peak_read, float peak_y) {
  const float above_player = player_y + FLYER_LOW_ABOVE_PLAYER;
  if (!terrain_read) return above_player;
  if (peak_read) return std::max(above_player, peak_y + FLYER_LOW_ABOVE_PEAK);
  return std::max(above_player, terrain_y + FLYER_LOW_ABOVE_PLAYER);
}

// A destination off the road is approached by road only from a distance. A squared distance equal
// to TRAVEL_DIRECT_SQUARED still counts as far.
bool travel_follows_roads(bool roads_wanted, bool destination_on_road, bool flyer, float distance_squared) {
  if (flyer || !roads_wanted) return false;
  return destination_on_road || distance_squared >= TRAVEL_DIRECT_SQUARED;
}

// ---- goto with vehicle ----

goto_with_vehicle_action::goto_with_vehicle_action()
    : ai_action("goto with vehicle", ai_world_state_of({49}), ai_world_state_of({50})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

// Returns -1 when the step cannot be used: no vehicle, no target, a trip not worth taking, or no
// reachable point.
int goto_with_vehicle_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                        const ai_goal_context& goal, const ai_plan_node*) {
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  if (!v) return -1;
  const bool own =
      vehicle_task_ridden(n) == v && vehicle_task_seat_role(n, v, VEHICLE_TASK_ROLE_DRIVER) == VEHICLE_TASK_ROLE_DRIVER;
  // A vehicle the NPC does not yet drive adds being at it and being in it to the candidate state.
  // A driver already in the seat needs neither.
  if (!own) {
    ai_world_state_set(candidate, WS_AT_VEHICLE);
    ai_world_state_set(candidate, WS_IN_VEHICLE);
  }
  vector3 target;
  if (!goal_target(goal, &target)) return -1;
  // Fetching a vehicle must bring a gain of at least the goal's radius. With the target 100 m
  // away, the vehicle 90 m away and a radius of 20, the gain is 10 and the plan is refused. A
  // radius of zero turns the test off.
  if (!own && goal.radius > 0.0f &&
      vector3_distance(n->position, target) - vector3_distance(n->position, v->position) < goal.radius)
    return -1;
  vector3 point;
  bool road_at_ends = false;
  if (!travel_point_choose(target, n, v, &point, &road_at_ends)) return -1;
  // The step carries the vehicle, the chosen point and the road mark to on_plan_adopted.
  step.objects[0] = v->handle;
  step.position = point;
  step.word = road_at_ends ? VEHICLE_TASK_ROAD_AT_ENDS : 0;
  return TRAVEL_COST;
}

void goto_with_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  vehicle_step_adopt_as_driver(n, step);
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  t.destination = step.position;
  // The step's mark for roads at the ends becomes the task's wish to use roads, and all earlier
  // flags are dropped. The task's own VEHICLE_TASK_ROAD_AT_ENDS is set later, in enter, from the
  // final destination.
  t.flags = (step.word & VEHICLE_TASK_ROAD_AT_ENDS) ? VEHICLE_TASK_ROADS : 0;
  vector3 road_point;
  if (!road_near(t.destination, n, TRAVEL_ADOPT_ROAD_NEAR, &road_point)) return;
  // The destination moves to the road only if that point is nearer to it than the NPC is now, and
  // the NPC is more than TRAVEL_ADOPT_ROAD_MIN from the road point. Otherwise the trip would gain
  // nothing or be too short.
  const float road_to_destination = vector3_distance_squared(road_point, t.destination);
  if (road_to_destination < vector3_distance_squared(n->position, t.destination) &&
      vector3_distance_squared(n->position, road_point) > TRAVEL_ADOPT_ROAD_MIN * TRAVEL_ADOPT_ROAD_MIN)
    t.destination = road_point;
}

int goto_with_vehicle_action::enter(npc* n, const ai_action*) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || !vehicle_task_still_seated(n, v, VEHICLE_TASK_ROLE_DRIVER)) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  // A reference into the task, so a corrected cap is kept there for later steps as well.
  float& cap = vehicle_task_speed_cap(n->ai_info);
  // A negative or too high cap becomes the flyer limit. Other vehicles get the cap exactly as the
  // task holds it.
  if (is_flyer(v) && (cap < 0.0f || cap >= FLYER_SPEED_LIMIT)) cap = FLYER_SPEED_LIMIT;
  vehicle_ai_set_max_speed(v, cap);
  vehicle_task_take_seat_turret(n, v);
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  // Only this bit is worked out again, because adoption may have moved the destination; the wish
  // to use roads is kept.
  t.flags = static_cast<uint8_t>((t.flags & ~VEHICLE_TASK_ROAD_AT_ENDS) |
                                 (path_road_find_under(t.destination) ? VEHICLE_TASK_ROAD_AT_ENDS : 0));
  return AI_STATUS_DONE;
}

int goto_with_vehicle_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || !vehicle_task_still_seated(n, v, VEHICLE_TASK_ROLE_DRIVER)) return AI_STATUS_FAILED;
  npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
  const ai_vehicle_task& t = n->ai_info->vehicle_task;
  npc_drive_options options;
  options.arrival_radius = vehicle_task_arrival_radius(n->ai_info);
  vector3 destination = t.destination;
  bool roads = (t.flags & VEHICLE_TASK_ROADS) != 0;
  const bool with_human = travel_goal_is(n, "move_with_human_goal");
  // missing: the squads' bound object; the move-with-human drive goes to its destination.
  // The vehicle is marked as driving reinforcements exactly while that is its driver's goal.
  if (travel_goal_is(n, "reinforcement_goal"))
    v->ai_drive.request_flags |= AI_REQUEST_REINFORCEMENT;
  else
    v->ai_drive.request_flags &= static_cast<uint8_t>(~AI_REQUEST_REINFORCEMENT);
  // Decided anew in each update from the distance left, so a vehicle bound for a point off the
  // road leaves the roads once it is close enough.
  options.use_road = travel_follows_roads(roads, (t.flags & VEHICLE_TASK_ROAD_AT_ENDS) != 0, is_flyer(v),
                                          vector3_distance_squared(v->position, destination));
  if (travel_goal_is(n, "ambient_action_goal")) {
    // missing: the ambient actions' own point here; the destination stands for it.
    const bool near = vector3_distance_squared(v->position, destination) < TRAVEL_AMBIENT_NEAR_SQUARED;
    // The cap is written to the task as well as the vehicle, so it replaces the one that enter
    // applied.
    vehicle_task_speed_cap(n->ai_info) = near ? TRAVEL_AMBIENT_NEAR_CAP : TRAVEL_AMBIENT_CAP;
    vehicle_ai_set_max_speed(v, vehicle_task_speed_cap(n->ai_info));
  }
  const int result = npc_vehicle_drive_to(n, v, destination, options);
  vehicle_step_count_drive(result);
  // Applies to success and failure alike, but only when this was the plan's last step and the NPC
  // was not moving with a human. The action is then suspended for TRAVEL_SUSPEND_MS.
  if (result != AI_STATUS_RUNNING && !with_human && npc_step_is_last(n))
    ai_planner_suspend_action(&n->ai_info->planner, this, TRAVEL_SUSPEND_MS);
  return result;
}

// Ending the drive counts as done only if the NPC is still riding in the vehicle.
int goto_with_vehicle_action::exit(npc* n, const ai_action*) {
  return vehicle_task_ridden(n) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

// ---- goto with flyer ----

goto_with_flyer_action::goto_with_flyer_action()
    : ai_action("goto with flyer", ai_world_state_of({49}), ai_world_state_of({50})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int goto_with_flyer_action::base_cost(npc* n, const ai_goal_context& goal) { return flyer_only_base_cost(n, goal); }

int goto_with_flyer_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!is_flyer(v)) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  float limit = FLYER_SPEED_LIMIT;
  // An ordinary flyer gets its cruise height from a slot held under its handle. A low flyer takes
  // no slot here and works out its height from the player and the terrain.
  if (!npc_vehicle_flag(n, VCF_FLIES_LOW)) {
    v->ai_drive.flyer_cruise_height = flyer_slot_take(v->handle, v->ai_drive.flyer_default_height);
  } else {
    // The flyer's low-flight flag is its flag bit 4.
    if (flyer* f = flyer_from_object(v)) f->flyer_flags |= FLYER_AI_FLAG;
    limit = FLYER_LOW_SPEED_LIMIT;
    // The low height is worked out only on a fresh start; when the action follows itself the flyer
    // keeps the height it had.
    if (previous != this) v->ai_drive.flyer_cruise_height = low_cruise_height(v);
  }
  float& cap = vehicle_task_speed_cap(n->ai_info);
  // Read after the slot is taken above, so that the bound belongs to the slot the flyer now has.
  cap = flyer_speed_cap(cap, limit, flyer_slot_speed_bound(v->handle));
  vehicle_ai_set_max_speed(v, cap);
  vehicle_task_take_seat_turret(n, v);
  const orders* o = squad_get_orders(ai_get_squad(n->ai_info));
  // The orders are read once here and their position copied, so changed orders take effect at the
  // next enter and not during the flight.
  if (!o) return AI_STATUS_FAILED;
  n->ai_info->vehicle_task.destination = o->position;
  return AI_STATUS_DONE;
}

int goto_with_flyer_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  if (!is_flyer(v)) return AI_STATUS_FAILED;
  npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
  npc_drive_options options;
  options.arrival_radius = FLYER_ARRIVAL_RADIUS;
  options.use_road = false;
  const int result = npc_vehicle_drive_to(n, v, n->ai_info->vehicle_task.destination, options);
  vehicle_step_count_drive(result);
  return result;
}

// ---- vehicle > def perimeter ----

namespace {

// Another squad member drives the character's vehicle.
bool squadmate_drives(const npc* n, const vehicle* v, const object_squad* s) {
  // Seat 0 is the driver's. The NPC driving the vehicle itself does not count as a squadmate
  // driving.
  const human* d = v ? vehicle_get_occupant(v, 0) : nullptr;
  if (!d || d == n || !s) return false;
  // The count is limited by the array's size too, so a larger member_count cannot read past the
  // members.
  for (int i = 0; i < s->member_count && i < SQUAD_MEMBERS_MAX; ++i)
    if (s->members[i] == d->handle) return true;
  return false;
}

bool leader_at_orders(const npc* n, const human* leader, object_squad* s) {
  const orders* o = squad_get_orders(s);
  if (!o) return false;
  const object* target = orders_get_target(o);
  // An object the orders point at wins over their fixed position, so the test follows a moving
  // target.
  const vector3 point = target ? target->position : o->position;
  const float r =
      ai_get_squad_leader_or_player(n->ai_info, true) ? DEF_PERIMETER_AT_ORDERS : DEF_PERIMETER_AT_ORDERS_ALONE;
  return vector3_distance_squared(leader->position, point) <= r * r;
}

}  // namespace

retreat_def_perimeter_vehicle_rule::retreat_def_perimeter_vehicle_rule()
    : ai_production_rule("vehicle > def perimeter", ai_world_state_of({50}), ai_world_state_of({152})) {}

// MINIMAL: the activities subsystem: the courier chase activity; no squad is tracked by it.
int retreat_def_perimeter_vehicle_rule::base_cost(npc* n, const ai_goal_context&) {
  // The answer is either 100 or -1, the value with which plan_cost above refuses a step.
  if (!n || !n->ai_info) return 100;
  object_squad* s = ai_get_squad(n->ai_info);
  const vehicle* own = vehicle_from_handle(n->vehicle_handle);
  const human* leader = s ? human_from_handle(squad_get_leader(s)) : nullptr;
  // The rule applies at once if a squadmate drives the NPC's vehicle, the NPC is driving, there is
  // no leader other than itself, or the leader is at least the set distance away. The tests below
  // can thus rely on a leader, and so on a squad.
  if (squadmate_drives(n, own, s) || n->movement_state == HUMAN_ACTION_STATE_DRIVING || !leader || leader == n ||
      vector3_distance_squared(leader->position, n->position) >= DEF_PERIMETER_LEADER_NEAR_SQUARED)
    return 100;
  vehicle* leader_vehicle = vehicle_from_object(human_get_vehicle(leader));
  // With a leader on foot nearby, the rule applies only once the leader has reached the place of
  // the orders.
  if (!leader_vehicle) return leader_at_orders(n, leader, s) ? 100 : -1;
  // If the NPC may ride in the leader's vehicle as a passenger, the rule is refused; otherwise it
  // applies.
  return npc_can_use_vehicle(leader_vehicle, n, VEHICLE_TASK_ROLE_PASSENGER) ? -1 : 100;
}
