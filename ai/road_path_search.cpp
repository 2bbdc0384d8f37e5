/*
 * Turns a start and an end point into a ring of curve segments along the roads, or passes the
 * request on to the vehicle's mesh path. road_path_find places both points on roads, weighs how
 * far off they lie, then searches backwards from the end road so that the chain of predecessors
 * reads in travel order. That chain becomes one segment per pair of neighbouring nodes, with
 * fillets where the route changes roads. The path state carries the wide flag in and the start
 * road, flags and endpoints out. The two point-list functions build such a ring, copy points from
 * it and clear it before returning.
 */
#include "ai/road_path_search.h"

#include <cmath>
#include <cstring>

#include "ai/navigation/road_search.h"
#include "base/message.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

// Tolerances for standing off the road, worked out from the road's value at that place. With a
// value of 4 the start may lie 4 + 2.5 = 6.5 away and the end 1.5 x 4 = 6, while wide_tolerance
// gives both 8.
constexpr float START_MARGIN = 2.5f;
constexpr float END_WIDTHS = 1.5f;
constexpr float WIDE_WIDTHS = 2.0f;
constexpr float SAME_STRETCH = 0.5f;
constexpr float TURN_COSINE = 0.707f;
constexpr float SHARP_COSINE = -0.5f;
constexpr float TOO_SHORT = 0.01f;
constexpr float ZERO_COMPONENT = 1e-7f;
constexpr float ADVANCE_STEP = 2.0f;
constexpr float HANDLE_SHARE = 1.0f / 3.0f;

// Where a request's end meets the road network.
struct road_place {
  object_path_road* road = nullptr;
  vector3 nearest;
  // The parameter counts in nodes: t = 3.25 lies between nodes 3 and 4, so floor and ceil give the
  // two neighbours, and both give 3 when t is exactly 3.
  float t = -1.0f;
  bool off = false;
};

// One node of the found route.
struct road_route_step {
  object_path_road* road;
  int node;
};

bool is_one_way(const object_path_road* r) { return (r->flags & ROAD_FLAG_RESTRICTED_DIRECTION) != 0; }

// Whether the road may be driven towards decreasing node order.
bool drivable_down(const object_path_road* r, const road_path_request& rq) {
  return !is_one_way(r) || rq.ignore_one_way;
}

// The flag comes from the caller's path state, not from the request. It raises the lookup radius
// from 50 to 250 and opens hidden roads and segments with a link to the search.
bool wide_request(const vehicle_path_state* state) { return (state->flags & VEHICLE_PATH_WIDE) != 0; }

// Step 4 and 5: off when farther than the tolerance, or beyond either end of the road.
bool off_network(const object_path_road* r, const vector3& point, const road_place& at, float tolerance) {
  // Only the horizontal distance counts, so a point high above the road can still be on it by this
  // test.
  const float dx = point.x - at.nearest.x, dz = point.z - at.nearest.z;
  if (dx * dx + dz * dz > tolerance * tolerance) return true;
  return path_road_point_beyond_end(r, point, at.t);
}

// Both floor and ceil must agree, so a point exactly on a node does not share a stretch with one
// beside it: 3.0 and 3.2 differ in ceil. 3.2 and 3.6 match, 3.2 and 3.8 are too far apart.
bool same_stretch(const road_place& s, const road_place& e) {
  return s.road == e.road && std::ceil(s.t) == std::ceil(e.t) && std::floor(s.t) == std::floor(e.t) &&
         std::fabs(s.t - e.t) < SAME_STRETCH;
}

vehicle_path_segment* hand_over(const road_path_request& rq, const road_endpoint& from, const road_endpoint& to,
                                vehicle* v, uint8_t* out_used_road) {
  *out_used_road = 0;
  vehicle_mesh_request mesh;
  road_endpoint_copy(&mesh.ends[0], from);
  road_endpoint_copy(&mesh.ends[1], to);
  memcpy(mesh.options, rq.mesh_options, sizeof mesh.options);
  return vehicle_mesh_path_find(mesh, v);
}

road_endpoint endpoint_at(const vector3& position) {
  road_endpoint e;
  e.position = position;
  return e;
}

