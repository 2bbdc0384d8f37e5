/*
 * Plans routes for ambient vehicles on a graph whose positions are road nodes, joined along each
 * road and through junction links. A plan picks a start from the stretches already driven or from
 * nearby roads, searches outward cheapest first until a destination is reached, and rebuilds the
 * way there as a list of stretches. The searches share one program-wide search object, so a route
 * has to be rebuilt before the next search begins. Spawned traffic chooses its destination near
 * the player instead and also gets an initial orientation.
 */
#include "ai/civilian/ambient_road_routes.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/road_routes.h"
#include "ai/navigation/road_search.h"
#include "ai/npc_ai_info.h"
#include "base/random.h"
#include "characters/player.h"
#include "world/level_objects/path_road.h"
#include "world/world.h"

namespace {

vector3 player_position() {
  // Without a local player the world origin stands in, and distances to the player are measured
  // from there.
  const player* p = local_player_get();
  return p ? p->position : vector3{0.0f, 0.0f, 0.0f};
}

// Makes no range check, so the node must already be known to exist on the road.
const vector3& node_point(const object_path_road* r, int node) { return path_road_get_node(r, node)->position; }

bool has_node(const object_path_road* r, int node) { return r && node >= 0 && node < r->node_count; }

// The search may step from `node` to node + 1 (up) or to node - 1 (down).
bool step_open(const object_path_road* r, int node, bool up) {
  // A node's restriction and block describe the stretch from it to the next node. Going up from 3
  // therefore reads node 3, while going down from 3 to 2 reads node 2.
  if (up) {
    if (node + 1 >= r->node_count) return false;
    const int kind = road_node_restriction(r, node);
    return kind != ROAD_RESTRICT_HIGHER && kind != ROAD_RESTRICT_BOTH && !road_node_blocked(r, node);
  }
  // The road's direction flag closes the way down along its whole length, leaving only rising node
  // numbers.
  if (node <= 0 || (r->flags & ROAD_FLAG_RESTRICTED_DIRECTION)) return false;
  const int kind = road_node_restriction(r, node - 1);
  return kind != ROAD_RESTRICT_LOWER && kind != ROAD_RESTRICT_BOTH && !road_node_blocked(r, node - 1);
}

// Dijkstra's step: a cheaper way to an open position, or a new position.
void relax(road_search* s, object_path_road* road, int node, const object_path_road* from, int from_node, float cost) {
  road_search_relax_cost(s, road, node, from, from_node, cost);
}

// Along the road both ways, then through every link at this node. A link naming a node its road
// lacks is passed over (the road's data stays as loaded).
void expand(road_search* s, const road_search_item& item) {
  object_path_road* r = path_road_from_handle(item.road);
  if (!r) return;
  const int node = item.node;
  // The offered cost is the cost so far plus the straight distance between the nodes: from an item
  // at 30, a node 12 away is offered at 42.
  if (step_open(r, node, true))
    relax(s, r, node + 1, r, node, item.cost + vector3_distance(node_point(r, node), node_point(r, node + 1)));
  if (step_open(r, node, false))
    relax(s, r, node - 1, r, node, item.cost + vector3_distance(node_point(r, node), node_point(r, node - 1)));
  for (int j = 0; j < r->junction_count; ++j) {
    const path_road_junction& link = r->junctions[j];
    object_path_road* other = path_road_from_handle(link.road);
    // Only links that start at this node are followed. Crossing one adds no cost, so an item at 42
    // enters the other road at 42.
    if (link.node_a != node || !road_is_enabled(other) || !has_node(other, link.node_b)) continue;
    relax(s, other, link.node_b, r, node, item.cost);
  }
}

// The one program-wide road search: each routine opens it anew, so nothing is left to release.
road_search g_search;

bool begin_search(const road_position& start) {
  // Opening comes before the check of the start, so even a refused start discards the previous
  // search and the route that could be rebuilt from it.
  g_search = road_search_open();
  if (!has_node(start.road, start.node)) return false;
  return road_search_insert(start.road, static_cast<uint16_t>(start.node), nullptr, 0.0f, 0.0f, -1, &g_search);
}

bool same_position(const road_search_item& item, const road_position& at) {
  return at.road && item.road == at.road->handle && item.node == at.node;
}

// Keeps the live, enabled, non-excluded roads that pass the test. It stops at the smaller of the
// capacity and ROAD_LIST_MAX, so when there are too many the result is the first ones in list
// order, not the nearest.
template <typename Test>
int collect(object_path_road** out, int capacity, Test&& test) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[PATH_ROAD_TYPE];
  int count = 0;
  for (int i = 0; i < list.count && count < capacity && count < ROAD_LIST_MAX; ++i) {
    object_path_road* r = path_road_from_object(w.objects[list.items[i]]);
    if (r && !r->is_being_destroyed() && road_is_enabled(r) && !road_is_excluded(r) && test(r)) out[count++] = r;
  }
  return count;
}

