#include "ai/driving/avoid_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "ai/campaign/alert_level.h"
#include "ai/driving/avoidance.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/junctions.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"

namespace {

drive_flee_test g_flee_test = nullptr;

// Horizontal distance from a point to the road's nearest point, and the road's half-width there.
bool road_offset(const object_path_road* road, const vector3& point, float* distance, float* half_width) {
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, point, &nearest, false);
  if (p < 0.0f) return false;
  *distance = vector3_distance_xz(point, nearest);
  *half_width = path_road_get_value_at(road, p);
  return true;
}

const object_path_road* followed_road(const vehicle* v) {
  const route_request& q = v->ai_drive.request;
  return (q.flags & ROUTE_ROAD_FOLLOWING) ? path_road_from_handle(q.road) : nullptr;
}

float half_width_of(vehicle* v) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  return (hi.x - lo.x) * 0.5f;
}

// The human in the driver's seat, none while the driver gets out.
human* driver_of(const vehicle* v) {
  if (!v || (timestamp_valid(v->driver_left_time) && !timestamp_elapsed(v->driver_left_time))) return nullptr;
  return human_from_handle(v->driver_handle);
}

npc* npc_driver(const vehicle* v) {
  human* d = driver_of(v);
  return d && d->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(d) : nullptr;
}

// The driver runs one of the vehicle flee actions.
bool fleeing(const npc* d) {
  const ai_action* step = d && d->ai_info ? ai_plan_action_at(&d->ai_info->planner, 0) : nullptr;
  if (!step || !step->display_name) return false;
  const std::string_view name = step->display_name;
  return name == "flee in vehicle" || name == "flee in vehicle xtreme" || name == "ambient vehicle flee";
}

bool ambient_driver(const npc* d) { return d && d->ai_info && (d->ai_info->pedestrian.flags & AI_PED_AMBIENT); }

bool on_drive_by(const npc* d) {
  const orders* o = d ? ai_get_squad_orders(d->ai_info) : nullptr;
  return o && o->kind == ORDERS_KIND_DRIVE_BY;
}

bool ride_squad(const npc* d) {
  return d && activity_services_get().vrail_is_ride_squad_member &&
         activity_services_get().vrail_is_ride_squad_member(d);
}

// A driver who has right of way over the traffic: the rail's ride squad, the courier of the
// courier chase, a convoy's driver and one bringing reinforcements.
bool priority_driver(const npc* d) {
  if (!d) return false;
  if (ride_squad(d) || (activity_services_get().courier_chase_is_courier_vehicle &&
                        activity_services_get().courier_chase_is_courier_vehicle(d)))
    return true;
  const orders* o = ai_get_squad_orders(d->ai_info);
  if (o && o->kind == ORDERS_KIND_CONVOY) return true;
  const ai_goal* goal = d->ai_info ? d->ai_info->planner.current_goal : nullptr;
  return goal && goal->display_name && std::strcmp(goal->display_name, "reinforcement") == 0;
}

// The rail is at a stage where its ride keeps to its own way (0, 3 or 4).
bool rail_stage_test() {
  if (!activity_services_get().vrail_running || !activity_services_get().vrail_running() ||
      !activity_services_get().vrail_state)
    return false;
  const int stage = activity_services_get().vrail_state();
  return stage == 0 || stage == 3 || stage == 4;
}

// A convoy's car, or the rail's ride on patrol while its stage lets it pass or it heads our way:
// the traffic makes way for it.
bool convoy_car(const vehicle* other, float heading) {
  const npc* d = npc_driver(other);
  const orders* o = d ? ai_get_squad_orders(d->ai_info) : nullptr;
  if (!o) return false;
  if (o->kind == ORDERS_KIND_CONVOY) return true;
  return o->kind == ORDERS_KIND_PATROL && ride_squad(d) && (!rail_stage_test() || heading > DRIVE_PARALLEL_DOT);
}

// A tank whose driver has an assigned target drives at a car in its way that no ally drives (or,
// without a driver, that is of no allied team): that car becomes the one it drives at for a while
// and is passed by, as the car it already drives at is. A driver that spares the player's cars
// picks none of them; a disabled car is never picked.
bool tank_drives_at(vehicle* v, npc* ours, vehicle* other, human* theirs) {
  if (!ours || !ours->ai_info || !(ours->vehicle_flags & NPC_VF_ASSIGNED_TARGET) || !vehicle_is_tank(v->info) ||
      other->is_dead())
    return false;
  if (theirs && object_is_player(theirs) && (ours->vehicle_flags & NPC_VF_SPARES_PLAYER_VEHICLES)) return false;
  ai_drive_at& at = ours->ai_info->planner.drive_at;
  if (at.object != OBJECT_HANDLE_NONE && timestamp_valid(at.until) && !timestamp_elapsed(at.until))
    return at.object == other->handle;
  const int team = theirs ? theirs->team : character_vehicle_services_get().vehicle_team(other);
  if (human_team_attitude_is_allied(ours, team)) return false;
  at.object = other->handle;
  timestamp_set(at.until, DRIVE_AT_MS);
  at.flags = AI_DRIVE_AT_FROM_TRAFFIC;
  return true;
}

