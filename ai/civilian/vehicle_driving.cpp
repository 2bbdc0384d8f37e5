/*
 * Drives AI vehicles to a goal and works their turrets. A caller repeats npc_vehicle_drive_to
 * until it reports arrival or failure; each call checks the retry time, tipping and arrival, then
 * plans a route if there is none, replans a stale one, sets the braking and follows the route.
 * Ground vehicles search for a route in turn, while flyers take a road route or a line of points.
 * The vehicle's ai_drive record carries the route, timers, override and failure counts between
 * calls. The turret functions aim at the NPC's target, a given point or straight ahead, and fire
 * when the checks allow it.
 */
#include "ai/civilian/vehicle_driving.h"

#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/combat/combat_fire.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/driving/drive_slots.h"
#include "ai/driving/route_nodes.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_path_request.h"
#include "ai/navigation/road_search.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/aim_checks.h"
#include "ai/turn_arcs.h"
#include "ai/vehicle_drive_services.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/path_road.h"

// Braking starts once the goal lies within the stopping distance v * v / (2 * a), raised to a
// floor. At speed 20 with deceleration 5 that is 400 / 10 = 40, if the floor is lower. A zero,
// negative or NaN deceleration gives the floor.
drive_braking drive_braking_plan(float speed, float max_decel, float goal_distance, bool flyer) {
  drive_braking b;
  const float floor = flyer ? DRIVE_BRAKE_MIN_DISTANCE_FLYER : DRIVE_BRAKE_MIN_DISTANCE;
  const float raw = max_decel > 0.0f ? speed * speed / (2.0f * max_decel) : floor;
  b.distance = std::isfinite(raw) ? std::fmax(raw, floor) : floor;
  b.braking = goal_distance <= b.distance;
  if (!b.braking) return b;
  if (goal_distance >= DRIVE_BRAKE_MIN_DISTANCE) {
    // The even deceleration that stops exactly at the goal: speed 20 with 30 to go gives 400 / 60,
    // about 6.7.
    b.decel = speed * speed / (2.0f * goal_distance);
    // The root of distance times deceleration stays below the speed from which full braking could
    // just stop in time, the root of twice that product. The minimum of 1 keeps the vehicle
    // creeping forward.
    b.target_speed = std::fmax(std::sqrt(goal_distance * std::fmax(max_decel, 0.0f)), 1.0f);
  } else {
    // This close to the goal the division by the distance would give huge values, so the vehicle
    // brakes fully to a standstill.
    b.decel = max_decel;
    b.target_speed = 0.0f;
  }
  return b;
}

// Without braking only the flag is cleared and the old stop_decel and stop_speed stay in the
// record; AI_DRIVE_STOPPING tells whether they hold.
void drive_braking_apply(ai_drive_record* r, const drive_braking& b) {
  if (!r) return;
  r->braking_distance = b.distance;
  r->braking = b.braking ? 1 : 0;
  if (!b.braking) {
    r->drive_flags &= static_cast<uint8_t>(~AI_DRIVE_STOPPING);
    return;
  }
  r->braking_decel = b.decel;
  r->braking_target_speed = b.target_speed;
  r->drive_flags |= AI_DRIVE_STOPPING;
  r->stop_decel = b.decel;
  r->stop_speed = b.target_speed;
}