int node_nearest_param(const object_path_road* r, float param) {
  const int node = static_cast<int>(std::lround(param));
  // On a road of five nodes, 2.5 rounds to 3 and 7.4 is held to 4. The inner max keeps the upper
  // bound from falling below the lower one on a road without nodes.
  return std::clamp(node, 0, std::max(r->node_count - 1, 0));
}

// Goes one node further in the direction driven: after 2 to 5 comes 6, after 5 to 2 comes 1. A
// single-node stretch has no direction and gives nothing.
road_position keep_going(const road_segment& last) {
  object_path_road* r = path_road_from_handle(last.road);
  if (!r || road_segment_is_single(last)) return {};
  const int next = last.from > last.to ? last.to - 1 : last.to + 1;
  // Any restriction at the next node refuses it here, not just one against the direction of
  // travel.
  if (!has_node(r, next) || road_node_restriction(r, next) != 0 || road_node_blocked(r, next)) return {};
  return {r, next};
}

// Covers a vehicle that has just crossed onto a road: its last stretch is one node and the stretch
// before lies on another road. At either end of the road only one way leads on; between them a
// coin decides.
road_position turn_at_junction(const road_route& driven) {
  if (driven.count < 2) return {};
  const road_segment& last = driven.items[driven.count - 1];
  object_path_road* r = path_road_from_handle(last.road);
  if (!r || !road_segment_is_single(last) || last.road == driven.items[driven.count - 2].road) return {};
  const int node = last.to;
  if (node == 0) return has_node(r, 1) ? road_position{r, 1} : road_position{};
  if (node == r->node_count - 1) return has_node(r, node - 1) ? road_position{r, r->node_count - 2} : road_position{};
  const int next = random_bool() ? node + 1 : node - 1;
  return has_node(r, next) ? road_position{r, next} : road_position{};
}

road_position follow_link(const road_segment& last) {
  const object_path_road* r = path_road_from_handle(last.road);
  if (!r) return {};
  for (int j = 0; j < r->junction_count; ++j) {
    const path_road_junction& link = r->junctions[j];
    if (link.node_a != last.to) continue;
    object_path_road* other = path_road_from_handle(link.road);
    // The first link at the node settles the matter: if it leads to a disabled road or a node that
    // road lacks, later links are not tried.
    if (!road_is_enabled(other) || !has_node(other, link.node_b)) return {};
    return {other, link.node_b};
  }
  return {};
}

road_position nearby_road(const object* vehicle, const road_route* driven) {
  object_path_road* roads[ROAD_LIST_MAX];
  // Roads are picked by their bounding boxes, so a long road may offer nodes farther away than the
  // radius.
  const int count = roads_near_point(vehicle->position, ROAD_ROUTE_NEARBY_RADIUS, roads, ROAD_LIST_MAX);
  road_position preferred, fallback;
  float best_preferred = INFINITY, best_fallback = INFINITY;
  for (int i = 0; i < count; ++i) {
    for (int node = 0; node < roads[i]->node_count; ++node) {
      const vector3 to = node_point(roads[i], node) - vehicle->position;
      const float d = vector3_length_squared(to);
      // One pass keeps two candidates: the nearest node of any kind, and the nearest one that is
      // undriven, not behind the vehicle, unrestricted and unblocked. The first is used only when
      // no node meets those conditions.
      if (d < best_fallback) {
        best_fallback = d;
        fallback = {roads[i], node};
      }
      if (!(d < best_preferred) || road_route_contains(driven, {roads[i], node})) continue;
      const float len = std::sqrt(d);
      // This is the cosine of the angle to the node: 3 m ahead and 4 m to the side gives 0.6 and
      // passes, while a node behind gives a negative value. A node exactly at the vehicle counts
      // as 0, which avoids a division by zero.
      const float ahead = len > 0.0f ? vector3_dot(vehicle->orientation.forward, to * (1.0f / len)) : 0.0f;
      if (ahead < 0.0f || road_node_restriction(roads[i], node) != 0 || road_node_blocked(roads[i], node)) continue;
      best_preferred = d;
      preferred = {roads[i], node};
    }
  }
  return preferred.road ? preferred : fallback;
}

