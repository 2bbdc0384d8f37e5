/*
 * Plans a vehicle's route and stores it as a ring of route nodes, each a cubic curve piece taken
 * from a fixed pool. A request goes to the road search first if it allows roads, and to the
 * vehicle mesh if that is not allowed or finds nothing; mesh waypoints are smoothed and converted
 * from a B-spline into curve pieces. The caller owns the returned ring and gives it back with
 * route_node_list_release. A queue decides whose turn it is to plan, and each drive record
 * remembers recent failures. Pool and queue are global state without locking.
 */
#include "ai/driving/route_nodes.h"

#include <cmath>
#include <cstdlib>

#include "ai/driving/mesh_smoothing.h"
#include "ai/navigation/nav_path_request.h"
#include "ai/navigation/nav_waypoints.h"
#include "ai/road_path_search.h"
#include "ai/vehicle_path.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/timestamp.h"
#include "physics/queries.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_mover_navpoint.h"
#include "world/level_objects/path_road.h"

namespace {

constexpr int POINTS_PER_NODE = 2;
constexpr int HALF_CHORDS = 5;
constexpr float OUT_SHARE = 0.33f;
constexpr float IN_SHARE = 0.67f;
constexpr float NUDGE = 0.1f;
// The limits ending in SQ are compared with squared distances: 0.01 stands for 0.1 apart, 1e-6 for
// 0.001, 9 for 3 and 25 for 5.
constexpr float TOO_CLOSE_XZ_SQ = 0.01f;
constexpr float MERGE_SQ = 1e-6f;
constexpr float TAIL_APART = 0.000001f;
// Room for ten pieces of four points. A spline of n control points gives n - 3 pieces, so
// conversion stops at 13 points even if the limit on input points were higher.
constexpr int BEZIER_WORK = 40;
constexpr int DEGREE = 3;
// The cosine of 135 degrees.
constexpr float BEHIND_COS = -0.7071068f;
constexpr int32_t SERVED = 0x1;
constexpr float KIND2_START_SQ = 9.0f;
constexpr float KIND34_SQ = 25.0f;
constexpr uint32_t ROAD_NO_LATERAL_OFFSET = 0x20;

route_node g_nodes[ROUTE_NODES];
vector3 g_point_slots[ROUTE_NODES][POINTS_PER_NODE];
vector3 g_out_slots[ROUTE_NODES][POINTS_PER_NODE];
vector3 g_in_slots[ROUTE_NODES][POINTS_PER_NODE];
route_node* g_free = nullptr;
bool g_bound = false;

struct turn_entry {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  timestamp stamp;
  int32_t flags = 0;
};
turn_entry g_turns[PATH_TURN_QUEUE];
int g_turn_count = 0;

// Lists are circular: the head's prev is the tail, so appending needs no walk. The node's old
// links are overwritten, so it must not be on another list.
void list_insert_tail(route_node** head, route_node* n) {
  if (!*head) {
    n->next = n->prev = n;
    *head = n;
    return;
  }
  route_node* tail = (*head)->prev;
  n->prev = tail;
  n->next = *head;
  tail->next = n;
  (*head)->prev = n;
}

// The node must be on the list that head names, otherwise the wrong head would be cleared or left
// pointing at a removed node. Its links end up null, which route_node_release reads as being on no
// list.
void list_remove(route_node** head, route_node* n) {
  if (n->next == n) {
    *head = nullptr;
  } else {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    if (*head == n) *head = n->next;
  }
  n->next = n->prev = nullptr;
}

// A node made of two points and their handles.
route_node* node_from(const vector3& a, const vector3& out_a, const vector3& in_b, const vector3& b) {
  route_node* n = route_node_take();
  if (!n) return nullptr;
  n->points[0] = a;
  n->points[1] = b;
  n->out_handles[0] = out_a;
  // The handles before the first point and after the last shape no curve, so they simply sit on
  // their points.
  n->in_handles[0] = a;
  n->in_handles[1] = in_b;
  n->out_handles[1] = b;
  n->count = POINTS_PER_NODE;
  n->piece_flags = ROUTE_NODE_FLAGS;
  route_node_measure(n);
  n->next = n->prev = n;  // a list of one
  return n;
}

// One Boehm insertion of knot u into the degree-3 spline (points, knots); false when full.
bool insert_knot(vector3* points, int* count, float* knots, int* knot_count, float u, int capacity) {
  if (*count + 1 > capacity) return false;
  // Finds the span that holds u. When u is already a knot, this settles on its last copy, so a
  // repeated insertion raises the multiplicity.
  int k = DEGREE;
  while (k + 1 < *knot_count - DEGREE - 1 && !(knots[k] <= u && u < knots[k + 1])) ++k;
  vector3 next[BEZIER_WORK + 1];
  for (int i = 0; i <= *count; ++i) {
    if (i <= k - DEGREE) {
      next[i] = points[i];
    } else if (i >= k + 1) {
      next[i] = points[i - 1];
    } else {
      const float span = knots[i + DEGREE] - knots[i];
      const float a = span > 0.0f ? (u - knots[i]) / span : 0.0f;
      next[i] = points[i - 1] * (1.0f - a) + points[i] * a;
    }
  }
  for (int i = 0; i <= *count; ++i) points[i] = next[i];
  ++*count;
  // The new knot goes directly after position k, which keeps the knots in ascending order for the
  // next search.
  for (int i = *knot_count; i > k + 1; --i) knots[i] = knots[i - 1];
  knots[k + 1] = u;
  ++*knot_count;
  return true;
}

bool vehicle_alive_in_queue(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && !v->is_being_destroyed() && !v->is_dead();
}

path_turn_check g_turn_check = vehicle_alive_in_queue;

// Closes the gap by shifting, because the order of entries is the order of turns.
void turn_remove(int index) {
  for (int i = index; i + 1 < g_turn_count; ++i) g_turns[i] = g_turns[i + 1];
  --g_turn_count;
}

nav_handle cell_of(const int32_t cells[2]) {
  if (cells[0] == -1 && cells[1] == -1) return NAV_HANDLE_NONE;
  // The low word passes through an unsigned type first. Widening a negative int32_t directly would
  // fill the upper half with ones and spoil the other word.
  return static_cast<nav_handle>(static_cast<uint32_t>(cells[0])) |
         static_cast<nav_handle>(static_cast<uint32_t>(cells[1])) << 32;
}

void cells_set(int32_t cells[2], nav_handle cell) {
  if (cell == NAV_HANDLE_NONE) {
    cells[0] = cells[1] = -1;
    return;
  }
  cells[0] = static_cast<int32_t>(static_cast<uint32_t>(cell));
  cells[1] = static_cast<int32_t>(static_cast<uint32_t>(cell >> 32));
}

route_node* plan_by_road(vehicle* v, drive_path_request* path, route_request* request) {
  road_endpoint ends[2];
  ends[0].position = path->start;
  ends[0].values[0] = path->start_cells[0];
  ends[0].values[1] = path->start_cells[1];
  ends[1].position = path->destination;
  ends[1].values[0] = path->destination_cells[0];
  ends[1].values[1] = path->destination_cells[1];
  road_path_request rq;
  rq.points = ends;
  // The search takes the path flags as single bytes, lowest first; bits 24 and up are not passed
  // on.
  rq.mesh_options[0] = static_cast<uint8_t>(path->flags);
  rq.mesh_options[1] = static_cast<uint8_t>(path->flags >> 8);
  rq.mesh_options[2] = static_cast<uint8_t>(path->flags >> 16);
  vehicle_path_state state;
  uint8_t used_road = 0;
  route_node* head = road_path_find(rq, &state, &used_road, v);
  if (!head) {
    request->result = path->result_kind = NAV_REQUEST_FAILED;
    return nullptr;
  }
  request->start = path->start;
  request->destination = path->destination;
  request->road = state.start_road;
  request->road_param = state.start_param;
  if (used_road) request->flags |= ROUTE_ROAD_FOLLOWING;
  if (state.flags & VEHICLE_PATH_INCREASING) request->flags |= ROUTE_ROAD_INCREASING;
  return head;
}

// The mesh search's waypoint ring (null with the status in `status`).
nav_path_point* mesh_waypoints(const drive_path_request& path, int32_t* status) {
  nav_route_record route;
  nav_route_endpoint_init(&route.start, path.start, cell_of(path.start_cells));
  nav_route_endpoint_init(&route.goal, path.destination, cell_of(path.destination_cells));
  const uint32_t flags = path.flags | DRIVE_PATH_FLAGS;
  const uint8_t bytes[3] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8),
                            static_cast<uint8_t>(flags >> 16)};
  nav_path_request rq;
  nav_path_request_init(&rq, bytes, &route, 0, path.on_mover_lane, 0, false, OBJECT_HANDLE_NONE);
  nav_path_result result;
  nav_cell_path_request(&result, rq);
  *status = result.status;
  if (result.status == NAV_REQUEST_FOUND || result.status == NAV_REQUEST_DIRECT) return result.ring;
  // A ring that came with any other status is released here, so the caller has something to clear
  // only when it gets a ring back.
  nav_path_clear(&result.ring);
  return nullptr;
}

}  // namespace