// A road segment from node a to the neighbouring node b, handles along the node tangents in the
// direction of travel.
vehicle_path_segment* road_segment(const object_path_road* r, int a, int b) {
  // Both nodes must be valid indexes of this road, as they are used unchecked. Null means that the
  // pool gave no segment.
  vehicle_path_segment* s = vehicle_path_segment_take();
  if (!s) return nullptr;
  // The stored tangents point towards higher nodes, so they are flipped when driving down. A node
  // at x = 10 with tangent x = 2, passed downwards, gets its out handle at 8 and its in handle at
  // 12.
  const float sign = b > a ? 1.0f : -1.0f;
  const path_road_node& na = r->nodes[a];
  const path_road_node& nb = r->nodes[b];
  s->count = 2;
  s->piece_flags = VEHICLE_SEGMENT_ROAD;
  s->points[0] = na.position;
  s->points[1] = nb.position;
  s->out_handles[0] = na.position + na.tangent * sign;
  s->in_handles[0] = na.position - na.tangent * sign;
  s->out_handles[1] = nb.position + nb.tangent * sign;
  s->in_handles[1] = nb.position - nb.tangent * sign;
  // The length must be measured after the last change of points or handles, because the corner and
  // assembly code drops segments by it.
  vehicle_path_segment_measure(s);
  return s;
}

vector3 unit_or_zero(vector3 v) {
  const float length = vector3_length(v);
  // A degenerate curve end yields a zero direction. Its cosine with any direction is then 0, below
  // TURN_COSINE, so join_after_turn treats the joint as a corner.
  return length > 0.0f ? v * (1.0f / length) : vector3{};
}

vector3 segment_end_direction(const vehicle_path_segment* s) {
  return unit_or_zero(bezier_spline_tangent(vehicle_path_segment_curve(s), 1.0f));
}

vector3 segment_start_direction(const vehicle_path_segment* s) {
  return unit_or_zero(bezier_spline_tangent(vehicle_path_segment_curve(s), 0.0f));
}

// Keeps the first `t` of the segment's curve (or, with keep_end, the part after it).
void trim_segment(vehicle_path_segment* s, float t, bool keep_end) {
  vector3 left[4], right[4];
  bezier_spline_split(vehicle_path_segment_curve(s), t, left, right);
  const vector3* part = keep_end ? right : left;
  s->points[0] = part[0];
  s->out_handles[0] = part[1];
  s->in_handles[1] = part[2];
  s->points[1] = part[3];
  // The outer handles are not part of the curve itself; they are mirrored through the new end
  // points to keep the tangent line straight. A start at 10 with its out handle at 13 gets an in
  // handle at 7.
  s->in_handles[0] = part[0] * 2.0f - part[1];
  s->out_handles[1] = part[3] * 2.0f - part[2];
  vehicle_path_segment_measure(s);
}

bool is_zero(const vector3& v) {
  return std::fabs(v.x) <= ZERO_COMPONENT && std::fabs(v.y) <= ZERO_COMPONENT && std::fabs(v.z) <= ZERO_COMPONENT;
}

// The predecessor chain from the goal item: the route in travel order up to the first end-road
// node the search was seeded with.
int collect_route(road_search* s, int goal_item, const road_place& end, bool ceil_allowed, road_route_step* out,
                  int capacity) {
  // The search ran from the end, so the goal item lies on the start road and each predecessor is
  // the next node to drive to.
  const int end_floor = static_cast<int>(std::floor(end.t)), end_ceil = static_cast<int>(std::ceil(end.t));
  int count = 0;
  for (int at = goal_item; at >= 0 && count < capacity;) {
    const road_search_item& item = s->items[at];
    object_path_road* r = path_road_from_handle(item.road);
    if (!r) break;
    out[count++] = {r, item.node};
    // Stopping at the first seeded node keeps the route from running on to the other one. On a
    // road open both ways with the end at 4.3, a route that arrives at node 5 ends there even if
    // its chain goes on to node 4.
    if (r == end.road && (item.node == end_floor || (ceil_allowed && item.node == end_ceil))) break;
    object_path_road* previous = path_road_from_handle(item.previous_road);
    const path_road_search_slot* slot = previous ? path_road_slot(previous, item.previous_node, s) : nullptr;
    at = slot ? slot->item : -1;
  }
  return count;
}