road_position nearest_road(const object* vehicle) {
  vector3 nearest;
  // Starts negative so that a search that leaves it untouched reads as no road found.
  float param = -1.0f;
  object_path_road* r = path_road_find_near(vehicle->position, false, &nearest, &param, ROAD_ROUTE_NEAREST_RADIUS,
                                            false, nullptr, nullptr, false);
  if (!r || param < 0.0f) return {};
  return {r, node_nearest_param(r, param)};
}

// Drops the height before scaling, so (3, 9, 4) becomes (0.6, 0, 0.8). For a vertical or zero
// vector `ok` is false and the result is not of unit length, so callers must test it first.
vector3 flat_unit(vector3 v, bool* ok) {
  v.y = 0.0f;
  const float len = vector3_length(v);
  *ok = len > 1e-6f;
  return *ok ? v * (1.0f / len) : v;
}

}  // namespace

// A null road counts as neither enabled nor excluded, so a failed handle lookup can be passed
// straight in.
bool road_is_enabled(const object_path_road* r) { return r && (r->flags & ROAD_FLAG_AMBIENT); }
bool road_is_excluded(const object_path_road* r) { return r && (r->flags & (ROAD_FLAG_SPECIAL | ROAD_FLAG_HIDDEN)); }
int road_node_restriction(const object_path_road* r, int node) { return r ? path_road_get_link_kind(r, node) : 0; }
bool road_node_blocked(const object_path_road* r, int node) { return r && path_road_has_link(r, node); }