bool turning_round(const vehicle* v) { return (v->ai_drive.manoeuvre_flags & AI_MANOEUVRE_TURNING) != 0; }

float half_length_of(vehicle* v) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  return (hi.z - lo.z) * 0.5f;
}

vector3 flat_forward(const vehicle* v) {
  return vector3_normalized_safe(vector3{v->orientation.forward.x, 0.0f, v->orientation.forward.z});
}

// The same-road rules of a driven car: waits and speed caps, then whether it is passed by.
bool same_road_ignored(vehicle* v, vehicle* other, bool ambient) {
  const float heading = vector3_dot(flat_forward(v), flat_forward(other));
  const bool other_turns = turning_round(other) && !turning_round(v);
  const vector3 rel{other->position.x - v->position.x, 0.0f, other->position.z - v->position.z};
  if (heading > 0.1f || other_turns) {
    if (vector3_length_squared(other->linear_velocity) < 0.1f || other_turns) {
      const vector3 right{v->orientation.right.x, 0.0f, v->orientation.right.z};
      const bool close_on_right = vector3_dot(rel, right) > 0.0f && std::fabs(vector3_dot(rel, flat_forward(v))) < 2.0f;
      if ((vector3_length_squared(rel) < DRIVE_QUEUE_RANGE * DRIVE_QUEUE_RANGE || other_turns) && !close_on_right)
        drive_yield_to(v, DRIVE_YIELD_QUEUE_MS, other->handle);
    } else if (ambient) {
      const float speed = vector3_length(other->linear_velocity);
      const float forward = vector3_dot(other->linear_velocity, other->orientation.forward);
      if (vector3_length(rel) < half_length_of(v) * 2.0f + half_length_of(other) * 2.0f)
        vehicle_ai_set_max_speed(v, std::max(forward * 0.5f, speed * 0.5f));
      else if (vector3_length(v->linear_velocity) > speed)
        vehicle_ai_set_max_speed(v, std::max(forward, speed));
    }
  }
  if (heading < 0.0f && other->ai_drive.probe.avoiding) return false;
  if (ambient) return true;
  return heading < 0.0f && on_drive_by(npc_driver(v));
}

}  // namespace

bool drive_has_ambient_driver(const vehicle* v) { return ambient_driver(npc_driver(v)); }

bool drive_vehicle_blocks_lane(const object_path_road* road, vehicle* other, float margin) {
  if (!road || !other) return false;
  vector3 nearest;
  const float p = path_road_find_nearest_param(road, other->position, &nearest, false);
  if (p < 0.0f) return false;
  const vector3 tangent = path_road_get_tangent_at(road, p);
  const vector3 across = vector3_normalized_safe(vector3{tangent.z, 0.0f, -tangent.x});
  vector3 lo, hi;
  other->get_local_bbox(&lo, &hi);
  const float reach = std::fabs(vector3_dot(other->orientation.right, across)) * (hi.x - lo.x) * 0.5f +
                      std::fabs(vector3_dot(other->orientation.forward, across)) * (hi.z - lo.z) * 0.5f;
  const float centre = vector3_dot(other->position - nearest, across);
  return centre - reach < -margin && centre + reach > margin;
}