// Step 8: the backward search from the end road to the start road; the goal item or -1.
int search_roads(road_search* s, const road_path_request& rq, bool wide, const road_place& start, const road_place& end,
                 const vector3& end_position, bool ceil_allowed) {
  const vector3 goal = start.nearest;
  const auto seed = [&](int node) {
    // Each seed starts with its straight distance to the end, so the two nodes compete by the
    // length of the whole route. On a straight stretch of 20 with the end at 4.3, node 4 starts at
    // 6 and node 5 at 14.
    const float cost = vector3_distance(end_position, end.road->nodes[node].position);
    return path_road_relax_edge(static_cast<uint16_t>(node), goal, end.road, nullptr, -1, cost, s, false, wide);
  };
  // Arriving at the upper node means driving down to the end, so it is seeded only where the end
  // road may be driven that way.
  if (ceil_allowed && !seed(static_cast<int>(std::ceil(end.t)))) return -1;
  if (!seed(static_cast<int>(std::floor(end.t)))) return -1;
  const int start_ceil = static_cast<int>(std::ceil(start.t)), start_floor = static_cast<int>(std::floor(start.t));
  const bool start_down = drivable_down(start.road, rq);
  for (int at = road_search_take_least(s); at >= 0; at = road_search_take_least(s)) {
    const road_search_item item = s->items[at];
    object_path_road* r = path_road_from_handle(item.road);
    if (!r) return -1;
    // This comes before the goal test, so a normal request neither passes through a hidden road
    // nor finishes on one.
    if ((r->flags & ROAD_FLAG_HIDDEN) && !wide) continue;
    const int v = item.node;
    // From a start at 2.4 the driver reaches node 3 by going up and node 2 only by going down, so
    // the lower node counts only where that is allowed.
    if (r == start.road && (v == start_ceil || (start_down && v == start_floor))) return at;
    const auto relax = [&](object_path_road* road, int node, float cost) {
      path_road_relax_edge(static_cast<uint16_t>(node), goal, road, r, static_cast<int16_t>(v), cost, s, false, wide);
    };
    const auto open = [&](int segment, int closing_kind) {
      // Segment i joins nodes i and i + 1. A break of the closing kind shuts the direction asked
      // about, ROAD_BREAK_BOTH shuts either, and a link shuts it unless the request is wide.
      const int kind = path_road_get_link_kind(r, segment);
      return kind != closing_kind && kind != ROAD_BREAK_BOTH && (wide || !path_road_has_link(r, segment));
    };
    // Searching backwards: reaching v + 1 means driving from v + 1 down to v.
    if (v + 1 < r->node_count && drivable_down(r, rq) && open(v, ROAD_BREAK_FORWARD))
      relax(r, v + 1, item.cost + vector3_distance(r->nodes[v].position, r->nodes[v + 1].position));
    if (v > 0 && open(v - 1, ROAD_BREAK_BACKWARD))
      relax(r, v - 1, item.cost + vector3_distance(r->nodes[v].position, r->nodes[v - 1].position));
    // A junction costs nothing: it moves to the same crossing on another road. The node index is
    // checked against that road before use.
    for (int j = 0; j < r->junction_count; ++j) {
      const path_road_junction& junction = r->junctions[j];
      if (junction.node_a != v) continue;
      object_path_road* other = path_road_from_handle(junction.road);
      if (!other || junction.node_b >= other->node_count) continue;
      if ((other->flags & ROAD_FLAG_SPECIAL) && !rq.allow_special) continue;
      relax(other, junction.node_b, item.cost);
    }
  }
  return -1;
}

// The first turn of the route: bit 1, and bit 2 when it goes to the left-hand side.
void note_first_turn(vehicle_path_state* state, const vector3& a, const vector3& b, const vector3& c) {
  const vector3 in = b - a, out = c - b;
  if (is_zero(in) || is_zero(out)) return;
  state->flags2 |= VEHICLE_PATH_TURNS;
  // The sign of the horizontal cross product picks the side: in (0, 0, 1) and out (1, 0, 0) give 1
  // and set the bit.
  if (out.x * in.z - in.x * out.z > 0.0f) state->flags2 |= VEHICLE_PATH_TURNS_LEFT;
}

