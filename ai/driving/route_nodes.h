#pragma once
// Drive routes as lists of curve pieces: the pool of 512 route nodes with their point slots,
// straight nodes, the clamped B-spline to Bezier conversion, route planning by road or over the
// vehicle mesh, routes from explicit points, the planning turn queue that lets one vehicle plan a
// frame, and the ring of recently failed plans.

#include <cstdint>

#include "base/vector.h"
#include "vehicles/ai_drive_record.h"
#include "world/object_handle.h"

class object_path_road;
class vehicle;
struct nav_path_point;

constexpr int ROUTE_NODES = 512;
constexpr uint16_t ROUTE_NODE_FLAGS = PIECE_FREE;

// One curve piece of a planned route: the piece head over its own three slots of two points, the
// links of its circular list and the length of its first half.
struct route_node : curve_piece {
  route_node* next = nullptr;
  route_node* prev = nullptr;
  float first_half_length = 0.0f;
};

// Binds every node to its point slots (start-up) and puts all nodes on the free list (world load).
void route_node_pool_bind();
void route_node_pool_reset();
// The node free longest; null (with a reason) when the pool is empty.
route_node* route_node_take();
// Unlinks the node from the list (the head passes on) and returns it to the pool.
void route_node_release(route_node* node, route_node** head);
void route_node_list_release(route_node** head);
// Appends an unlinked node at the tail of a list.
void route_node_list_append(route_node** head, route_node* node);
int route_node_list_count(const route_node* head);
int route_node_free_count();
// The piece's spline and both lengths (five chords over each half).
bezier_spline route_node_spline(const route_node* node);
void route_node_measure(route_node* node);

// A straight node from a to b with handles at 0.33 and 0.67; refused (null) when the ends lie
// within 0.1 horizontally unless a nudge is allowed (then b moves by 0.1 on each axis), or when the
// pool is empty.
route_node* route_node_straight(const vector3& a, vector3 b, bool allow_nudge);

// One piece from road node `from` to its neighbour `to` (either way along the road), with the
// handles the two nodes' stored tangents give, so that it runs along the road itself; null when
// the nodes are no neighbours of the road or the pool is empty.
route_node* route_node_road_step(const object_path_road* road, int from, int to);
// How far off the centre line a car of the width keeps on a road whose value (half-width) there
// is `road_value`: half the value when the value exceeds the width, else the value less half the
// width.
float drive_lane_side_offset(float road_value, float vehicle_width);
// Keeps the car that far off the centre line, unless its drive request forbids a lateral offset.
void ai_drive_set_lateral_offset(ai_drive_record* record, float offset);
// The lane side a car of the width keeps on the road at the parameter: the side offset above, or
// none on a road that keeps its cars on its centre line (its flag 5: no lateral offset).
void ai_drive_take_lane_side(ai_drive_record* record, const object_path_road* road, float road_param,
                             float vehicle_width);

// The Bezier pieces of a clamped uniform cubic B-spline over n control points, by inserting every
// interior knot three times: 4 x (n - 3) points, four per piece. Their count; -1 when n is below 4
// or the result does not fit `capacity`.
int bspline_to_bezier(const vector3* control, int n, vector3* out, int capacity);
// Nodes from Bezier points: 2 give a straight node (nudge allowed), 3 one node with both inner
// handles the middle point, more one node per group of four. A pool that runs out part-way ends
// the list with the pieces built so far.
route_node* route_nodes_from_bezier(const vector3* points, int n);

// The path request the planners take (the navigation's search request as the drive layer fills it).
constexpr uint32_t DRIVE_PATH_FLAGS = 0x1941;
constexpr uint32_t DRIVE_PATH_STRAIGHTEN = 0x10000;
struct drive_path_request {
  vector3 start;
  int32_t start_cells[2] = {-1, -1};
  vector3 destination;
  int32_t destination_cells[2] = {-1, -1};
  uint32_t flags = 0;
  uint8_t use_roads = 0;
  uint8_t on_mover_lane = 0;
  uint8_t size_class = 0;  // the mesh smoothing's clearance class (0, 1 or 2)
  int32_t result_kind = 0;
};

constexpr int ROUTE_SMOOTHED_WAYPOINTS = 10;
constexpr int ROUTE_FROM_POINTS_MAX = 13;
void route_request_init(route_request* request);
// The route from a mesh waypoint ring (its first ten points smoothed, the rest straight); the ring
// stays with the caller.
route_node* route_nodes_from_waypoints(const nav_path_point* ring, route_request* request);
// A route by road (the road search's pieces) or over the vehicle mesh; null when none is found (the
// request's result word holds the search's status).
route_node* route_plan(vehicle* v, drive_path_request* path, route_request* request);
// A route through explicit points (at most 13).
route_node* ai_drive_route_from_points(route_request* request, const vector3* points, int count);
// Starts turning round when the route's first piece runs more than 135 degrees away from the
// vehicle's heading (unless it turns round already); whether it started.
bool ai_drive_turn_round_check(ai_drive_record* record, const route_node* head, const vector3& position,
                               const vector3& forward);
// Plans a route for a driver: marks the turn queue's head served, plans, and starts the turning
// round or sets the lateral offset as the route asks.
route_node* ai_drive_plan_route(ai_drive_record* record, drive_path_request* path, route_request* request);

// ---- the planning turn queue ----
constexpr int PATH_TURN_QUEUE = 24;
constexpr int32_t PATH_TURN_EXPIRY_MS = 2000;
void path_turn_queue_reset();
void path_turn_queue_join(object_handle vehicle, int32_t offset_ms);
void path_turn_queue_update();
// The vehicle at the head of the queue (none when empty) and the queue's length.
object_handle path_turn_queue_head();
int path_turn_queue_count();
// Whether a queued vehicle may stay (it exists, is a vehicle, is not being destroyed nor dead);
// tests may replace the check (null puts the game's back).
using path_turn_check = bool (*)(object_handle vehicle);
void path_turn_queue_set_check(path_turn_check check);

// ---- failed routes ----
constexpr int32_t FAILED_NO_START = 2;
constexpr int32_t FAILED_NO_END = 3;
constexpr int32_t FAILED_NO_ROUTE = 4;
void failed_route_note(ai_drive_record* record, const vector3& start, const vector3& end, int32_t kind);
const failed_route* failed_route_find(const ai_drive_record* record, const vector3& position,
                                      const vector3& destination);
