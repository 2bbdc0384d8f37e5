#pragma once
// The driving window: at most five curve pieces of the route, filled from the planned route nodes
// and, once those are used up, from the road network; where the vehicle and its front point lie on
// it; the per-frame progress that extends it; the choice of the next road piece; the route walk
// and the point a distance ahead.

#include <cstdint>

#include "base/vector.h"
#include "vehicles/ai_drive_record.h"

class vehicle;
struct vehicle_drive_state;

constexpr float DRIVE_EXTEND_DISTANCE = 5.0f;
constexpr float DRIVE_EXHAUSTED_DISTANCE = 1.0f;
constexpr float DRIVE_FREE_SPEED_LIMIT = 1000.0f;
constexpr float DRIVE_ROAD_SPEED_LIMIT = 10.0f;
constexpr int DRIVE_AVOID_LEAD_PERCENT = 81;

void drive_segments_clear(drive_segment_list* list);
// The segment at the position track's index (null when none) and the count from it to the end.
drive_segment* drive_segments_current(drive_segment_list* list, int* remaining);
// Appends a piece (a duplicate is ignored; a sixth drops the first). Route nodes' points are copied.
void drive_segment_append(drive_segment_list* list, const curve_piece* source, bool flag_a, bool planned);

// Closest parameter of a point on a piece, with the point and the unit tangent there.
float drive_piece_closest(const curve_piece* source, const vector3& point, vector3* on_piece, vector3* tangent);
vector3 drive_piece_point_at(const curve_piece* source, float param);

// The ground check of a candidate road piece: a ray from 10 m above to 10 m below its first point.
using drive_ground_check = bool (*)(const vector3& point);
bool drive_ground_hit(const vector3& point);
// The piece to follow `last` (none when there is no choice) and whether it came from the planned
// route. Lane preference: 0 none, 1 or 2 (the vehicle row's).
const curve_piece* drive_choose_next_piece(ai_drive_record* record, const curve_piece* last, bool* planned,
                                           int lane_preference = 0, drive_ground_check ground = drive_ground_hit);

// The per-frame progress: the window extended near its end and both tracks updated. False when
// the window is not valid, or has just been used up (the vehicle reached the end of its final
// last piece: the window is then marked invalid).
bool ai_drive_route_progress(ai_drive_record* record, const vehicle_drive_state& s);

// Walks `distance` along `count` segments from parameter `start_param`, `start_distance` into the
// first: the segment index reached, its parameter, the distance left over and the point. False
// when the route ends first (at the last segment's end).
bool drive_route_advance(int count, const drive_segment* segments, float start_param, float start_distance,
                         float distance, int* end_index, float* end_param, float* leftover, vector3* point);
// The point `distance` metres ahead of the vehicle along its route (past the end, along the end
// tangent; without a route, straight ahead).
vector3 drive_route_point_ahead(vehicle* v, const ai_drive_record* record, float distance);