// Joins a segment after a road change: the corner is rounded when sharper than 45 degrees, and a
// segment trimmed to nothing leaves the ring.
void join_after_turn(vehicle_path_segment** ring, vehicle_path_segment** last, vehicle_path_segment* next, int* count) {
  // The next segment is trimmed in place but not appended; the caller does that afterwards, so
  // that the fillet comes before it in the ring.
  const float cosine = vector3_dot(segment_end_direction(*last), segment_start_direction(next));
  if (cosine >= TURN_COSINE) return;
  vehicle_path_segment* fillet = road_corner_fillet(*last, next, cosine);
  // Tested after the fillet has trimmed it. If the pool gave no fillet, nothing was trimmed.
  if ((*last)->length < TOO_SHORT) {
    vehicle_path_segment_unlink(*last, ring);
    --*count;
  }
  if (fillet) {
    vehicle_path_ring_append(ring, fillet);
    *last = fillet;
    ++*count;
  }
}

struct assembly {
  vehicle_path_segment* ring = nullptr;
  vehicle_path_segment* last = nullptr;
  int count = 0;
  bool after_turn = false;  // the route's last step changed roads
};

// Step 9 after the start piece (the ring's first segment, or none): the route's segments in travel
// order; a corner after the start piece is rounded like any other.
assembly assemble(const road_route_step* route, int n, const road_path_request& rq, const road_place& start,
                  const vector3& end_position, vehicle_path_state* state, vehicle_path_segment* start_piece) {
  assembly a;
  if (start_piece) vehicle_path_ring_append(&a.ring, start_piece);
  vehicle_path_segment*& last = a.last;
  last = start_piece;
  bool turned = false;
  bool& after_turn = a.after_turn;
  for (int i = 0; i + 1 < n; ++i) {
    const road_route_step& from = route[i];
    const road_route_step& to = route[i + 1];
    if (from.road != to.road || std::abs(from.node - to.node) != 1) {
      if (!turned) {
        const vector3 before = i > 0 ? route[i - 1].road->nodes[route[i - 1].node].position : start.nearest;
        // The step after next gives the way out, because the next step is the same crossing on the
        // new road and would give no clear direction.
        const vector3 after = i + 2 < n ? route[i + 2].road->nodes[route[i + 2].node].position : end_position;
        note_first_turn(state, before, from.road->nodes[from.node].position, after);
        turned = true;
      }
      // A road change yields no segment, only the mark that the next one follows a corner. The
      // mark survives several changes in a row and, at the route's end, is left for add_end_piece.
      after_turn = true;
      continue;
    }
    if (rq.segment_cap && a.count >= ROAD_PATH_SEGMENT_CAP) break;
    vehicle_path_segment* s = road_segment(from.road, from.node, to.node);
    if (!s) break;
    if (after_turn && last) join_after_turn(&a.ring, &last, s, &a.count);
    after_turn = false;
    if (s->length < TOO_SHORT) {
      route_node_release(s, nullptr);
      continue;
    }
    vehicle_path_ring_append(&a.ring, s);
    last = s;
    ++a.count;
  }
  return a;
}

// The whole segment before the first route node when the start lies behind it (null when none);
// whether the route leaves the start road upwards. A route that turns off the start road at its
// first node says nothing of the way along that road: the vehicle's heading does, and a vehicle
// already past the node but still in the junction drives no piece back to it.
vehicle_path_segment* start_piece(const road_route_step* route, int n, const road_place& start, const vector3* heading,
                                  bool* increasing) {
  const object_path_road* r = start.road;
  const int first = route[0].node;
  const float node = static_cast<float>(first);
  int from = -1;
  // A start at 2.4 before node 3 takes the whole segment 2 to 3, and one at 3.4 takes 4 to 3; a
  // start exactly on the node takes none.
  if (start.t < node && first > 0) from = first - 1;
  if (start.t > node && first + 1 < r->node_count) from = first + 1;
  // Past the node, but still within the crossing road's half-width of it: in the junction.
  const bool turns_at_once = n > 1 && route[1].road != r;
  if (from >= 0 && turns_at_once && heading) {
    const vector3 to_node = r->nodes[first].position - start.nearest;
    const float crossing = path_road_get_value_at(route[1].road, static_cast<float>(route[1].node));
    if (vector3_dot(to_node, *heading) < 0.0f && vector3_length(to_node) <= crossing) from = -1;
  }
  if (from >= 0) {
    *increasing = from < first;
    return road_segment(r, from, first);
  }
  *increasing = n > 1 && route[1].road == r && route[1].node > first;
  return nullptr;
}