// ---- the pool ----

void route_node_pool_bind() {
  // Ties each node to its own fixed slots for points and handles. The pointers stay the same for
  // the whole run, and taking or releasing a node never changes them.
  const profile_zone zone("route_node_pool_bind");
  for (int i = 0; i < ROUTE_NODES; ++i) {
    g_nodes[i].points = g_point_slots[i];
    g_nodes[i].out_handles = g_out_slots[i];
    g_nodes[i].in_handles = g_in_slots[i];
  }
  g_bound = true;
}

// Puts every node on the free list whatever it was used for, so routes still held elsewhere must
// be forgotten before this is called.
void route_node_pool_reset() {
  const profile_zone zone("route_node_pool_reset");
  if (!g_bound) route_node_pool_bind();
  g_free = nullptr;
  for (route_node& n : g_nodes) {
    n.next = n.prev = nullptr;
    list_insert_tail(&g_free, &n);
  }
}

route_node* route_node_take() {
  // The first use sets up the pool, so an explicit reset beforehand is not required.
  if (!g_bound) route_node_pool_reset();
  if (!g_free) {
    msg_set("route nodes: all %d are in use", ROUTE_NODES);
    return nullptr;
  }
  route_node* n = g_free;
  list_remove(&g_free, n);
  // Released nodes keep their old contents, so they are cleared here on the way out. The three
  // slot pointers are left alone because they belong to the node.
  n->count = 0;
  n->piece_flags = 0;
  n->length = n->first_half_length = 0.0f;
  n->link_count = 0;
  n->links = nullptr;
  n->sibling_a = n->sibling_b = nullptr;
  n->rank = 0;
  for (int i = 0; i < POINTS_PER_NODE; ++i) n->points[i] = n->out_handles[i] = n->in_handles[i] = vector3{};
  return n;
}

