/*
 * Gets vehicles out of trouble in two planner actions: one steers a vehicle back to the vehicle
 * navigation mesh, the other moves it to the side of its road. A request lives in two places, the
 * flags of v->ai_drive and the vehicle's ai_vehicle_status, so it is read from either and has to
 * be cleared in both. In each action enter checks the request and drops old routes on a fresh
 * start, update works in small steps until the request is gone, and exit withdraws it once another
 * action follows. Timers, the kept navigation cell and the stuck reference live in the NPC's
 * vehicle_task, which therefore carries the progress from one update to the next.
 */
#include "ai/vehicle_actions/recovery.h"

#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/route_segments.h"
#include "ai/driving/speed_steering.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/crews.h"
#include "ai/vehicle_actions/passengers.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "base/geometry.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_mover_navpoint.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/path_road.h"
#include "world/nav_mesh_records.h"
#include "world/world.h"

namespace {

constexpr uint8_t NAV_CELL_BLOCKED_BITS = 0x08 | 0x10;
constexpr float FRAME_SECONDS = 1.0f / 30.0f;
// Advances along the road's node parameter for the second, third and fourth route point. They add
// up: from p = 2 going up the road the points lie at 2.25, 2.35 and 2.6.
constexpr float P1_STEP = 0.25f, P2_STEP = 0.1f, P3_STEP = 0.25f;
// Distance a point is pushed past the road's end for each unit of node parameter that clamping cut
// off.
constexpr float BEYOND_END_PER_STEP = 25.0f, BEYOND_END_PER_STEP_P2 = 10.0f;
constexpr float ROADSIDE_MARGIN = 1.0f;

// The found status is made writable so that the clear functions can reset its flags. Null means
// there is no status, and callers test for it.
ai_vehicle_status* status_of(const vehicle* v, bool take) {
  if (!v) return nullptr;
  return take ? ai_vehicle_status_take(v->handle) : const_cast<ai_vehicle_status*>(ai_vehicle_status_find(v->handle));
}

// The off-mesh request: the driving record's unreachable flag, or the vehicle rules' off-mesh mark.
bool off_mesh(const vehicle* v) {
  const ai_vehicle_status* s = status_of(v, false);
  return (v->ai_drive.request_flags & AI_REQUEST_UNREACHABLE) || (s && s->off_navmesh);
}

// Both marks have to go: off_mesh is true while either one stands, and update would carry on
// recovering.
void clear_off_mesh(vehicle* v) {
  v->ai_drive.request_flags &= static_cast<uint8_t>(~AI_REQUEST_UNREACHABLE);
  if (ai_vehicle_status* s = status_of(v, false)) s->off_navmesh = false;
}

bool pull_request(const vehicle* v) {
  const ai_vehicle_status* s = status_of(v, false);
  return (v->ai_drive.manoeuvre_flags & AI_MANOEUVRE_ALARMED) || (s && s->pull_over);
}

// The timer is reset with the flags because pull_timer prefers it whenever it is valid. An old
// elapsed one left behind would make enter refuse the next request.
void clear_pull_request(vehicle* v) {
  v->ai_drive.manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_ALARMED);
  v->ai_drive.action_timer = timestamp{};
  if (ai_vehicle_status* s = status_of(v, false)) s->pull_over = false;
}

// The pull-over timer: the driving record's, else the driver's duty timer the vehicle rules set.
const timestamp& pull_timer(const npc* n, const vehicle* v) {
  // The driving record's timer wins when valid, and is also the answer when the NPC has no
  // ai_info, so the duty timer is reached only through a valid pointer.
  if (timestamp_valid(v->ai_drive.action_timer) || !n->ai_info) return v->ai_drive.action_timer;
  return n->ai_info->duty.pull_over_timer;
}

void hold_still(vehicle* v) {
  vehicle_ai_release_controls(v);
  vehicle_stop_motion(v->handle);
}

// The route nodes and the planned segments are cleared together. The mesh recovery tests the nodes
// and the pull-over tests the segments, so one left behind would be driven on.
void clear_routes(vehicle* v) {
  ai_drive_clear_route(&v->ai_drive);
  drive_segments_clear(&v->ai_drive.segments);
}

// One frame along the vehicle's route.
void drive_route(vehicle* v) {
  // The stuck handling comes first; when it returns true the normal driving step is skipped for
  // this frame.
  if (!ai_drive_stuck_update(v)) ai_drive_step(v, FRAME_SECONDS);
}

