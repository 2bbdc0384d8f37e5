#pragma once
// Vehicle routes over the road network: from a start point to an end point along the roads, as a
// ring of curved path segments for the vehicle driver. A start too far off the roads, or a start
// and end on the same short stretch, is handed to the vehicle's mesh path instead.

#include <cstdint>

#include "ai/vehicle_path.h"
#include "base/curves.h"
#include "base/vector.h"

class vehicle;
class object_path_road;

// A request to drive from points[0] to points[1].
struct road_path_request {
  int32_t first_word = 0;  // not read by the search
  const road_endpoint* points = nullptr;
  uint8_t mesh_options[3] = {};  // handed to the mesh path unchanged
  uint8_t wide_tolerance = 0;    // off-road tolerance 2 x width at both ends
  uint8_t lookup_exact = 0;      // the road lookup keeps exact places on closed links
  uint8_t allow_special = 0;     // special roads may be entered (and looked up)
  uint8_t segment_cap = 0;       // assembly stops after ROAD_PATH_SEGMENT_CAP segments
  uint8_t ignore_one_way = 0;    // one-way roads may be driven against their direction
  int32_t last_word = 0;         // not read
};

constexpr int ROAD_PATH_SEGMENT_CAP = 20;
constexpr float ROAD_LOOKUP_RADIUS = 50.0f;
constexpr float ROAD_LOOKUP_RADIUS_WIDE = 250.0f;
constexpr float ROAD_FILLET = 10.0f;
constexpr float ROAD_FILLET_SHARP = 22.5f;

// The route as a ring of segments (its first segment), or null. `out_used_road` is 1 unless the
// request went to the vehicle's mesh path (then 0 and the mesh path's ring is returned). The path
// state's start road and parameter are written once the start road is found; the rest on success.
vehicle_path_segment* road_path_find(const road_path_request& request, vehicle_path_state* state,
                                     uint8_t* out_used_road, vehicle* v);

// The points of the road route from `start` to `destination` for the map's route guide: the start's
// nearest road point, then the end of every curved segment, at most `capacity`. False when none.
bool road_route_points(const vector3& destination, const vector3& start, vector3* points, int capacity, int* count);

// The points a driver passes along the road route from `from` to `to` (normal request: one-way
// roads, breaks and special roads as they are): `from`, the start's road point and the end of every
// curved segment, at most `capacity`; their count, or -1 when the route does not run along the roads.
int road_drive_points(const vector3& from, const vector3& to, vector3* points, int capacity);

// Rounds the corner between two segments of a ring: trims the end of `previous` and the start of
// `next` by 10 (22.5 when the corner's cosine is below -0.5) and returns a new segment joining the
// two trimmed ends along their tangents (null when the pool is empty).
vehicle_path_segment* road_corner_fillet(vehicle_path_segment* previous, vehicle_path_segment* next, float cosine);

// The parameter reached after travelling `distance` along the curve from `start` towards `limit`,
// in steps of at most 2; `limit` when the distance exceeds the curve's `length`.
float bezier_advance_parameter(const bezier_spline& curve, float length, float start, float limit, float distance);

void road_endpoint_copy(road_endpoint* out, const road_endpoint& in);