// The head must be that of the list the node is on; null suits a node that is on no shared list.
// Releasing a node twice would damage the free list.
void route_node_release(route_node* node, route_node** head) {
  if (!node) return;
  if (head && *head && node->next) list_remove(head, node);
  node->next = node->prev = nullptr;
  list_insert_tail(&g_free, node);
}

// Each release advances the head to the next node and sets it to null after the last, which ends
// the loop.
void route_node_list_release(route_node** head) {
  while (head && *head) route_node_release(*head, head);
}

void route_node_list_append(route_node** head, route_node* node) {
  if (head && node) list_insert_tail(head, node);
}

int route_node_list_count(const route_node* head) {
  if (!head) return 0;
  int count = 0;
  const route_node* n = head;
  do {
    ++count;
    // The bound ends the walk on a ring that never returns to its head; such a list reports one
    // more than the pool holds.
    n = n->next;
  } while (n && n != head && count <= ROUTE_NODES);
  return count;
}

int route_node_free_count() {
  if (!g_bound) route_node_pool_reset();
  return route_node_list_count(g_free);
}

bezier_spline route_node_spline(const route_node* node) {
  bezier_spline spline;
  bezier_spline_set(spline, node->points, node->out_handles, node->in_handles, node->count);
  return spline;
}

// The halves are split at curve parameter 0.5 and not at half the distance, so first_half_length
// need not be half of length. Call this again whenever points or handles change.
void route_node_measure(route_node* node) {
  const bezier_spline spline = route_node_spline(node);
  node->first_half_length = bezier_spline_length(spline, 0.0f, 0.5f, HALF_CHORDS);
  node->length = node->first_half_length + bezier_spline_length(spline, 0.5f, 1.0f, HALF_CHORDS);
}