bool cell_free(const nav_cell* c) { return c && !(c->flags & NAV_CELL_BLOCKED_BITS); }

// missing: the vehicles' own navigation cell; the recovery step keeps the cell the vehicle's route
// request stood in when the step began (clearing the route resets it).
nav_cell* stored_cell(const npc* n) {
  const int32_t* cells = n->ai_info->vehicle_task.crew.vehicle_cells;
  // Both halves at -1 mean that no cell is kept.
  if (cells[0] == -1 && cells[1] == -1) return nullptr;
  // The 64-bit handle is kept as two 32-bit halves, low half first. Going through uint32_t
  // prevents sign extension: a low half of -2 would otherwise fill the upper 32 bits with ones and
  // spoil the high half.
  const nav_handle h = static_cast<nav_handle>(static_cast<uint32_t>(cells[0])) |
                       static_cast<nav_handle>(static_cast<uint32_t>(cells[1])) << 32;
  return nav_cell_from_handle(h);
}

// Writes the same halves to the task's copy and to the route request, so both name one start cell.
// The cell must not be null.
void store_cell(npc* n, vehicle* v, const nav_cell* c) {
  const nav_handle h = nav_cell_to_handle(c);
  int32_t* kept = n->ai_info->vehicle_task.crew.vehicle_cells;
  kept[0] = v->ai_drive.request.start_cells[0] = static_cast<int32_t>(static_cast<uint32_t>(h));
  kept[1] = v->ai_drive.request.start_cells[1] = static_cast<int32_t>(static_cast<uint32_t>(h >> 32));
}

// The nearest point of the cell's three edges to the position, in the plane at the position's height.
bool nearest_edge_point(const nav_cell* c, const vector3& p, vector3* out) {
  // Negative means no edge measured yet. On a tie the earlier edge is kept. The output may already
  // hold an earlier edge's point when a later edge cannot be read, so it counts only on a true
  // return.
  float best = -1.0f;
  for (int e = 0; e < 3; ++e) {
    vector3 a, b;
    if (!nav_cell_edge_points(c, e, &a, &b)) return false;
    vector2 q;
    // The 2D points carry world x in x and world z in y.
    const float d = segment_closest_point_2d(q, vector2{a.x, a.z}, vector2{b.x, b.z}, vector2{p.x, p.z});
    if (best >= 0.0f && d >= best) continue;
    best = d;
    *out = vector3{q.x, p.y, q.y};
  }
  return best >= 0.0f;
}

bool carries_player(vehicle* v) {
  const player* p = local_player_get();
  return p && vehicle_contains_human(v, p);
}

// A free point 30 m along one of the vehicle's axes.
bool probe_free_point(const vehicle* v, vector3* out) {
  // The order is the preference: ahead, behind, right, left, and the first free point wins.
  const vector3 axes[4] = {v->orientation.forward, v->orientation.forward * -1.0f, v->orientation.right,
                           v->orientation.right * -1.0f};
  for (const vector3& axis : axes) {
    const vector3 q = v->position + axis * NAVMESH_PROBE;
    nav_handle h;
    if (cell_free(nav_find_nearest_cell(q, NAV_MESH_VEHICLE, &h, false, NAV_ALLOW_ALL, nullptr))) {
      *out = q;
      return true;
    }
  }
  return false;
}

// SEEK_TARGET comes with a filled-in target to drive to, SEEK_ON_MESH means a free cell was found
// for the vehicle's own position and stored, and SEEK_STUCK means every search failed.
enum seek_result { SEEK_TARGET, SEEK_ON_MESH, SEEK_STUCK };