// Fills out with the start, the turn points, evenly spaced points on the line from the last of
// these, and the goal. The caller's array must hold DRIVE_DIRECT_WAYPOINTS_MAX + 2 points. Turn
// points keep their own height; the points after them take the start's.
int drive_direct_path_points(const vector3& start, const vector3& goal, const vector3* turns, int turn_count,
                             vector3* out) {
  int count = 0;
  out[count++] = start;
  if (turn_count > DRIVE_DIRECT_WAYPOINTS_MAX) turn_count = DRIVE_DIRECT_WAYPOINTS_MAX;
  for (int i = 0; turns && i < turn_count; ++i) out[count++] = turns[i];
  const vector3 last = out[count - 1];
  const vector3 flat{goal.x - last.x, 0.0f, goal.z - last.z};
  const float d = vector3_length(flat);
  if (d > DRIVE_DIRECT_FAR) {
    // Rounding down after taking off 10 keeps the last spaced point at least 10 m short of the
    // goal.
    int n = static_cast<int>((d - 10.0f) / DRIVE_DIRECT_STEP);
    // Turn points and spaced points share one limit, so each turn point leaves room for one spaced
    // point fewer.
    if (n > DRIVE_DIRECT_WAYPOINTS_MAX - turn_count) n = DRIVE_DIRECT_WAYPOINTS_MAX - turn_count;
    const vector3 dir = flat * (1.0f / d);
    for (int i = 1; i <= n; ++i) {
      const vector3 p = last + dir * (DRIVE_DIRECT_STEP * static_cast<float>(i));
      out[count++] = {p.x, start.y, p.z};
    }
  }
  out[count++] = {goal.x, start.y, goal.z};
  return count;
}

// Automobiles get their default input and flyers lose their throttle; other vehicles are left as
// they are.
void vehicle_ai_release_controls(vehicle* v) {
  if (!v) return;
  if (automobile* car = automobile_from_handle(v->handle)) {
    automobile_update_default_input(car);
    return;
  }
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) v->ai_drive.flyer_throttle = 0.0f;
}

// Moves the old lead 1 / smooth of the way to the target's velocity: with smooth 4, an old value
// of 8 and a velocity of 0 give (8 * 3 + 0) / 4 = 6. The lower limit of 1 prevents a division by
// zero and takes over the velocity unsmoothed.
vector3 vehicle_turret_lead(const vector3& old_lead, const vector3& target_velocity, float smooth) {
  const float s = smooth >= 1.0f ? smooth : 1.0f;  // also catches NaN
  return (old_lead * (s - 1.0f) + target_velocity) * (1.0f / s);
}

vector3 vehicle_turret_idle_aim(const vector3& position, const vector3& forward) {
  return position + forward * TURRET_IDLE_AIM_AHEAD;
}

// ---- the drive ----

namespace {

bool is_flyer(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_FLYER; }
bool has_route(const ai_drive_record& r) { return r.mode == AI_DRIVE_MODE_ON; }

// The random span spreads out the replans of vehicles that got their routes at the same time.
void refresh_later(ai_drive_record& r) {
  timestamp_set(r.route_refresh_time, random_int_range(DRIVE_REFRESH_MIN_MS, DRIVE_REFRESH_MAX_MS));
}

// Also ends an override, so the next drive call plans afresh to the caller's own target.
void clear_route(ai_drive_record& r) {
  ai_drive_clear_route(&r);
  ai_drive_set_mode(&r, AI_DRIVE_MODE_OFF);
  r.override_active = 0;
}

// A new route replaces the old one and the vehicle drives it.
void adopt_route(ai_drive_record& r, route_node* route, const route_request& request) {
  ai_drive_clear_route(&r);
  ai_drive_set_route(&r, route);
  r.request = request;
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  refresh_later(r);
  drive_braking_apply(&r, drive_braking{});
}

// missing: the destruction records' stage counts as the AI reads them; every building counts one
// stage, so no known building keeps a route off disabled cells.
int building_stage_count(const object*) { return 1; }
bool building_enterable(const object* o) { return o != nullptr; }

int32_t retry_ms(const vehicle* v) { return is_flyer(v) ? DRIVE_RETRY_FLYER_MS : DRIVE_RETRY_MS; }

// The kind matters later: a remembered failure without a start marks the vehicle unreachable
// again, the other kinds do not.
int32_t failure_kind_of(int32_t status) {
  if (status == NAV_REQUEST_NO_START) return FAILED_NO_START;
  if (status == NAV_REQUEST_NO_GOAL) return FAILED_NO_END;
  return FAILED_NO_ROUTE;
}

// Vehicles take turns at searching: one may plan only when the request answers with its own
// handle, and otherwise asks again on a later call.
bool planning_turn(vehicle* v) { return vehicle_ai_request_planning_turn(v) == v->handle; }

// The route's current segment has both its points in one place.
bool degenerate_segment(const ai_drive_record& r) {
  if (r.segments.entry_count <= 0) return false;
  const drive_segment& s = r.segments.entries[0];
  return vector3_distance_squared(s.points[0], s.points[1]) < DRIVE_DEGENERATE_SQ;
}

// While the vehicle follows a road whose point nearest the goal lies within the road's width of
// it (plus 2.5 m), the route is due for a replan now.
void road_goal_refresh(ai_drive_record& r, const vector3& goal) {
  if (!(r.request.flags & ROUTE_ROAD_FOLLOWING)) return;
  const object_path_road* road = path_road_from_handle(r.request.road);
  if (!road) return;
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, goal, &nearest, true);
  if (p < 0.0f) return;
  if (vector3_distance_xz(goal, nearest) <= path_road_get_value_at(road, p) + DRIVE_ROAD_GOAL_MARGIN)
    timestamp_set(r.route_refresh_time, 0);
}