// ---- building routes ----

route_node* route_node_road_step(const object_path_road* road, int from, int to) {
  if (!road || from < 0 || to < 0 || from >= road->node_count || to >= road->node_count || std::abs(from - to) != 1) {
    msg_set("road step: nodes %d and %d are no neighbours of the road", from, to);
    return nullptr;
  }
  const path_road_node& a = road->nodes[from];
  const path_road_node& b = road->nodes[to];
  // A node's tangent points up the road: with the road a piece leaves along it, against the road
  // along its reverse.
  const float along = to > from ? 1.0f : -1.0f;
  // Going from node 4 to node 3, the piece leaves node 4 against its tangent and reaches node 3
  // from the side its tangent points to.
  return node_from(a.position, a.position + a.tangent * along, b.position - b.tangent * along, b.position);
}

// A road value of 6 and a width of 2 give 3, and 1.5 with the same width gives 0.5. Both formulas
// agree where value and width are equal; below half the width the result is negative.
float drive_lane_side_offset(float road_value, float vehicle_width) {
  return road_value > vehicle_width ? road_value * 0.5f : road_value - vehicle_width * 0.5f;
}

void ai_drive_set_lateral_offset(ai_drive_record* record, float offset) {
  // A request that forbids the offset leaves the record as it was, including an offset set
  // earlier.
  if (!record || (record->request_flags & AI_REQUEST_NO_LATERAL_OFFSET)) return;
  record->drive_flags |= AI_DRIVE_LATERAL_OFFSET;
  record->lateral_offset = offset;
}

void ai_drive_take_lane_side(ai_drive_record* record, const object_path_road* road, float road_param,
                             float vehicle_width) {
  if (!record || !road) return;
  // A road with its flag 5 keeps its cars on the centre line.
  if (road->flags & ROAD_NO_LATERAL_OFFSET) {
    record->drive_flags &= static_cast<uint8_t>(~AI_DRIVE_LATERAL_OFFSET);
    return;
  }
  ai_drive_set_lateral_offset(record, drive_lane_side_offset(path_road_get_value_at(road, road_param), vehicle_width));
}

route_node* route_node_straight(const vector3& a, vector3 b, bool allow_nudge) {
  // Height is ignored here, so two points directly above one another also count as too close.
  if (vector3_distance_squared_xz(a, b) < TOO_CLOSE_XZ_SQ) {
    if (!allow_nudge) return nullptr;
    b = b + vector3{NUDGE, NUDGE, NUDGE};
  }
  const vector3 d = b - a;
  // Handles near one third and two thirds of the way make the curve a straight line that is run
  // through at almost even speed.
  return node_from(a, a + d * OUT_SHARE, a + d * IN_SHARE, b);
}