// Step 8's search for a way back.
seek_result seek_target(npc* n, vehicle* v, vector3* target) {
  // The kept cell is tried first. If its edge is more than 10 m away, or cannot be read, the
  // searches below take over.
  if (const nav_cell* c = stored_cell(n)) {
    vector3 edge;
    if (nearest_edge_point(c, v->position, &edge) && navmesh_return_point(v->position, edge, target)) {
      // The edge point carries the vehicle's height, so the target is moved to terrain height.
      // When the terrain cannot be read, y keeps the value it started with.
      float y = target->y;
      if (terrain_height_at(target->x, target->z, false, &y, nullptr)) target->y = y;
      return SEEK_TARGET;
    }
  }
  nav_handle h;
  vector3 moved;
  const nav_cell* c = nav_find_nearest_cell(v->position, NAV_MESH_VEHICLE, &h, true, NAV_ALLOW_ALL, &moved);
  if (cell_free(c)) {
    store_cell(n, v, c);
    return SEEK_ON_MESH;
  }
  // Reached with a cell only when that cell is blocked; then the four points 30 m out are tried.
  // With no cell at all the probe is skipped.
  if (c && probe_free_point(v, target)) return SEEK_TARGET;
  // The last resort is a box reaching 50 m each way from the vehicle. The search writes the target
  // itself, and the cell it also returns is not needed here.
  nav_cell* boxed = nullptr;
  const vector3 half{NAVMESH_BOX_HALF, NAVMESH_BOX_HALF, NAVMESH_BOX_HALF};
  if (nav_find_cell_in_box(v->position, NAV_MESH_VEHICLE, half, target, &boxed)) return SEEK_TARGET;
  return SEEK_STUCK;
}

void install_direct_route(npc* n, vehicle* v, const vector3& target) {
  const vector3 points[2] = {v->position, target};
  // The new route is built before the old one is cleared, so a failed build leaves the driving
  // record as it was. The caller's step timer then decides when the next attempt comes.
  route_node* route = ai_drive_route_from_points(&v->ai_drive.request, points, 2);
  if (!route) return;
  ai_drive_clear_route(&v->ai_drive);
  ai_drive_set_route(&v->ai_drive, route);
  timestamp_set_random(v->ai_drive.repath_timer, 500, 1000);
  ai_vehicle_crew_state& c = n->ai_info->vehicle_task.crew;
  n->ai_info->vehicle_task.pursuit_point = target;
  nav_handle h;
  const nav_cell* cell = nav_find_nearest_cell(target, NAV_MESH_VEHICLE, &h, true, NAV_ALLOW_ALL, nullptr);
  // The pursuit cell uses the same two-half layout as the kept cell, with -1 in both halves for
  // none.
  const nav_handle ch = cell ? nav_cell_to_handle(cell) : NAV_HANDLE_NONE;
  c.pursuit_cells[0] = ch == NAV_HANDLE_NONE ? -1 : static_cast<int32_t>(static_cast<uint32_t>(ch));
  c.pursuit_cells[1] = ch == NAV_HANDLE_NONE ? -1 : static_cast<int32_t>(static_cast<uint32_t>(ch >> 32));
  // Starts the stuck check along with the route: update compares the vehicle's position with this
  // one when the 5 seconds are over.
  timestamp_set(c.stuck_check_timer, RECOVERY_STUCK_MS);
  c.stuck_check_position = v->position;
}

// A recovery step done: counted for the exit line.
int recovered() {
  ++vehicle_crew_stats_get().recoveries;
  return AI_STATUS_DONE;
}

// The request is dropped and a replan asked for even when the vehicle was not set burning, for
// example because the player rides in it. RUNNING is returned, and if update runs again with no
// new request it ends as done.
int recover_stuck(npc* n, vehicle* v) {
  recovery_set_stuck_vehicle_burning(v);
  clear_off_mesh(v);
  npc_ask_replan(n);
  return AI_STATUS_RUNNING;
}

}  // namespace

// Example: a vehicle at (0, 0, 0) and an edge point at (6, 0, 8) give a squared distance of 100,
// which still passes. The direction is (0.6, 0, 0.8) and the result (12, 0, 16). The height is the
// edge point's.
bool navmesh_return_point(const vector3& vehicle_position, const vector3& edge_point, vector3* out) {
  const vector3 d{edge_point.x - vehicle_position.x, 0.0f, edge_point.z - vehicle_position.z};
  const float dsq = d.x * d.x + d.z * d.z;
  if (dsq > NAVMESH_EDGE_NEAR_SQUARED) return false;
  // A vehicle exactly on the edge has no direction, so the edge point itself is returned and the
  // division by zero is avoided.
  const vector3 dir = dsq > 0.0f ? d * (1.0f / std::sqrt(dsq)) : vector3{0.0f, 0.0f, 0.0f};
  *out = edge_point + dir * NAVMESH_BEYOND_EDGE;
  return true;
}

bool recovery_set_stuck_vehicle_burning(vehicle* v) {
  if (!v || v->is_dead() || vehicle_engine_on_fire(v) || carries_player(v)) return false;
  vehicle_catch_fire(v, false);
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human != OBJECT_HANDLE_NONE) object_ask_replan(object_from_handle(o.human));
  return true;
}