// The distance is the level straight line to the goal, not the length of route left.
void apply_braking(vehicle* v, float d) {
  ai_drive_record& r = v->ai_drive;
  float speed = 0.0f;
  vehicle_get_forward_speed(v, &speed);
  drive_braking_apply(&r, drive_braking_plan(speed, r.max_braking_decel, d, is_flyer(v)));
}

// Step 6: the first plan, with its grace while it keeps failing.
int plan_step(vehicle* v, const vector3& goal, const int32_t* cells, uint16_t word, uint8_t byte, bool use_road) {
  ai_drive_record& r = v->ai_drive;
  const int planned = vehicle_ai_plan_path(v, goal, cells, word, byte, use_road);
  if (planned == DRIVE_PLAN_WAITING) return DRIVE_REQUEST_DRIVING;
  if (planned == DRIVE_PLAN_BUILT) {
    r.planning_wait = timestamp{};
    r.replan_failures = 0;
    return -1;
  }
  // The first failure starts a grace during which the drive still reports that it is under way.
  // The time is counted from the end of the grace, so the subtraction makes a failure more than
  // DRIVE_PLAN_RESTART_MS after the grace began start a new one.
  if (!timestamp_valid(r.planning_wait) ||
      timestamp_time_since(r.planning_wait) > DRIVE_PLAN_RESTART_MS - DRIVE_PLAN_GRACE_MS) {
    timestamp_set(r.planning_wait, DRIVE_PLAN_GRACE_MS);
    return DRIVE_REQUEST_DRIVING;
  }
  if (!timestamp_elapsed(r.planning_wait)) return DRIVE_REQUEST_DRIVING;
  // The grace is used up: the retry time holds back further drives and the caller learns of the
  // failure.
  vehicle_drive_retry_set(v, retry_ms(v));
  return DRIVE_REQUEST_FAILED;
}

}  // namespace