// Converts a clamped cubic B-spline into separate Bezier pieces. The curve starts at the first
// control point and ends at the last, while those between attract it and are generally not passed
// through. Returns the number of points written, four per piece, or -1 when the input does not
// fit.
int bspline_to_bezier(const vector3* control, int n, vector3* out, int capacity) {
  if (!control || !out || n < SPLINE_MIN_POINTS || 4 * (n - 3) > capacity || n > ROUTE_FROM_POINTS_MAX) return -1;
  vector3 points[BEZIER_WORK + 1];
  float knots[BEZIER_WORK + 8];
  int count = n, knot_count = 0;
  for (int i = 0; i < n; ++i) points[i] = control[i];
  // Four equal knots at each end pin the curve to its end points. For n = 5 the knots are 0 0 0 0
  // 1 2 2 2 2.
  for (int i = 0; i <= DEGREE; ++i) knots[knot_count++] = 0.0f;
  for (int i = 1; i <= n - 4; ++i) knots[knot_count++] = static_cast<float>(i);
  for (int i = 0; i <= DEGREE; ++i) knots[knot_count++] = static_cast<float>(n - 3);
  // Each interior knot is raised to the degree's multiplicity: the pieces then meet at points of
  // the control polygon.
  for (int knot = 1; knot <= n - 4; ++knot)
    for (int times = 0; times < DEGREE - 1; ++times)
      if (!insert_knot(points, &count, knots, &knot_count, static_cast<float>(knot), BEZIER_WORK)) return -1;
  const int pieces = n - 3;
  for (int p = 0; p < pieces; ++p)
    for (int j = 0; j < 4; ++j) out[4 * p + j] = points[3 * p + j];
  return 4 * pieces;
}

route_node* route_nodes_from_bezier(const vector3* points, int n) {
  if (!points || n < 2) return nullptr;
  if (n == 2) return route_node_straight(points[0], points[1], true);
  // The middle point serves as both handles, so the curve bends toward it without reaching it:
  // halfway along, it weighs six eighths and each end one eighth.
  if (n == 3) return node_from(points[0], points[1], points[1], points[2]);
  route_node* head = nullptr;
  // Takes whole groups of four as written by bspline_to_bezier; leftover points that do not fill a
  // group are ignored.
  for (int i = 0; i + 3 < n; i += 4) {
    route_node* node = node_from(points[i], points[i + 1], points[i + 2], points[i + 3]);
    if (!node) break;  // the pool ran out: the route ends with the pieces built so far
    route_node_list_append(&head, node);
  }
  return head;
}

namespace {

// Points through the B-spline conversion into nodes (n below 4 pass as they are).
route_node* route_nodes_from_points(const vector3* points, int n) {
  if (n < SPLINE_MIN_POINTS) return route_nodes_from_bezier(points, n);
  vector3 bezier[BEZIER_WORK];
  const int count = bspline_to_bezier(points, n, bezier, BEZIER_WORK);
  return count < 0 ? nullptr : route_nodes_from_bezier(bezier, count);
}

}  // namespace

void route_request_init(route_request* request) {
  if (request) *request = route_request{};
}