bool drive_avoid_vehicle_ignored(vehicle* v, vehicle* other) {
  if (!v || !other) return true;
  // The traffic's own rules (passing, queueing, ignoring oncoming cars) are for the ambient
  // population's drivers; a soldier at the wheel keeps clear of what comes at him.
  // The driver is looked up once: nothing here changes who sits at the wheel.
  npc* ours = npc_driver(v);
  const bool ambient = ambient_driver(ours);
  const bool flees = fleeing(ours);
  human* theirs = driver_of(other);
  const object_path_road* road = followed_road(v);
  const float heading = vector3_dot(flat_forward(v), flat_forward(other));
  if (ambient) {
    if (theirs && object_is_player(theirs)) {
      drive_yield_to(v, DRIVE_YIELD_PLAYER_CAR_MS, other->handle);
      if (!flees) return true;
    } else if (road && !(theirs && !ai_drive_yielding(&other->ai_drive) &&
                         vector3_length(other->linear_velocity) >= 0.25f * v->ai_drive.desired_speed)) {
      const float margin = theirs ? DRIVE_LANE_MARGIN_DRIVEN : DRIVE_LANE_MARGIN;
      if (heading > 0.0f && drive_vehicle_blocks_lane(road, other, margin)) {
        const float far = 3.0f * v->ai_drive.desired_speed;
        if (!flees && vector3_distance_squared(v->position, other->position) > far * far) return true;
        drive_yield_to(v, DRIVE_YIELD_LANE_MS, other->handle);
        if (!flees) return true;
      }
    }
  } else if (ours && alert_level_get() == 0 && on_drive_by(ours) && theirs && object_is_player(theirs) &&
             heading < 0.0f) {
    return true;
  }
  if (ours && (ours->npc_flags[0] & NPC_F0_NO_RIGHT_OF_WAY)) return true;
  // A priority driver sends the ambient traffic in its line to the roadside and waits for a car
  // that comes across; the rail's ride drives on regardless.
  if (priority_driver(ours) && drive_has_ambient_driver(other)) {
    if (std::fabs(heading) > DRIVE_PARALLEL_DOT)
      drive_vehicle_alarm(other);
    else
      drive_yield_to(v, DRIVE_YIELD_LANE_MS, other->handle);
    if (ride_squad(ours)) return true;
  }
  if (tank_drives_at(v, ours, other, theirs)) return true;
  if (road && !other->is_dead()) {
    if (!theirs) {
      float distance = 0.0f, half = 0.0f;
      if (road_offset(road, other->position, &distance, &half) && distance - half_width_of(other) > half) return true;
    } else {
      const bool other_on_road = (other->ai_drive.request.flags & ROUTE_ROAD_FOLLOWING) != 0;
      if (other_on_road && other->ai_drive.request.road == road->handle) return same_road_ignored(v, other, ambient);
      if (!other_on_road && (v->ai_drive.request.flags & ROUTE_ON_MOVER_LANE)) {
        drive_yield_to(v, DRIVE_YIELD_MOVER_LANE_MS, other->handle);
        return true;
      }
      // Ambient traffic makes way for a convoy: it waits for one coming across and pulls over
      // for one in its line, and keeps clear of it either way.
      if (ambient && convoy_car(other, heading)) {
        if (std::fabs(heading) > DRIVE_PARALLEL_DOT)
          drive_vehicle_alarm(v);
        else
          drive_yield_to(v, DRIVE_YIELD_CONVOY_MS, other->handle);
        return false;
      }
    }
  }
  return ours && theirs && ours->status.target == theirs->handle;
}

void drive_vehicle_alarm(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  const bool was = (r.manoeuvre_flags & AI_MANOEUVRE_ALARMED) != 0;
  r.manoeuvre_flags |= AI_MANOEUVRE_ALARMED;
  timestamp_set(r.action_timer, DRIVE_ALARM_MS);
  npc* d = npc_driver(v);
  if (!was && d && d->ai_info) ai_planner_request_replan(&d->ai_info->planner);
}

void drive_avoid_set_flee_test(drive_flee_test test) { g_flee_test = test; }

bool drive_avoid_human_ignored(vehicle* v, human* h) {
  if (!v || !h) return true;
  const bool ambient = drive_has_ambient_driver(v);
  const float near2 = vector3_distance_squared(h->position, v->position);
  if (const object_path_road* road = followed_road(v)) {
    float own = 0.0f, own_half = 0.0f, theirs = 0.0f, their_half = 0.0f;
    if (road_offset(road, v->position, &own, &own_half) && own < own_half &&
        road_offset(road, h->position, &theirs, &their_half)) {
      const float reach = own + half_width_of(v) + DRIVE_ROADSIDE_MARGIN;
      if (theirs >= reach) return true;
    }
    if (near2 < DRIVE_YIELD_PERSON_RANGE * DRIVE_YIELD_PERSON_RANGE)
      drive_yield_to(v, DRIVE_YIELD_PERSON_MS, OBJECT_HANDLE_NONE);
    if (ambient && object_is_player(h) && near2 < DRIVE_YIELD_PLAYER_RANGE * DRIVE_YIELD_PLAYER_RANGE) {
      drive_yield_to(v, DRIVE_YIELD_PLAYER_MS, OBJECT_HANDLE_NONE);
      v->ai_drive.manoeuvre_flags |= AI_MANOEUVRE_PLAYER_NEAR;
    }
    return false;
  }
  if (ambient && (v->ai_drive.request.flags & ROUTE_STOPS_WHERE_BLOCKED) &&
      near2 < DRIVE_YIELD_PERSON_RANGE * DRIVE_YIELD_PERSON_RANGE)
    drive_yield_to(v, DRIVE_YIELD_PERSON_MS, OBJECT_HANDLE_NONE);
  return false;
}

float drive_avoid_human_radius_scale(const vehicle* v, const human* h) {
  if (!v || !h) return 1.0f;
  human* driver = human_from_handle(v->driver_handle);
  if (object_is_player(h)) {
    npc* n = driver && driver->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(driver) : nullptr;
    return n && g_flee_test && g_flee_test(n) ? DRIVE_PLAYER_BERTH_FLEEING : DRIVE_PERSON_BERTH;
  }
  return driver && objects_are_friendly(driver, h) ? DRIVE_PERSON_BERTH : 1.0f;
}