int npc_vehicle_drive_to(npc* n, vehicle* v, const vector3& target, const npc_drive_options& o) {
  if (!v) return DRIVE_REQUEST_FAILED;
  ai_drive_record& r = v->ai_drive;
  // 1. The drive retry time.
  if (!vehicle_drive_retry_passed(v)) {
    if (npc_ignores_vehicle_reuse_delay(n, v)) {
      if (is_flyer(v)) return DRIVE_REQUEST_DRIVING;
    } else {
      // Setting planning_wait to now makes it a grace already used up, so a plan that fails in
      // this call reports failure at once.
      timestamp_set(r.npc_use_time2, 0);
      timestamp_set(r.planning_wait, 0);
    }
  }
  // 2. The goal and the options.
  const vector3 goal = r.override_active ? r.override_target : target;
  uint16_t word = DRIVE_OPTION_ALWAYS;
  // Crossing disabled cells takes precedence; the caller's option counts only when crossing was
  // not asked for or is refused.
  const bool cross = o.cross_disabled || (n && (n->npc_flags[0] & NPC_F0_DRIVES_DISABLED));
  if (cross && npc_route_may_cross_disabled_cells(n ? n->ai_info : nullptr))
    word |= DRIVE_OPTION_CROSS_DISABLED;
  else if (o.caller_option)
    word |= DRIVE_OPTION_CALLER;
  const uint8_t byte = o.plan_turns ? DRIVE_OPTION_PLAN_TURNS : 0;
  r.special_roads = n && (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS) ? 1 : 0;
  // 3 and 4. The distance; a ground vehicle on its side or roof never arrives.
  const float d = vector3_distance_xz(v->position, goal);
  // Tested before arrival, so a tipped vehicle reports that it is under way even within the
  // arrival radius. Its route is kept.
  if (!is_flyer(v) && v->orientation.up.y < DRIVE_TIPPED_UP) {
    vehicle_ai_release_controls(v);
    return DRIVE_REQUEST_DRIVING;
  }
  // 5. Arrival.
  if (d <= o.arrival_radius) {
    clear_route(r);
    vehicle_ai_release_controls(v);
    return DRIVE_REQUEST_ARRIVED;
  }
  // 6. The first plan.
  bool built_now = false;
  if (!has_route(r)) {
    const int planned = plan_step(v, goal, o.cells, word, byte, o.use_road);
    if (planned >= 0) return planned;
    built_now = true;
  }
  // 7. Driving the route.
  if (degenerate_segment(r)) {
    clear_route(r);
    return DRIVE_REQUEST_DRIVING;
  }
  // A route built in this call is left alone; near a road goal it would otherwise be due at once
  // and be searched twice in one call.
  if (!built_now) road_goal_refresh(r, goal);
  // A running override or replan lock holds the refresh back, and the old route is driven on.
  if (timestamp_valid(r.route_refresh_time) && timestamp_elapsed(r.route_refresh_time) && !r.override_active &&
      !timestamp_valid(r.replan_lock)) {
    const int replanned = vehicle_ai_replan_path(v, goal, o.cells, word, byte, o.use_road);
    // Only failures raise the count, as a wait for the planning turn stops at the first test.
    // Until enough failures come without a successful replan between them, the vehicle keeps
    // driving its old route.
    if (replanned == DRIVE_PLAN_FAILED && ++r.replan_failures >= DRIVE_REPLAN_FAILURES) {
      r.replan_failures = 0;
      vehicle_drive_retry_set(v, retry_ms(v));
      clear_route(r);
      vehicle_ai_release_controls(v);
      return DRIVE_REQUEST_FAILED;
    }
    if (replanned == DRIVE_PLAN_BUILT) r.replan_failures = 0;
  }
  if (!o.keep_speed)
    apply_braking(v, d);
  else
    drive_braking_apply(&r, drive_braking{});
  // The route is followed only when the stuck handling answers false, and after the braking
  // figures for this call are set.
  if (!drive_slot_stuck_update(v, &r)) vehicle_ai_follow_route(v);
  return DRIVE_REQUEST_DRIVING;
}

namespace {

// The destination cannot be reached from where the vehicle stands: the driving record's flag, and
// the vehicle rules' off-mesh mark the recovery goal reads.
void mark_unreachable(vehicle* v) {
  v->ai_drive.request_flags |= AI_REQUEST_UNREACHABLE;
  if (ai_vehicle_status* s = ai_vehicle_status_take(v->handle)) s->off_navmesh = true;
}

}  // namespace