route_node* route_nodes_from_waypoints(const nav_path_point* ring, route_request* request) {
  if (!ring) return nullptr;
  if (request) {
    request->flags &= static_cast<uint16_t>(~(ROUTE_BIT_2 | ROUTE_ROAD_FOLLOWING));
    request->start = ring->position;
    cells_set(request->start_cells, ring->cell);
    request->destination = ring->previous->position;
    cells_set(request->destination_cells, ring->previous->cell);
  }
  // The first waypoints are smoothed: up to ten, ending early after the second at a set-aside one.
  vector3 points[ROUTE_SMOOTHED_WAYPOINTS];
  int n = 0;
  const nav_path_point* w = ring;
  do {
    vector3 p = w->position;
    float height = 0.0f;
    // Waypoints are put on the terrain where a height is found. The start of a link keeps its own
    // height.
    if (!(w->flags & NAV_POINT_LINK_START) && terrain_height_at(p.x, p.z, false, &height, nullptr)) p.y = height;
    points[n++] = p;
    w = w->next;
    // The point just added is the one tested, so a set-aside waypoint still belongs to the
    // smoothed part and ends it. w already stands on the first waypoint of the rest.
    if (n > 2 && (w->previous->flags & NAV_POINT_SET_ASIDE)) break;
  } while (w != ring && n < ROUTE_SMOOTHED_WAYPOINTS);
  // Repeated points are merged; with fewer than three left the second moves a little instead.
  int kept = 1;
  for (int i = 1; i < n; ++i) {
    if (vector3_distance_squared(points[i], points[kept - 1]) >= MERGE_SQ) {
      points[kept++] = points[i];
    } else if (n < 3) {
      points[kept++] = points[i] + vector3{NUDGE, NUDGE, NUDGE};
    }
  }
  // A ring of a single waypoint leaves one point here, from which no piece can be made, so the
  // result is null.
  route_node* head = route_nodes_from_points(points, kept);
  // The rest of the path joins on as straight pieces.
  for (; head && w != ring; w = w->next) {
    // The head's prev is the last piece, so each straight starts exactly where the route ends so
    // far. A waypoint too close for a piece is skipped, and the next one is joined from the same
    // end.
    const vector3 end = head->prev->points[head->prev->count - 1];
    if (vector3_distance(end, w->position) <= TAIL_APART) continue;
    if (route_node* straight = route_node_straight(end, w->position, false)) route_node_list_append(&head, straight);
  }
  return head;
}

route_node* route_plan(vehicle* v, drive_path_request* path, route_request* request) {
  if (!path || !request) return nullptr;
  request->flags &= static_cast<uint16_t>(~ROUTE_ON_MOVER_LANE);
  // A vehicle on a mover's navpoint forces the setting on. A value the caller set is kept when
  // none is found.
  if (v && vehicle_find_mover_navpoint(v, nullptr)) path->on_mover_lane = 1;
  if (path->on_mover_lane) request->flags |= ROUTE_ON_MOVER_LANE;
  request->result = 1;
  if (path->use_roads) {
    route_node* head = plan_by_road(v, path, request);
    // Without a road route, control goes on to the mesh search below.
    if (head) return head;
  } else {
    request->flags &= static_cast<uint16_t>(~ROUTE_LANE_SIDE);
  }
  request->flags &= static_cast<uint16_t>(~ROUTE_MESH_SECOND_POINT);
  int32_t status = 0;
  nav_path_point* ring = mesh_waypoints(*path, &status);
  if (!ring) {
    request->result = path->result_kind = status;
    msg_set("route plan: no route over the vehicle mesh (status %d)", status);
    return nullptr;
  }
  // Read before smoothing, because the waypoints that vehicle_path_smooth builds anew get back
  // only the carried flag and no longer show a jump.
  if (ring->next != ring && (ring->next->flags & NAV_POINT_TO_JUMP)) request->flags |= ROUTE_MESH_SECOND_POINT;
  // The start of the path is reworked for a vehicle: legs split, corners relaxed on the mesh.
  vehicle_path_smooth(&ring, path->size_class);
  // missing: the navigation's straightening of a mesh path for vehicles (flag 0x10000); the path is
  // smoothed as the search left it.
  route_node* head = route_nodes_from_waypoints(ring, request);
  // The nodes hold copies of the positions, so the waypoints can go back at once.
  nav_path_clear(&ring);
  return head;
}

