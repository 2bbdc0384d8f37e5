#pragma once
// Turn arcs for path following: a mover that cannot turn on the spot drives round a circle that
// touches its heading, leaves it along the tangent towards its next waypoint and goes on with its
// list. Humans walk arcs of radius 1 (checked against the foot mesh); a vehicle steered directly
// gets points on an arc of 20 (30 for flyers); a vehicle following a list an arc of 7.5 (12.5).

#include <cstdint>

#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

class human;
class vehicle;
struct path_arc_turn;

constexpr float HUMAN_ARC_RADIUS = 1.0f;
constexpr float HUMAN_ARC_COSINE = 0.866025f;
constexpr float HUMAN_ARC_MAX = 4.712389f;  // 3/2 pi
constexpr float HUMAN_ARC_RUN_SPEED = 3.4f;
constexpr float VEHICLE_ARC_COSINE = 0.7071068f;
constexpr float VEHICLE_STEER_ARC_RADIUS = 20.0f;
constexpr float FLYER_STEER_ARC_RADIUS = 30.0f;
constexpr float VEHICLE_LIST_ARC_RADIUS = 7.5f;
constexpr float FLYER_LIST_ARC_RADIUS = 12.5f;
constexpr float VEHICLE_ARC_POINT_STEP = 0.52359f;
constexpr int VEHICLE_ARC_POINTS_MAX = 8;
constexpr float ARC_LOOKAHEAD = 0.19634955f;  // pi / 16

// One candidate circle of the common geometry, in the horizontal plane.
struct turn_arc {
  bool usable = false;
  bool right = false;
  vector3 centre;
  vector3 tangent_point;
  float angle = 0.0f;
  float length = 0.0f;          // angle x radius
  float tangent_length = 0.0f;  // from the tangent point to the target
  float cost() const { return tangent_length + length; }
};

// The circle on one side of a mover at `position` heading `heading` (unit, horizontal) with
// right-hand vector `right`, for the target; `usable` is false when the target lies within it.
turn_arc turn_arc_circle(const vector3& position, const vector3& heading, const vector3& right, float radius,
                         const vector3& target, bool right_hand);
// The cheaper of the two arcs within `max_angle` (the left one on equal cost); null when none.
const turn_arc* turn_arc_choose(const turn_arc& left, const turn_arc& right, float max_angle);

// Lays a turn arc for the human in front of its path (the follower's arc record and flag side
// bit); true when one was planned.
bool human_plan_turn_arc(human* h);
// The point on the human's active arc pi/16 ahead of it, at the human's height.
vector3 human_turn_arc_lookahead(const human* h);
// Up to 8 points on the arc the vehicle drives to face `target`; their number (0: no arc).
int vehicle_turn_arc_points(vehicle* v, const vector3& target, vector3* out_points);
// The arc's waypoints spliced in front of the vehicle's waypoint ring; the driver's arc record
// filled (bit 1 of its flags: planned for the driven vehicle). False without a driver or an arc.
bool vehicle_plan_turn_arc(vehicle* v, nav_path_point** list, human* driver);