// Makes the first route to a goal. Flyers go straight to the direct path, without a planning turn
// or remembered failures. DRIVE_PLAN_WAITING means that it is another vehicle's turn, and nothing
// has been searched yet.
int vehicle_ai_plan_path(vehicle* v, const vector3& goal, const int32_t* cells, uint16_t word, uint8_t byte,
                         bool use_road) {
  if (!v) return DRIVE_PLAN_FAILED;
  if (is_flyer(v)) return vehicle_ai_build_direct_path(v, byte, goal, use_road);
  ai_drive_record& r = v->ai_drive;
  const bool remember = !vehicle_route_failures_ignored(v);
  if (remember) {
    // Looked up before asking for a turn, so a route known to fail costs neither a turn nor a
    // search.
    if (const failed_route* f = vehicle_ai_find_failed_route(&r, v->position, goal)) {
      if (f->kind == FAILED_NO_START) mark_unreachable(v);
      return DRIVE_PLAN_FAILED;
    }
  }
  if (!planning_turn(v)) return DRIVE_PLAN_WAITING;
  (void)word;  // missing: the mesh search's option word
  route_request request;
  int32_t status = 0;
  route_node* route = vehicle_ai_search_route(v, goal, cells, use_road, &request, &status);
  if (!route) {
    if (status == NAV_REQUEST_NO_START) mark_unreachable(v);
    if (remember) vehicle_ai_remember_failed_route(&r, v->position, goal, failure_kind_of(status));
    return DRIVE_PLAN_FAILED;
  }
  r.override_active = 0;
  adopt_route(r, route, request);
  return DRIVE_PLAN_BUILT;
}

// Unlike the first plan, this neither reads nor records failed routes, and a failed search leaves
// the current route in place.
int vehicle_ai_replan_path(vehicle* v, const vector3& goal, const int32_t* cells, uint16_t word, uint8_t byte,
                           bool use_road) {
  if (!v) return DRIVE_PLAN_FAILED;
  if (is_flyer(v)) return vehicle_ai_build_direct_path(v, byte, goal, use_road);
  ai_drive_record& r = v->ai_drive;
  if (!planning_turn(v)) return DRIVE_PLAN_WAITING;
  (void)word;
  // Set before the search, so a failed one is not repeated on every call; a successful one gets a
  // random time from adopt_route instead.
  timestamp_set(r.route_refresh_time, DRIVE_REPLAN_REFRESH_MS);
  route_request request;
  int32_t status = 0;
  route_node* route = vehicle_ai_search_route(v, goal, cells, use_road, &request, &status);
  if (!route) {
    if (status == NAV_REQUEST_NO_START) mark_unreachable(v);
    return DRIVE_PLAN_FAILED;
  }
  // An override outlasts a replan, while a first plan ends it.
  const uint8_t keep_override = r.override_active;
  adopt_route(r, route, request);
  r.override_active = keep_override;
  return DRIVE_PLAN_BUILT;
}

int vehicle_ai_build_direct_path(vehicle* v, uint8_t byte, const vector3& goal, bool use_road) {
  if (!v) return DRIVE_PLAN_FAILED;
  ai_drive_record& r = v->ai_drive;
  vector3 start = v->position;
  float ground = 0.0f;
  // The start is lowered to the terrain, and the straight path's points take their height from it.
  if (terrain_height_at(start.x, start.z, true, &ground, nullptr)) start.y = ground;
  if (use_road) {
    route_request request;
    int32_t status = 0;
    if (route_node* route = vehicle_ai_search_route(v, goal, nullptr, true, &request, &status)) {
      // A route found without following a road is of no use here; it is released and the straight
      // path is built instead.
      if (request.flags & ROUTE_ROAD_FOLLOWING) {
        adopt_route(r, route, request);
        return DRIVE_PLAN_BUILT;
      }
      route_node_list_release(&route);
    }
  }
  vector3 turns[DRIVE_DIRECT_WAYPOINTS_MAX];
  const int turn_count = (byte & DRIVE_OPTION_PLAN_TURNS) ? vehicle_turn_arc_points(v, goal, turns) : 0;
  // The two extra places are for the start and the goal.
  vector3 points[DRIVE_DIRECT_WAYPOINTS_MAX + 2];
  const int count = drive_direct_path_points(start, goal, turns, turn_count, points);
  route_request request;
  route_request_init(&request);
  route_node* route = vehicle_ai_path_from_points(&request, points, count);
  if (!route) return DRIVE_PLAN_FAILED;
  adopt_route(r, route, request);
  return DRIVE_PLAN_BUILT;
}