// Example: with a half-width of 4 and a vehicle 2 wide the limit is 5. A distance of exactly 5 is
// not yet beside the road.
bool vehicle_beside_road(float d, float road_half_width, float vehicle_width) {
  return d > road_half_width + vehicle_width * 0.5f;
}

bool pull_off_lane_nodes(const object_path_road* road, float p, float sign, int* from, int* to) {
  if (!road || road->node_count < 2 || !from || !to) return false;
  // Example: p = 2.3 gives nodes 2 to 3 going up (floor of 3.55) and 3 to 2 going down (ceiling of
  // 1.05). At p = 2.8 going up the near node 3 is passed over and the piece runs from 3 to 4. The
  // clamp ranges differ by direction so that the node before the end also stays on the road.
  const int last = road->node_count - 1;
  if (sign > 0.0f) {
    *to = std::clamp(static_cast<int>(std::floor(p + PULL_OFF_LANE_STEP)), 1, last);
    *from = *to - 1;
  } else {
    *to = std::clamp(static_cast<int>(std::ceil(p - PULL_OFF_LANE_STEP)), 0, last - 1);
    *from = *to + 1;
  }
  return true;
}

bool pull_off_route_points(const object_path_road* road, float p, float sign, const vector3& start, float vehicle_width,
                           vector3 out[4]) {
  if (!road || road->node_count < 1) return false;
  const float last = static_cast<float>(road->node_count - 1);
  const vector3 up{0.0f, 1.0f, 0.0f};
  out[0] = start;
  // What clamping cuts off is summed over the three steps. With the last node at 4 and p = 3.9
  // going up, the sum grows 0.15, 0.25, 0.5, and the last point lands 12.5 past the road's end.
  float overflow = 0.0f;
  float param = p;
  const float steps[3] = {P1_STEP, P2_STEP, P3_STEP};
  for (int i = 0; i < 3; ++i) {
    const float wanted = param + sign * steps[i];
    param = std::clamp(wanted, 0.0f, last);
    overflow += std::fabs(wanted - param);
    const vector3 t = path_road_get_tangent_at(road, param);
    // The tangent is flattened so that a slope neither shortens the sideways offset nor tilts it.
    const vector3 flat = vector3_normalized_xz_safe(vector3{t.x, 0.0f, t.z});
    // Swapping the cross product's operands keeps the offset on the same hand of travel. A tangent
    // along +z gives +x going up the road and -x going down.
    const vector3 side = sign > 0.0f ? vector3_cross(up, flat) : vector3_cross(flat, up);
    const float value = path_road_get_value_at(road, param);
    // The first point keeps to the lane, the later two lie off the road. With a value of 4 and a
    // width of 2 their offset is 6, one more than the 5 that vehicle_beside_road asks to be
    // exceeded.
    const float o =
        i == 0 ? drive_lane_side_offset(value, vehicle_width) : value + vehicle_width * 0.5f + ROADSIDE_MARGIN;
    const float beyond = overflow * (i == 1 ? BEYOND_END_PER_STEP_P2 : BEYOND_END_PER_STEP);
    out[i + 1] = path_road_get_point_at(road, param) + side * o + flat * (sign * beyond);
  }
  return true;
}

// ---- get back on navmesh ----

get_back_on_navmesh_action::get_back_on_navmesh_action()
    : ai_action("get back on navmesh", ai_world_state_of({49}), ai_world_state_of({66})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int get_back_on_navmesh_action::base_cost(npc*, const ai_goal_context&) { return RECOVERY_COST; }

int get_back_on_navmesh_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v || !off_mesh(v)) return AI_STATUS_FAILED;
  // When the action follows itself, the timers, the kept cell and the route carry on. Resetting
  // them would restart the stuck check each time.
  if (previous != this) {
    ai_vehicle_task& t = n->ai_info->vehicle_task;
    timestamp_set_random(t.step_timer, 0, 1000);
    t.pursuit_point = v->position;
    t.crew.stuck_check_position = v->position;
    t.crew.stuck_check_timer = timestamp{};
    // The request's cells are saved before clear_routes, which resets them.
    t.crew.vehicle_cells[0] = v->ai_drive.request.start_cells[0];
    t.crew.vehicle_cells[1] = v->ai_drive.request.start_cells[1];
    clear_routes(v);
  }
  return AI_STATUS_DONE;
}