// The segment past the last route node toward the end; a road change just before it is rounded.
void add_end_piece(assembly* a, const road_route_step& last, float end_t) {
  const object_path_road* r = last.road;
  const float node = static_cast<float>(last.node);
  int to = -1;
  if (end_t > node && last.node + 1 < r->node_count) to = last.node + 1;
  if (end_t < node && last.node > 0) to = last.node - 1;
  if (to < 0) return;
  vehicle_path_segment* s = road_segment(r, last.node, to);
  if (!s) return;
  if (a->after_turn && a->last) join_after_turn(&a->ring, &a->last, s, &a->count);
  vehicle_path_ring_append(&a->ring, s);
}

// Step 11.
vehicle_path_segment* succeed(vehicle_path_state* state, const road_path_request& rq, vehicle_path_segment* ring,
                              bool increasing) {
  state->flags2 |= VEHICLE_PATH_ROAD_BUILT;
  // Bits other than 0x02 and the wide bit are rebuilt, so flags of an earlier path, such as its
  // direction, do not linger.
  state->flags = static_cast<uint8_t>((state->flags & (0x02 | VEHICLE_PATH_WIDE)) | VEHICLE_PATH_MESH_TO_ROAD |
                                      VEHICLE_PATH_ROAD_IN_USE | (increasing ? VEHICLE_PATH_INCREASING : 0));
  state->start = endpoint_at(rq.points[0].position);
  state->end = endpoint_at(rq.points[1].position);
  return ring;
}

// Step 7: start and end within one segment of one road.
vehicle_path_segment* same_segment_path(const road_path_request& rq, vehicle_path_state* state, const road_place& s,
                                        const road_place& e, vehicle* v, uint8_t* out_used_road) {
  object_path_road* r = s.road;
  const int segment = static_cast<int>(std::floor(s.t));
  const bool wide = wide_request(state);
  if (r->break_count || r->closure_count) {
    const bool closed = path_road_get_link_kind(r, segment) == ROAD_BREAK_BOTH;
    if (closed || (!wide && path_road_has_link(r, segment)))
      return hand_over(rq, rq.points[0], rq.points[1], v, out_used_road);
  }
  const bool down = e.t < s.t;
  // Whole nodes around both points: 4.7 to 4.2 runs from node 5 to node 4, 4.2 to 4.7 from node 4
  // to node 5.
  const int from = static_cast<int>(down ? std::ceil(s.t) : std::floor(s.t));
  const int to = static_cast<int>(down ? std::floor(e.t) : std::ceil(e.t));
  vehicle_path_segment* segment_record = road_segment(r, from, to);
  if (!segment_record) return nullptr;
  vehicle_path_segment* ring = nullptr;
  vehicle_path_ring_append(&ring, segment_record);
  return succeed(state, rq, ring, !down);
}

// The lookup prefers, among roads the point stands on, the one best aligned with the vehicle's
// heading: a vehicle partway round a corner is still placed on the road it is leaving, so a route
// planned there keeps the corner.
bool find_place(const vector3& point, const road_path_request& rq, float radius, bool wide,
                const object_path_road* hint, const vector3* heading, road_place* out) {
  out->road = path_road_find_near(point, rq.allow_special != 0, &out->nearest, &out->t, radius, rq.lookup_exact != 0,
                                  heading, hint, wide);
  return out->road && out->road->node_count >= 2;
}

}  // namespace

void road_endpoint_copy(road_endpoint* out, const road_endpoint& in) {
  if (!out) return;
  out->position = in.position;
  memcpy(out->values, in.values, sizeof out->values);
}