// Uses the same refresh test as the drive's own replanning step, and also counts a missing vehicle
// or route as stale.
bool vehicle_ai_route_stale(const vehicle* v) {
  if (!v) return true;
  const ai_drive_record& r = v->ai_drive;
  if (!has_route(r)) return true;
  return timestamp_valid(r.route_refresh_time) && timestamp_elapsed(r.route_refresh_time) && !r.override_active &&
         !timestamp_valid(r.replan_lock);
}

bool npc_route_may_cross_disabled_cells(const npc_ai_info* info) {
  if (!info) return true;
  const ai_awareness* a = &info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_BUILDING); e; e = ai_awareness_next_entry(a, e)) {
    object* building = object_from_handle(e->handle);
    if (building && !building_enterable(building) && building_stage_count(building) >= 2) return false;
  }
  return true;
}

// True for the vehicle of a running vrail activity, or when the first occupant is an NPC that
// stays in the vehicle and is no ambient pedestrian. Such a vehicle searches again even where a
// route has failed before.
bool vehicle_route_failures_ignored(const vehicle* v) {
  if (!v) return false;
  object_handle rail = OBJECT_HANDLE_NONE;
  // The services are function pointers that may be unset, so each is tested before its call.
  if (activity_services_get().vrail_running && activity_services_get().vrail_running() &&
      activity_services_get().vrail_vehicle_handle && activity_services_get().vrail_vehicle_handle(&rail) &&
      rail == v->handle)
    return true;
  const human* first = vehicle_get_next_occupant(v, 0);
  const npc* n = first && first->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(first) : nullptr;
  return n && (n->npc_flags[2] & NPC_F2_STAYS_IN_VEHICLE) && !(n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN);
}

bool npc_ignores_vehicle_reuse_delay(const npc* n, const vehicle* v) {
  if (!n) return false;
  if ((n->npc_flags[2] & NPC_F2_STAYS_IN_VEHICLE) && !(n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN)) return true;
  if (n->npc_flags[2] & (NPC_F2_VEHICLE_CREW | NPC_F2_GUN_CREW)) return true;
  // Any NPC passes in a flyer, so during the retry time an NPC's flyer waits in the first step of
  // the drive instead of planning.
  if (v && is_flyer(v)) return true;
  return ai_npc_current_goal_is(n, "drive_to_location_goal");
}

// ---- the road escape ----