// Compares nodes only, not the stretches between them. Equal distances keep the lower node, and a
// null or empty road gives -1.
int road_nearest_node(const object_path_road* r, const vector3& point) {
  int best = -1;
  float best_d = INFINITY;
  for (int i = 0; r && i < r->node_count; ++i) {
    const float d = vector3_distance_squared(r->nodes[i].position, point);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

int roads_near_point(const vector3& point, float radius, object_path_road** out, int capacity) {
  const float r2 = radius * radius;
  return collect(out, capacity, [&](const object_path_road* r) {
    return bbox_distance_squared(r->world_box.min, r->world_box.max, point) <= r2;
  });
}

int roads_in_box(const vector3& min, const vector3& max, object_path_road** out, int capacity) {
  // Boxes that only touch count as overlapping.
  return collect(out, capacity, [&](const object_path_road* r) {
    const bbox& b = r->world_box;
    return b.min.x <= max.x && b.max.x >= min.x && b.min.y <= max.y && b.max.y >= min.y && b.min.z <= max.z &&
           b.max.z >= min.z;
  });
}

bool road_segment_is_single(const road_segment& s) { return s.from == s.to; }

bool road_route_contains(const road_route* route, const road_position& at) {
  if (!route || !at.road) return false;
  for (int i = 0; i < route->count; ++i) {
    const road_segment& s = route->items[i];
    if (s.road != at.road->handle) continue;
    // A rising stretch from 2 to 5 holds 2, 3 and 4, while a falling one from 5 to 2 holds both
    // its ends. A single-node stretch takes the second branch and so holds its node.
    if (s.from < s.to ? (s.from <= at.node && at.node < s.to) : (s.to <= at.node && at.node <= s.from)) return true;
  }
  return false;
}

bool road_route_append(road_route* route, const road_segment& s) {
  if (!route || route->count >= route->capacity) return false;
  route->items[route->count++] = s;
  return true;
}

void road_route_from_current(const npc_ai_info* info, road_route* out) {
  out->count = 0;
  // The first slot without a road ends the queue. Stretches beyond the route's capacity are
  // dropped, as the refused appends go unnoticed here.
  for (int i = 0; info && i < AI_ROAD_STEPS_MAX && info->road_queue[i].road != OBJECT_HANDLE_NONE; ++i)
    road_route_append(out, {info->road_queue[i].road, info->road_queue[i].current, info->road_queue[i].end});
}

// The history keeps the node passed last as `current` and the first node of the stretch as `end`.
void road_route_from_driven(const npc_ai_info* info, road_route* out) {
  out->count = 0;
  // Swapping the two puts each stretch in driving order, which the start selection relies on to
  // tell which way the vehicle was going.
  for (int i = 0; info && i < AI_ROAD_STEPS_MAX && info->road_visited[i].road != OBJECT_HANDLE_NONE; ++i)
    road_route_append(out, {info->road_visited[i].road, info->road_visited[i].end, info->road_visited[i].current});
}

void road_route_store_current(npc_ai_info* info, const road_route& route) {
  if (!info) return;
  // Writes every slot, so the tail of a longer earlier route does not linger behind a shorter one.
  // Stretches past AI_ROAD_STEPS_MAX are left out.
  for (int i = 0; i < AI_ROAD_STEPS_MAX; ++i) {
    info->road_queue[i] =
        i < route.count ? ai_road_step{route.items[i].road, route.items[i].from, route.items[i].to} : ai_road_step{};
  }
}

road_position road_route_start_position(const object* vehicle, const road_route* driven) {
  if (!vehicle) return {};
  if (driven && driven->count > 0) {
    const road_segment& last = driven->items[driven->count - 1];
    // Tried from the smoothest continuation to the most abrupt: straight on, then a turn after a
    // crossing, then a link at the last node. Only when the history yields nothing do the
    // vehicle's surroundings decide.
    road_position p = keep_going(last);
    if (!p.road) p = turn_at_junction(*driven);
    if (!p.road) p = follow_link(last);
    if (p.road) return p;
  }
  const road_position p = nearby_road(vehicle, driven);
  return p.road ? p : nearest_road(vehicle);
}

road_position road_search_far_point(const road_position& start, const road_route* avoid, const vector3& player) {
  if (!begin_search(start)) return {};
  const vector3 origin = node_point(start.road, start.node) + vector3{0.0f, 1.0f, 0.0f};
  // The cheapest open position is taken first, so the first one to qualify is the nearest by road,
  // not in a straight line.
  for (int at = road_search_take_least(&g_search); at >= 0; at = road_search_take_least(&g_search)) {
    const road_search_item item = g_search.items[at];
    object_path_road* r = path_road_from_handle(item.road);
    // A position to avoid is dropped before it is expanded, so it acts as a wall: roads reachable
    // only through it stay unseen. If the start itself is on the avoided route, the search ends
    // empty.
    if (!road_is_enabled(r) || road_route_contains(avoid, {r, item.node})) continue;
    const vector3& p = node_point(r, item.node);
    if (vector3_distance_squared(p, player) > ROAD_ROUTE_FAR_FROM_PLAYER_SQUARED) return {r, item.node};
    // Tested after the distance to the player, so a position beyond this limit can still be the
    // destination; it just leads no further.
    if (vector3_distance_squared(p, origin) > ROAD_ROUTE_EXPAND_LIMIT_SQUARED) continue;
    expand(&g_search, item);
  }
  return {};
}

bool road_search_to_position(const road_position& start, const road_position& destination) {
  if (!destination.road || !begin_search(start)) return false;
  for (int at = road_search_take_least(&g_search); at >= 0; at = road_search_take_least(&g_search)) {
    const road_search_item item = g_search.items[at];
    // True as soon as the destination is taken, leaving the shared search ready for the route to
    // be rebuilt from it.
    if (same_position(item, destination)) return true;
    expand(&g_search, item);
  }
  return false;
}

int road_search_outward(const road_position& start, float limit, road_search_visit visit, void* user) {
  if (!visit || !begin_search(start)) return 0;
  int visited = 0;
  for (int at = road_search_take_least(&g_search); at >= 0; at = road_search_take_least(&g_search)) {
    const road_search_item item = g_search.items[at];
    object_path_road* r = path_road_from_handle(item.road);
    // A position exactly at the limit is still visited. Step costs are not negative, so a position
    // over it cannot lead to one within it and is not expanded.
    if (!r || item.cost > limit) continue;
    // The visitor must not start another search, since that would reopen the shared one under this
    // loop.
    visit({r, item.node}, item.cost, user);
    ++visited;
    expand(&g_search, item);
  }
  return visited;
}

bool road_route_from_search(const road_position& start, const road_position& destination, road_route* out) {
  if (!out || !destination.road || !start.road) return false;
  // Reads whatever search ran last, so call it right after a search from this start that reached
  // this destination. The start is only checked for having a road.
  return road_route_rebuild(&g_search, destination, out);
}

bool road_route_heading(const road_segment& segment, const vector3& player, matrix33* orientation) {
  const object_path_road* r = path_road_from_handle(segment.road);
  if (!r || !orientation || r->node_count == 0) return false;
  bool ok = false;
  if (road_segment_is_single(segment)) {
    vector3 dir = flat_unit(path_road_get_tangent_at(r, static_cast<float>(segment.from)), &ok);
    // A tangent without a horizontal part still counts as success, but the orientation stays as
    // the caller set it.
    if (!ok) return true;
    // A tangent can point either way along the road, so it is turned to the player's side: with
    // tangent (0, 0, 1) and the player 10 m toward negative z, the product is -10 and the
    // direction flips.
    if (vector3_dot(dir, player - node_point(r, segment.from)) < 0.0f) dir = dir * -1.0f;
    matrix33_from_forward(*orientation, dir);
    return true;
  }
  // Only the first step sets the heading: a stretch from 4 to 1 faces from node 4 toward node 3,
  // however the road bends later.
  const int next = segment.from < segment.to ? segment.from + 1 : segment.from - 1;
  const vector3 dir = flat_unit(node_point(r, next) - node_point(r, segment.from), &ok);
  if (!ok) return false;
  matrix33_from_forward(*orientation, dir);
  return true;
}

bool ambient_road_route_plan_for(const object* vehicle, road_route* current, const road_route* driven,
                                 const vector3& player) {
  if (!current) return false;
  const road_position start = road_route_start_position(vehicle, driven);
  // Without a start the caller's route is left as it was; it is emptied only once a search is
  // about to run.
  if (!start.road) return false;
  // The first pass keeps off the stretches already driven. The second drops that condition, so a
  // vehicle in a dead end can go back the way it came.
  for (const road_route* avoid : {driven, static_cast<const road_route*>(nullptr)}) {
    current->count = 0;
    const road_position destination = road_search_far_point(start, avoid, player);
    if (destination.road) road_route_from_search(start, destination, current);
    if (current->count > 0) break;
  }
  return current->count > 0;
}

bool ambient_road_route_plan(const object* vehicle, road_route* current, const road_route* driven) {
  return ambient_road_route_plan_for(vehicle, current, driven, player_position());
}

bool ambient_traffic_route_toward_player_for(object_path_road* road, int node, road_route* out, matrix33* orientation,
                                             const vector3& player) {
  if (!road_is_enabled(road) || !has_node(road, node) || !out || !orientation) return false;
  out->count = 0;
  *orientation = matrix33{};
  object_path_road* roads[ROAD_LIST_MAX];
  // These are half extents, so the box is twice ROAD_ROUTE_TRAFFIC_BOX along each side.
  const vector3 half{ROAD_ROUTE_TRAFFIC_BOX, ROAD_ROUTE_TRAFFIC_BOX, ROAD_ROUTE_TRAFFIC_BOX};
  const int count = roads_in_box(player - half, player + half, roads, ROAD_LIST_MAX);
  if (count == 0) return false;
  const vector3& spawn = node_point(road, node);
  road_position destination;
  if (random_bool()) {
    // Toward the player: a road that comes nearer to the player than the spawn point.
    const float spawn_d = vector3_distance_squared(spawn, player);
    object_path_road* closer[ROAD_LIST_MAX];
    int n = 0;
    for (int i = 0; i < count; ++i) {
      vector3 nearest;
      // The point compared is the road's nearest to the spawn point, not to the player. With the
      // spawn 200 m from the player, a road whose point lies 150 m from the player qualifies and
      // one at 250 m does not.
      if (path_road_find_nearest_param(roads[i], spawn, &nearest, false) >= 0.0f &&
          vector3_distance_squared(nearest, player) < spawn_d)
        closer[n++] = roads[i];
    }
    // When no road qualifies the destination stays empty and the call fails below; the other way
    // of choosing is not tried.
    if (n > 0) {
      object_path_road* r = closer[n == 1 ? 0 : random_int_range(0, n - 1)];
      destination = {r, road_nearest_node(r, player)};
    }
  } else {
    vector3 nearest;
    float param = -1.0f;
    object_path_road* r = path_road_choose_best(roads, count, player, &nearest, &param, false, nullptr, nullptr);
    if (r && param >= 0.0f) destination = {r, node_nearest_param(r, param)};
  }
  if (!destination.road || destination.node < 0) return false;
  bool routed = false;
  // On the spawn's own road no search is needed: node 3 to node 8 becomes one stretch. If both
  // nodes are the same it is a single-node stretch, and the heading comes from the road's tangent.
  if (destination.road == road)
    routed = road_route_append(out, {road->handle, static_cast<int16_t>(node), static_cast<int16_t>(destination.node)});
  else
    routed =
        road_search_to_position({road, node}, destination) && road_route_from_search({road, node}, destination, out);
  if (out->count == 0) return false;
  // The heading is worked out first, so a route that failed to complete but holds some stretches
  // still sets the orientation while the result is false.
  return road_route_heading(out->items[0], player, orientation) && routed;
}

bool ambient_traffic_route_toward_player(object_path_road* road, int node, road_route* out, matrix33* orientation) {
  return ambient_traffic_route_toward_player_for(road, node, out, orientation, player_position());
}