float bezier_advance_parameter(const bezier_spline& curve, float length, float start, float limit, float distance) {
  if (distance > length) return limit;
  const float sign = limit >= start ? 1.0f : -1.0f;
  float t = start;
  for (float left = distance; left > 0.0f;) {
    const float step = left < ADVANCE_STEP ? left : ADVANCE_STEP;
    // The tangent's length is taken as distance per unit of t. With a steady speed of 30, a
    // distance of 10 is five steps of 2 / 30, ending at 0.333 from 0 or at 0.667 from 1.
    const float speed = vector3_length(bezier_spline_tangent(curve, t));
    // Written so that a NaN speed stops too; the parameter reached so far is returned.
    if (!(speed > 0.0f)) break;
    t += sign * step / speed;
    if ((sign > 0.0f && t >= limit) || (sign < 0.0f && t <= limit)) return limit;
    left -= step;
  }
  return t;
}

vehicle_path_segment* road_corner_fillet(vehicle_path_segment* previous, vehicle_path_segment* next, float cosine) {
  if (!previous || !next) return nullptr;
  // Taken before either neighbour is trimmed, so that an empty pool leaves both as they were.
  vehicle_path_segment* fillet = vehicle_path_segment_take();
  if (!fillet) return nullptr;
  const float trim = cosine < SHARP_COSINE ? ROAD_FILLET_SHARP : ROAD_FILLET;
  const float end_t =
      bezier_advance_parameter(vehicle_path_segment_curve(previous), previous->length, 1.0f, 0.0f, trim);
  trim_segment(previous, end_t, false);
  const float start_t = bezier_advance_parameter(vehicle_path_segment_curve(next), next->length, 0.0f, 1.0f, trim);
  trim_segment(next, start_t, true);
  // Read after both trims: these are the new ends, and a gap of 12 between them gives handles of
  // 4.
  const vector3 from = previous->points[1], to = next->points[0];
  const float reach = vector3_distance(from, to) * HANDLE_SHARE;
  const vector3 out_direction = segment_end_direction(previous), in_direction = segment_start_direction(next);
  fillet->count = 2;
  fillet->piece_flags = VEHICLE_SEGMENT_ROAD;
  fillet->points[0] = from;
  fillet->points[1] = to;
  fillet->out_handles[0] = from + out_direction * reach;
  fillet->in_handles[0] = from - out_direction * reach;
  fillet->out_handles[1] = to + in_direction * reach;
  fillet->in_handles[1] = to - in_direction * reach;
  vehicle_path_segment_measure(fillet);
  return fillet;
}