bool road_find_escape_point(object_path_road* road, const vehicle* v, vector3* out, const vector3& danger) {
  if (!road || !v || !out || road->node_count < 2) return false;
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, v->position, &nearest, true);
  if (p < 0.0f) return false;
  road_search s = road_search_open();
  // The whole part of a road parameter is a node index: 3.6 lies between nodes 3 and 4, and both
  // start the search at their distance from the vehicle. At the last node both are the same.
  const int below = static_cast<int>(p);
  const int above = below + 1 < road->node_count ? below + 1 : below;
  for (int node : {below, above})
    path_road_relax_edge(static_cast<uint16_t>(node), danger, road, nullptr, -1,
                         vector3_distance(v->position, road->nodes[node].position), &s, true, false);
  const float far2 = ROAD_ESCAPE_FROM_DANGER * ROAD_ESCAPE_FROM_DANGER;
  const float off2 = ROAD_ESCAPE_FROM_VEHICLE * ROAD_ESCAPE_FROM_VEHICLE;
  for (int at = road_search_take_least(&s); at >= 0; at = road_search_take_least(&s)) {
    const road_search_item item = s.items[at];
    object_path_road* r = path_road_from_handle(item.road);
    if (!r) continue;
    const vector3& node = r->nodes[item.node].position;
    if (vector3_distance_squared(node, danger) > far2 && vector3_distance_squared(node, v->position) > off2) {
      // The point lies on the side of the node the search came from along this road.
      float side = 0.0f;
      // Node 7 reached from node 6 of the same road gives a parameter between 6.75 and 7. Reached
      // any other way, the point lies toward the next node, or back from the road's last one.
      if (item.previous_road == r->handle)
        side = item.previous_node < item.node ? -1.0f : 1.0f;
      else
        side = item.node + 1 < r->node_count ? 1.0f : -1.0f;
      float param = static_cast<float>(item.node) + side * random_float_range(0.0f, 0.25f);
      param = param < 0.0f ? 0.0f : param;
      *out = path_road_get_point_at(r, param);
      // The random part may not bring the point back within either distance.
      if (vector3_distance_squared(*out, danger) <= far2 || vector3_distance_squared(*out, v->position) <= off2)
        *out = node;
      return true;
    }
    road_search_relax_neighbours(&s, at, danger, 0);
  }
  return false;
}

// ---- vehicle turrets ----

namespace {

// The lead vector kept for the turret at its vehicle's attachment point.
vector3* lead_of(turret* t, vehicle* v) {
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS && i < AI_VEHICLE_TURRET_SLOTS; ++i) {
    if (v->attachments[i].turret != t->handle) continue;
    ai_vehicle_status* s = ai_vehicle_status_take(v->handle);
    return s ? &s->turret_lead[i] : nullptr;
  }
  return nullptr;
}

bool turret_works(turret* t, vehicle* v) {
  if (!t || !weapon_from_object(turret_get_primary_weapon(t))) return false;
  if (vector3* lead = lead_of(t, v)) *lead = vector3{};
  if (!turret_is_usable(t, false) || v->orientation.up.y < DRIVE_TIPPED_UP) return false;
  // Flyers need no ground contact, but an automobile must have a wheel on the ground.
  if (is_flyer(v)) return true;
  automobile* car = automobile_from_handle(v->handle);
  return !car || automobile_any_wheel_on_ground(car);
}

bool is_artillery(const vehicle* v) {
  return v->info && v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK;
}

bool is_tank_vehicle(const vehicle* v) {
  return v->info && (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK || is_artillery(v));
}

// The seat the vehicle's own occupant table gives the character, seated or leaving; -1 none. The
// characters' seat kinds do not say yet which seats count as using the vehicle.
int occupied_seat(const vehicle* v, const npc* n) {
  const int index = vehicle_get_seat_index(n, &v->interaction);
  if (index < 0) return -1;
  const vehicle_occupant& o = v->interaction.occupants[index];
  return o.role == OCCUPANT_SEATED || o.role == OCCUPANT_LEAVING ? o.seat : -1;
}

// A target riding in a vehicle moves with that vehicle, so the vehicle's velocity counts.
vector3 target_velocity(human* e) {
  if (vehicle* ev = vehicle_from_handle(e->vehicle_handle)) return ev->linear_velocity;
  return e->velocity;
}

}  // namespace

// Only the turret's registered operator may work it. False also covers a target that is merely
// tracked, as the update then returns 0.
bool npc_operate_vehicle_turret(npc* n, vehicle* v, bool use_point, const ai_awareness_entry* target_record,
                                bool fire_at_unseen, const vector3& point) {
  if (!n || !v || (n->npc_flags[2] & NPC_F2_TURRET_USE_DISABLED)) return false;
  turret* t = vehicle_get_turret(v, occupied_seat(v, n));
  if (!t || t->operator_handle != n->handle) return false;
  return npc_vehicle_turret_update(n, t, v, use_point, target_record, fire_at_unseen, point) != 0;
}