route_node* ai_drive_route_from_points(route_request* request, const vector3* points, int count) {
  if (!points || count < 2 || count > ROUTE_FROM_POINTS_MAX) {
    msg_set("route from points: %d points (2 to %d)", count, ROUTE_FROM_POINTS_MAX);
    return nullptr;
  }
  if (request) {
    // Clears what an earlier plan may have left in the request, since a route from given points
    // follows neither road nor mesh.
    request->flags &= static_cast<uint16_t>(
        ~(ROUTE_MESH_SECOND_POINT | ROUTE_ON_MOVER_LANE | ROUTE_BIT_2 | ROUTE_LANE_SIDE | ROUTE_ROAD_FOLLOWING));
    request->start = points[0];
    request->destination = points[count - 1];
  }
  return route_nodes_from_points(points, count);
}

bool ai_drive_turn_round_check(ai_drive_record* record, const route_node* head, const vector3& position,
                               const vector3& forward) {
  if (!record || !head || (record->manoeuvre_flags & AI_MANOEUVRE_TURNING)) return false;
  const bezier_spline spline = route_node_spline(head);
  const float t = bezier_spline_closest_parameter(spline, position);
  const vector3 tangent = vector3_normalized_safe(bezier_spline_tangent(spline, t));
  // A turn is started only when the vehicle points more than 135 degrees away from the route at
  // its closest point. Facing straight across it, with a dot product of 0, does not count.
  if (vector3_dot(forward, tangent) >= BEHIND_COS) return false;
  record->control_flags &= static_cast<uint8_t>(~AI_CONTROL_TURN_REVERSE);
  // The turning flag also blocks this check until it is cleared, so a manoeuvre under way is not
  // restarted by a new plan.
  record->manoeuvre_flags |= AI_MANOEUVRE_TURNING | AI_MANOEUVRE_TURN_SLOWING;
  record->manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_TURN_FORWARD);
  return true;
}

route_node* ai_drive_plan_route(ai_drive_record* record, drive_path_request* path, route_request* request) {
  // The mark goes on the head of the queue and not on an entry looked up by vehicle, so the
  // vehicle that plans should be the one path_turn_queue_head names. It is set before the checks
  // below, so a plan that fails has used up the turn too.
  if (g_turn_count > 0) g_turns[0].flags |= SERVED;
  vehicle* v = record ? vehicle_from_handle(record->own_handle) : nullptr;
  if (!v || !path || !request) return nullptr;
  request->flags &= static_cast<uint16_t>(~ROUTE_REINFORCEMENT);
  route_node* head = route_plan(v, path, request);
  if (head && (request->flags & ROUTE_ROAD_FOLLOWING))
    ai_drive_turn_round_check(record, head, v->position, v->orientation.forward);
  const object_path_road* road = path_road_from_handle(request->road);
  if (head && (request->flags & ROUTE_LANE_SIDE) && road) {
    vector3 box_min, box_max;
    v->get_local_bbox(&box_min, &box_max);
    // The lane side depends on the vehicle's width, taken across the x axis of its local box.
    ai_drive_take_lane_side(record, road, request->road_param, box_max.x - box_min.x);
  } else {
    // Without a route or a road to keep to, an offset from an earlier plan must not stay in force.
    record->drive_flags &= static_cast<uint8_t>(~AI_DRIVE_LATERAL_OFFSET);
  }
  return head;
}

// ---- the planning turn queue ----

void path_turn_queue_reset() { g_turn_count = 0; }

void path_turn_queue_join(object_handle vehicle_handle, int32_t offset_ms) {
  for (int i = 0; i < g_turn_count; ++i)
    if (g_turns[i].vehicle == vehicle_handle) {
      // Joining again keeps the vehicle's place and renews its stamp, so asking repeatedly neither
      // loses nor gains a turn.
      timestamp_set(g_turns[i].stamp, offset_ms);
      return;
    }
  // A full queue turns the vehicle away without notice, so it has to ask again later.
  if (g_turn_count >= PATH_TURN_QUEUE) return;
  turn_entry& e = g_turns[g_turn_count++];
  e.vehicle = vehicle_handle;
  e.flags = 0;
  timestamp_set(e.stamp, 0);
}