vehicle_path_segment* road_path_find(const road_path_request& rq, vehicle_path_state* state, uint8_t* out_used_road,
                                     vehicle* v) {
  uint8_t used_ignored = 0;
  if (!out_used_road) out_used_road = &used_ignored;
  if (!state || !rq.points || !vector3_is_finite(rq.points[0].position) || !vector3_is_finite(rq.points[1].position)) {
    msg_set("road path: no path state or no finite start and end");
    return nullptr;
  }
  // Step 1.
  state->flags &= static_cast<uint8_t>(~VEHICLE_PATH_ROAD_IN_USE);
  // Cleared before anything below can fail; only succeed sets them again.
  state->flags2 &= static_cast<uint8_t>(~VEHICLE_PATH_ROAD_BUILT);
  *out_used_road = 1;
  const bool wide = wide_request(state);
  const float radius = wide ? ROAD_LOOKUP_RADIUS_WIDE : ROAD_LOOKUP_RADIUS;
  const vector3 start_position = rq.points[0].position, end_position = rq.points[1].position;
  // Steps 2 and 3.
  road_place s, e;
  vector3 heading;
  if (v) heading = vector3_normalized_safe(vector3{v->orientation.forward.x, 0.0f, v->orientation.forward.z});
  const vector3* direction = v ? &heading : nullptr;
  // The start must be found first: its road is the hint for the end's lookup.
  if (!find_place(start_position, rq, radius, wide, nullptr, direction, &s) ||
      !find_place(end_position, rq, radius, wide, s.road, direction, &e)) {
    msg_set("road path: no road within %.0f of the start or the end", static_cast<double>(radius));
    return nullptr;
  }
  state->start_road = s.road->handle;
  state->start_param = s.t;
  // Steps 4 and 5.
  const float ws = path_road_get_value_at(s.road, s.t), we = path_road_get_value_at(e.road, e.t);
  s.off = off_network(s.road, start_position, s, rq.wide_tolerance ? WIDE_WIDTHS * ws : ws + START_MARGIN);
  e.off = off_network(e.road, end_position, e, rq.wide_tolerance ? WIDE_WIDTHS * we : END_WIDTHS * we);
  // Step 6.
  if (e.off && same_stretch(s, e)) return hand_over(rq, rq.points[0], rq.points[1], v, out_used_road);
  // Only a start off the roads is handed over here, and only as far as its nearest road point. An
  // end off the roads does not stop the route, unless both share a stretch as above.
  if (s.off) {
    state->flags |= VEHICLE_PATH_MESH_TO_ROAD | VEHICLE_PATH_MESH_TO_ROAD_B;
    return hand_over(rq, rq.points[0], endpoint_at(s.nearest), v, out_used_road);
  }
  // Step 7.
  if (s.road == e.road && std::floor(s.t) == std::floor(e.t) && (drivable_down(s.road, rq) || e.t > s.t))
    return same_segment_path(rq, state, s, e, v, out_used_road);
  // Step 8.
  const bool ceil_allowed = drivable_down(e.road, rq);
  road_search search = road_search_open();
  const int goal = search_roads(&search, rq, wide, s, e, end_position, ceil_allowed);
  if (goal < 0) {
    msg_set("road path: no route along the roads");
    return nullptr;
  }
  // Step 9.
  static road_route_step route[ROAD_SEARCH_ITEMS];
  // The route array is static, so its contents last only until the next call and calls must not
  // overlap.
  const int n = collect_route(&search, goal, e, ceil_allowed, route, ROAD_SEARCH_ITEMS);
  if (n <= 0) return nullptr;
  bool increasing = false;
  vehicle_path_segment* first = start_piece(route, n, s, direction, &increasing);
  assembly a = assemble(route, n, rq, s, end_position, state, first);
  add_end_piece(&a, route[n - 1], e.t);
  if (!a.ring) {
    msg_set("road path: the route has no segment");
    return nullptr;
  }
  return succeed(state, rq, a.ring, increasing);
}

namespace {

// The start's road point, then the end of every segment of the ring, at most `capacity`.
void ring_points(const vehicle_path_segment* ring, const vehicle_path_state& state, vector3* points, int capacity,
                 int* count) {
  const object_path_road* r = path_road_from_handle(state.start_road);
  if (r && *count < capacity) points[(*count)++] = path_road_get_point_at(r, state.start_param);
  // The ring must not be null, as the loop reads the first segment before testing; both callers
  // check.
  const vehicle_path_segment* s = ring;
  do {
    if (s->count > 1 && *count < capacity) points[(*count)++] = s->points[s->count - 1];
    s = s->next;
  } while (s != ring && *count < capacity);
}

}  // namespace

bool road_route_points(const vector3& destination, const vector3& start, vector3* points, int capacity, int* count) {
  if (!count) return false;
  *count = 0;
  if (!points || capacity <= 0) return false;
  road_endpoint ends[2] = {endpoint_at(start), endpoint_at(destination)};
  road_path_request rq;
  rq.points = ends;
  rq.allow_special = 1;
  rq.ignore_one_way = 1;
  vehicle_path_state state;
  state.flags = VEHICLE_PATH_WIDE;
  uint8_t used_road = 0;
  vehicle_path_segment* ring = road_path_find(rq, &state, &used_road, nullptr);
  if (vehicle_path_ring_count(ring) > 1) ring_points(ring, state, points, capacity, count);
  vehicle_path_ring_clear(&ring);
  return *count > 0;
}

int road_drive_points(const vector3& from, const vector3& to, vector3* points, int capacity) {
  if (!points || capacity <= 0) return -1;
  road_endpoint ends[2] = {endpoint_at(from), endpoint_at(to)};
  road_path_request rq;
  rq.points = ends;
  vehicle_path_state state;
  uint8_t used_road = 0;
  vehicle_path_segment* ring = road_path_find(rq, &state, &used_road, nullptr);
  int count = 0;
  // A mesh ring also comes back non-null, so the flag is what tells it apart.
  if (ring && used_road) {
    points[count++] = from;
    ring_points(ring, state, points, capacity, &count);
  }
  vehicle_path_ring_clear(&ring);
  return count > 1 ? count : -1;
}