// Returns 0 when the turret cannot work or only tracks an enemy whose location the NPC does not
// know, and 2 when it was aimed under full control, whether or not it fired.
int npc_vehicle_turret_update(npc* n, turret* t, vehicle* v, bool use_point, const ai_awareness_entry* target_record,
                              bool fire_at_unseen, const vector3& point) {
  if (!n || !v || !turret_works(t, v)) return 0;
  human* e = human_get_target(n);
  // A dead target counts as none, so the turret turns to the given point or back to rest.
  if (e && e->is_dead()) e = nullptr;
  npc_ai_info* info = n->ai_info;
  const vector3 ahead = vehicle_turret_idle_aim(v->position, v->orientation.forward);
  object* building = object_from_handle(info ? info->awareness.look.target_handle : OBJECT_HANDLE_NONE);
  const bool building_target =
      is_tank_vehicle(v) && !is_artillery(v) && building && !human_of(building) && building_stage_count(building) >= 2;
  (void)building_target;  // missing: the mounted fire's building flag
  // The turret follows the enemy but holds its fire until the awareness list has its location,
  // unless the caller allows firing at unseen targets.
  if (e && info && !ai_awareness_find_object(&info->awareness, e, AI_AW_ENEMY_LOCATION) && !fire_at_unseen) {
    vector3 aim = e->position;
    ai_aim_point(&info->awareness, &aim, e, nullptr, nullptr, false);
    turret_set_aim_target(t, aim);
    return 0;
  }
  vector3 aim = ahead;
  if (!e) {
    if (!use_point) {
      turret_set_aim_target(t, ahead);
      return 2;
    }
    // A target record takes precedence over the bare point.
    aim = target_record ? target_record->position : point;
  } else {
    aim = e->position;
    if (info) ai_aim_point(&info->awareness, &aim, e, nullptr, nullptr, false);
    weapon* w = weapon_from_object(turret_get_primary_weapon(t));
    vector3* lead = lead_of(t, v);
    if (w && w->winfo && w->winfo->ammo_type == AMMO_THROWN && lead)
      *lead = vehicle_turret_lead(*lead, target_velocity(e), ai_tweaks_get().tank_turret_smooth);
  }
  // While the NPC has recently been hit, its aim is thrown off by a random offset and no shot is
  // fired.
  const bool spraying = info && ai_timer_running(info->combat.recently_hit);
  if (spraying) {
    const vector3 dir = vector3_normalized_safe(
        vector3{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)});
    aim = aim + dir * random_float_range(TURRET_SPRAY_MIN, TURRET_SPRAY_MAX);
  }
  // The test uses the aim after any random offset. A turret with limited travel that cannot reach
  // it returns to face ahead and does not fire.
  if (!(t->flags & TURRET_F_FULL_CIRCLE) && !turret_can_aim_at(t, aim)) {
    turret_set_aim_target(t, ahead);
    return 2;
  }
  turret_set_aim_target(t, aim);
  if (spraying) return 2;
  // missing: the weapon rows' minimum range; an artillery tank fires at any distance.
  if (e)
    combat_try_fire_mounted_weapon(n, t, e, false);
  else
    combat_try_fire_mounted_weapon_at_point(n, t, aim, false);
  return 2;
}

// The NPC must already be inside the vehicle. Without a given turret, the one belonging to its
// seat is taken.
bool npc_mount_vehicle_turret(turret* t, vehicle* v, npc* n) {
  if (!n || !v || !human_is_in_vehicle(n, v) || (n->npc_flags[2] & NPC_F2_TURRET_USE_DISABLED)) return false;
  if (!t) t = vehicle_get_turret(v, vehicle_get_human_seat_key(v, n));
  if (!t || !turret_is_usable(t, true)) return false;
  return human_mount_turret(n, t, true, false);
}