int get_back_on_navmesh_action::update(npc* n) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
  // The vehicle stands still while someone is getting out, and nothing below may move it. A
  // pending passenger exit does not hold it.
  if (vehicle_occupant_leaving(v) && !vehicle_passenger_exit_pending(v)) {
    hold_still(v);
    return AI_STATUS_RUNNING;
  }
  // A burning vehicle is not brought back: its request is dropped, and the off_mesh test below
  // then ends the action.
  if (vehicle_engine_on_fire(v)) {
    clear_off_mesh(v);
    npc_ask_replan(n);
  }
  // A car on a building's lane is where it can drive.
  if (vehicle_find_mover_navpoint(v, nullptr)) clear_off_mesh(v);
  if (!off_mesh(v)) return recovered();
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  // The kept cell is tested on every pass, while the search of the whole mesh below waits for the
  // step timer.
  if (const nav_cell* c = stored_cell(n); c && nav_cell_contains_point(c, v->position)) {
    clear_off_mesh(v);
    return recovered();
  }
  // The timer is not set again here, so when nothing is found the same elapsed timer also lets the
  // target search further down run in this call.
  if (timestamp_elapsed(t.step_timer)) {
    nav_handle h;
    if (const nav_cell* c = nav_find_nearest_cell(v->position, NAV_MESH_VEHICLE, &h, false, NAV_ALLOW_ALL, nullptr)) {
      store_cell(n, v, c);
      clear_off_mesh(v);
      return recovered();
    }
  }
  ai_vehicle_crew_state& crew = t.crew;
  if (timestamp_elapsed(crew.stuck_check_timer)) {
    timestamp_set(crew.stuck_check_timer, RECOVERY_STUCK_MS);
    // Less than 2 m of movement in 5 seconds counts as stuck: 1.5 m gives 2.25, below 4. After 3 m
    // the check passes and the next window is measured from the new position.
    if (vector3_distance_squared(v->position, crew.stuck_check_position) < RECOVERY_STUCK_MOVE_SQUARED) {
      clear_routes(v);
      return recover_stuck(n, v);
    }
    crew.stuck_check_position = v->position;
  }
  if (v->ai_drive.route_nodes) {
    if (timestamp_elapsed(t.step_timer)) timestamp_set_random(t.step_timer, 2000, 3000);
    // A used-up route is only cleared here. The search for the next target follows in a later
    // update, once the step timer has run out.
    if (v->ai_drive.route_nodes->length <= 0.0f)
      clear_routes(v);
    else
      drive_route(v);
    return AI_STATUS_RUNNING;
  }
  if (!timestamp_elapsed(t.step_timer)) return AI_STATUS_RUNNING;
  // Set before the search, so that a target whose route could not be built is not tried again
  // until 4 to 6 seconds later.
  timestamp_set_random(t.step_timer, 4000, 6000);
  vector3 target;
  switch (seek_target(n, v, &target)) {
    case SEEK_ON_MESH: clear_off_mesh(v); return recovered();
    case SEEK_STUCK: return recover_stuck(n, v);
    case SEEK_TARGET: install_direct_route(n, v, target); return AI_STATUS_RUNNING;
  }
  return AI_STATUS_RUNNING;
}

int get_back_on_navmesh_action::exit(npc* n, const ai_action* next) {
  vehicle* v = vehicle_task_ridden(n);
  // The request outlives the exit when the same action comes next, since enter fails without it.
  if (next != this && v) {
    clear_off_mesh(v);
    vehicle_drive_retry_set(v, 0);
  }
  return AI_STATUS_DONE;
}

// ---- pull off road ----

pull_off_road_action::pull_off_road_action()
    : ai_action("pull off road", ai_world_state_of({49}), ai_world_state_of({56})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int pull_off_road_action::base_cost(npc*, const ai_goal_context&) { return RECOVERY_COST; }

int pull_off_road_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = passenger_driver_vehicle(n);
  // A pull-over whose time has already run out is refused.
  if (!v || !pull_request(v) || timestamp_elapsed(pull_timer(n, v))) return AI_STATUS_FAILED;
  if (previous != this) clear_routes(v);
  return AI_STATUS_DONE;
}