void path_turn_queue_update() {
  const profile_zone zone("path_turn_queue_update");
  if (g_turn_count == 0) return;
  // Copied, because removing the entry moves the next one into its slot.
  const turn_entry head = g_turns[0];
  turn_remove(0);
  // An unserved head goes to the back so that one vehicle cannot hold up the rest: A, B, C becomes
  // B, C, A. It keeps its stamp and so still expires unless it joins again. A served head leaves
  // the queue.
  if (!(head.flags & SERVED) && g_turn_check(head.vehicle) && timestamp_time_since(head.stamp) < PATH_TURN_EXPIRY_MS &&
      g_turn_count < PATH_TURN_QUEUE) {
    turn_entry& back = g_turns[g_turn_count++];
    back = head;
    back.flags = 0;
  }
  for (int i = 0; i < g_turn_count;) {
    const turn_entry& e = g_turns[i];
    // Removal moves the next entry to this index, so the index advances only when the entry stays.
    if (!g_turn_check(e.vehicle) || timestamp_time_since(e.stamp) >= PATH_TURN_EXPIRY_MS)
      turn_remove(i);
    else
      ++i;
  }
}

// Null restores the built-in check, so the pointer can be called without a test.
void path_turn_queue_set_check(path_turn_check check) { g_turn_check = check ? check : vehicle_alive_in_queue; }

// Gives the vehicle whose turn it is. The answer can change with each update, so it should be
// asked for afresh and not kept.
object_handle path_turn_queue_head() { return g_turn_count > 0 ? g_turns[0].vehicle : OBJECT_HANDLE_NONE; }
int path_turn_queue_count() { return g_turn_count; }

// ---- failed routes ----

void failed_route_note(ai_drive_record* record, const vector3& start, const vector3& end, int32_t kind) {
  // The test relies on the three failure kinds being consecutive values from FAILED_NO_START to
  // FAILED_NO_ROUTE.
  if (!record || kind < FAILED_NO_START || kind > FAILED_NO_ROUTE) return;
  int index = 0;
  if (record->failed_route_count == 0) {
    record->failed_route_count = 1;
  } else if (record->failed_route_count < FAILED_ROUTES) {
    index = ++record->failed_route_newest;
    ++record->failed_route_count;
  } else {
    // Once the array is full the slot after the newest holds the oldest failure, which is
    // overwritten.
    index = (record->failed_route_newest + 1) % FAILED_ROUTES;
  }
  record->failed_route_newest = index;
  record->failed_routes[index] = failed_route{start, end, kind};
}

const failed_route* failed_route_find(const ai_drive_record* record, const vector3& position,
                                      const vector3& destination) {
  if (!record) return nullptr;
  for (int k = 0; k < record->failed_route_count; ++k) {
    // Walks from the newest failure to the oldest. Adding the array size before the remainder
    // keeps the index from going negative: with newest 0 and k = 1 it gives the last slot.
    const int index = (record->failed_route_newest - k + FAILED_ROUTES) % FAILED_ROUTES;
    const failed_route& f = record->failed_routes[index];
    const bool start_near = vector3_distance_squared(f.start, position) < KIND2_START_SQ;
    const bool start_close = vector3_distance_squared(f.start, position) < KIND34_SQ;
    const bool end_close = vector3_distance_squared(f.end, destination) < KIND34_SQ;
    // Each kind compares only the end that failed: a bad start matches within 3 whatever the
    // destination, a bad end within 5 whatever the position, and a missing route needs both ends
    // within 5.
    if ((f.kind == FAILED_NO_START && start_near) || (f.kind == FAILED_NO_END && end_close) ||
        (f.kind == FAILED_NO_ROUTE && start_close && end_close))
      return &f;
  }
  return nullptr;
}