namespace {

// A vehicle-rail ride is on and its vehicle is within 20 m.
bool rail_ride_near(const vehicle* v) {
  object_handle rail = OBJECT_HANDLE_NONE;
  // Both services may be unset, so each is tested before it is called. An absent service or a
  // failed handle query counts as no ride near.
  if (!activity_services_get().vrail_running || !activity_services_get().vrail_running() ||
      !activity_services_get().vrail_vehicle_handle || !activity_services_get().vrail_vehicle_handle(&rail))
    return false;
  const object* o = object_from_handle(rail);
  return o && vector3_distance_squared(o->position, v->position) <= PULL_OFF_RAIL_NEAR_SQUARED;
}

float width_of(vehicle* v) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  return hi.x - lo.x;
}

}  // namespace

int pull_off_road_action::update(npc* n) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  if (!pull_request(v)) return recovered();
  ai_drive_record& r = v->ai_drive;
  // While a rail ride is near, the pull-over is prolonged one second at a time. The new time goes
  // into the driving record's timer, which pull_timer prefers, even if it was the duty timer that
  // ran out.
  if (timestamp_elapsed(pull_timer(n, v))) {
    if (!rail_ride_near(v)) return recovered();
    timestamp_set(r.action_timer, PULL_OFF_RAIL_REARM_MS);
  }
  if (timestamp_valid(r.yield_until)) {
    if (!timestamp_elapsed(r.yield_until)) {
      hold_still(v);
      return AI_STATUS_RUNNING;
    }
    // The stuck timers are dropped with the yield, so the time spent standing still is not carried
    // into the stuck handling.
    r.yield_until = r.stuck_since = r.stuck_aux_timer = timestamp{};
  }
  vector3 nearest;
  float param = -1.0f;
  const bool special = (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS) != 0;
  object_path_road* road =
      path_road_find_near(v->position, special, &nearest, &param, PULL_OFF_ROAD_NEAR, false, nullptr, nullptr, false);
  if (!road) return AI_STATUS_FAILED;
  const float width = width_of(v);
  // Once beside the road the vehicle waits with the action still running, until the timer runs out
  // or the request is withdrawn.
  if (vehicle_beside_road(vector3_distance(v->position, nearest), path_road_get_value_at(road, param), width)) {
    hold_still(v);
    return AI_STATUS_RUNNING;
  }
  // A route planned off a building's lane, or one the car still stands on, is driven on.
  if (r.segments.entry_count > 0 &&
      (!(r.request.flags & ROUTE_ON_MOVER_LANE) || vehicle_find_mover_navpoint(v, nullptr))) {
    vehicle_ai_set_max_speed(v, PULL_OFF_SPEED_CAP);
    drive_route(v);
    return AI_STATUS_RUNNING;
  }
  // Travel direction along the node parameter, from the vehicle's heading. A vehicle exactly
  // across the road counts as going down it.
  const float sign = vector3_dot(path_road_get_tangent_at(road, param), v->orientation.forward) > 0.0f ? 1.0f : -1.0f;
  if (vehicle_find_mover_navpoint(v, nullptr)) {
    // On a building's lane the car keeps to the road's own curve, one node on, beside its centre.
    int from = 0, to = 0;
    if (!pull_off_lane_nodes(road, param, sign, &from, &to)) return AI_STATUS_FAILED;
    // When no piece can be built, the old route stays and the next update tries again.
    route_node* piece = route_node_road_step(road, from, to);
    if (!piece) return AI_STATUS_RUNNING;
    ai_drive_take_lane_side(&r, road, param, width);
    ai_drive_clear_route(&r);
    ai_drive_set_route(&r, piece);
    return AI_STATUS_RUNNING;
  }
  vector3 points[4];
  if (!pull_off_route_points(road, param, sign, v->position, width, points)) return AI_STATUS_FAILED;
  // Until the driving record holds segments, each update that gets this far plans again from the
  // vehicle's current position. As above, the old route is cleared only after the new one exists.
  route_node* route = ai_drive_route_from_points(&r.request, points, 4);
  if (!route) return AI_STATUS_RUNNING;
  ai_drive_clear_route(&r);
  ai_drive_set_route(&r, route);
  timestamp_set_random(r.repath_timer, 500, 1000);
  ai_vehicle_crew_state& crew = n->ai_info->vehicle_task.crew;
  n->ai_info->vehicle_task.pursuit_point = points[3];
  timestamp_set(crew.stuck_check_timer, RECOVERY_STUCK_MS);
  crew.stuck_check_position = v->position;
  return AI_STATUS_RUNNING;
}

int pull_off_road_action::exit(npc* n, const ai_action* next) {
  vehicle* v = vehicle_task_ridden(n);
  if (next != this && v) clear_pull_request(v);
  return AI_STATUS_DONE;
}
