/*
 * Turns a walker's position into a short list of navpoints and stores their handles in its route
 * record. ped_route_build_at picks a start, lets the builder for the style extend a route_draft on
 * the stack, and writes to the record only once that has succeeded. Two builders compare the
 * walking-distance field of linked navpoints and fall back on a direction in space; the third
 * draws links at random. The record's visited list is read but not changed here.
 */
#include "ai/population/ped_routes.h"

#include <cfloat>

#include "ai/navigation/nav_search_scratch.h"
#include "ai/population/navpoint_regions.h"
#include "base/random.h"
#include "characters/npc.h"
#include "world/ambient_population.h"
#include "world/level_objects/navpoint.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

int g_last_queries = 0;

// The route being built: navpoints in order, at most eight.
struct route_draft {
  navpoint* points[PED_ROUTE_MAX] = {};
  int count = 0;
  bool full() const { return count >= PED_ROUTE_MAX; }
  bool holds(const navpoint* n) const {
    for (int i = 0; i < count; ++i)
      if (points[i] == n) return true;
    return false;
  }
  void append(navpoint* n) {
    // A null navpoint or a ninth one is dropped silently, so the builders test full() to end their
    // loops.
    if (n && !full()) points[count++] = n;
  }
  navpoint* last() const { return count > 0 ? points[count - 1] : nullptr; }
};

vector3 unit_or_z(const vector3& v) {
  const float length = vector3_length(v);
  return length > 0.0f ? v * (1.0f / length) : vector3{0.0f, 0.0f, 1.0f};
}

float field(const navpoint* n) { return navpoint_walk_distance(n->handle); }

bool walked(const ambient_route* record, const navpoint* n) { return ambient_route_visited(record, n->handle); }

navpoint* last_walked(const ambient_route* record) {
  return record->visited_count > 0 ? navpoint_from_handle(record->visited[record->visited_count - 1]) : nullptr;
}

navpoint* draw(navpoint* const* list, int count) {
  if (count <= 0) return nullptr;
  return list[count == 1 ? 0 : random_int_range(0, count - 1)];
}

// The next navpoint from `at` roughly along `direction`: a link neither on the route nor walked
// (else one not on the route, else any), ahead of the direction where one is, else behind it.
navpoint* next_by_direction(const route_draft& route, const ambient_route* record, const navpoint* at,
                            const vector3& direction) {
  navpoint* links[NAVPOINT_LINKS_MAX];
  int count = 0;
  // With one link on the route and another walked, pass 0 finds nothing and pass 1 keeps the
  // walked one. Pass 2 is reached only when every link is on the route, and then allows a step
  // back.
  for (int pass = 0; pass < 3 && count == 0; ++pass)
    for (int i = 0; i < at->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* n = at->links[i];
      if (!n || (pass < 2 && route.holds(n)) || (pass == 0 && walked(record, n))) continue;
      links[count++] = n;
    }
  // A direction this short tells nothing about ahead or behind, so no navpoint is picked and the
  // caller's route ends.
  if (vector3_length(direction) < 0.01f) return nullptr;
  const vector3 d = unit_or_z(direction);
  navpoint* ahead[PED_ROUTE_SIDE_MAX];
  navpoint* other[PED_ROUTE_SIDE_MAX];
  int ahead_count = 0;
  int other_count = 0;
  for (int i = 0; i < count; ++i) {
    const bool in_front = vector3_dot(unit_or_z(links[i]->position - at->position), d) > 0.0f;
    if (in_front && ahead_count < PED_ROUTE_SIDE_MAX) ahead[ahead_count++] = links[i];
    if (!in_front && other_count < PED_ROUTE_SIDE_MAX) other[other_count++] = links[i];
  }
  return ahead_count > 0 ? draw(ahead, ahead_count) : draw(other, other_count);
}

// From `at` on, while the route has room, each next navpoint along the same direction.
void continue_by_direction(route_draft* route, const ambient_route* record, const navpoint* at,
                           const vector3& direction) {
  while (at && !route->full()) {
    navpoint* next = next_by_direction(*route, record, at, direction);
    if (!next) return;
    route->append(next);
    at = next;
  }
}

// The links of `at` whose field value is below (down) or above (up) its own.
int field_neighbours(const navpoint* at, bool down, navpoint** out) {
  const float here = field(at);
  int count = 0;
  for (int i = 0; i < at->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* n = at->links[i];
    // The comparison is strict: equal values, such as two infinite ones outside the field, are
    // neither below nor above, which leaves the choice to the callers' direction pick.
    if (n && (down ? field(n) < here : field(n) > here)) out[count++] = n;
  }
  return count;
}

bool near_player(const navpoint* n, const vector3& player) {
  return field(n) < PED_ROUTE_NEAR_FIELD || vector3_distance_squared(n->position, player) < PED_ROUTE_NEAR_PLAYER_SQ;
}

void build_down(route_draft* route, const ambient_route* record, navpoint* start, const vector3& walker,
                const vector3& player) {
  // A start this close skips the descent: the route heads from the walker towards the player's
  // position and on past it, as far as the links allow.
  if (field(start) < PED_ROUTE_NEAR_FIELD || vector3_distance_squared(walker, player) < PED_ROUTE_NEAR_PLAYER_SQ) {
    continue_by_direction(route, record, start, player - walker);
    return;
  }
  navpoint* at = start;
  navpoint* previous = nullptr;
  navpoint* candidates[NAVPOINT_LINKS_MAX];
  while (!route->full()) {
    const int count = field_neighbours(at, true, candidates);
    navpoint* next = count > 0 ? draw(candidates, count) : next_by_direction(*route, record, at, walker - player);
    if (!next) return;  // the route ends here
    route->append(next);
    previous = at;
    at = next;
    if (near_player(next, player)) break;
  }
  // After a descent that came near the player, the remaining places continue along its last step,
  // so the route passes him instead of stopping there. With a full draft the call adds nothing.
  if (previous) continue_by_direction(route, record, at, at->position - previous->position);
}

void build_up(route_draft* route, const ambient_route* record, navpoint* start, const vector3& walker,
              const vector3& player) {
  navpoint* at = start;
  navpoint* candidates[NAVPOINT_LINKS_MAX];
  while (!route->full()) {
    const int count = field_neighbours(at, false, candidates);
    navpoint* next = count > 0 ? draw(candidates, count) : next_by_direction(*route, record, at, player - walker);
    if (!next) return;
    route->append(next);
    at = next;
  }
}

// A navpoint may come up more than once here. One dead end or empty link slot fails the whole
// route, while the other styles keep a partial one.
bool build_random(route_draft* route, navpoint* start) {
  navpoint* at = start;
  while (!route->full()) {
    if (at->link_count <= 0) return false;
    navpoint* next = at->links[at->link_count == 1 ? 0 : random_int_range(0, at->link_count - 1)];
    if (!next) return false;
    route->append(next);
    at = next;
  }
  return true;
}

}  // namespace

navpoint* ped_route_nearest_navpoint(const ambient_route* record, const vector3& position) {
  g_last_queries = 0;
  navpoint* best = record ? last_walked(record) : nullptr;
  float best_sq = best ? vector3_distance_squared(best->position, position) : FLT_MAX;
  // Both sides are squares: 3 m away gives 9, below 16, and returns without a query; 5 m gives 25
  // and goes on, with this navpoint still the one to beat.
  if (best && best_sq < PED_ROUTE_LAST_WALKED_SQ) return best;
  const navpoint_region* regions[NAVPOINT_QUERY_MAX];
  int found = 0;
  for (int k = 1; k <= PED_ROUTE_QUERY_TRIES && found == 0; ++k) {
    // The half size goes 20, 40, 60 and stops growing at the first box that finds a region.
    const float half = PED_ROUTE_QUERY_HALF * static_cast<float>(k);
    const vector3 h{half, half, half};
    ++g_last_queries;
    found = navpoint_regions_query(position - h, position + h, regions, NAVPOINT_QUERY_MAX);
  }
  if (found == 0) return nullptr;
  const uint32_t stamp = static_cast<uint32_t>(navpoint_stamp_next());
  navpoint* list[NAVPOINT_FLOOD_MAX];
  int count = 0;
  for (int i = 0; i < found && count < NAVPOINT_FLOOD_MAX; ++i)
    count += navpoint_flood(regions[i], list + count, NAVPOINT_FLOOD_MAX - count, stamp, false);
  return navpoint_nearest_listed(list, count, position, best, &best_sq);
}

int ped_route_last_queries() { return g_last_queries; }

bool ped_route_build_at(const vector3& position, const vector3& player, ambient_route* record, int style) {
  if (!record || style < PED_ROUTE_DOWN || style > PED_ROUTE_RANDOM) return false;
  navpoint* start = ped_route_nearest_navpoint(record, position);
  if (!start) return false;
  route_draft route;
  const bool start_walked = start == last_walked(record);
  // A start that was just walked is left out, and so is the start of a random route. If nothing
  // follows a walked start, the draft stays empty and the build fails.
  if (style != PED_ROUTE_RANDOM && !start_walked) route.append(start);
  bool built = true;
  if (style == PED_ROUTE_DOWN) build_down(&route, record, start, position, player);
  if (style == PED_ROUTE_UP) build_up(&route, record, start, position, player);
  if (style == PED_ROUTE_RANDOM) built = build_random(&route, start);
  if (!built || route.count == 0) return false;
  record->count = 0;
  for (int i = 0; i < route.count && i < AMBIENT_ROUTE_MAX; ++i)
    record->points[record->count++] = route.points[i]->handle;
  return true;
}

bool ped_route_build(const npc* pedestrian, ambient_route* record, int style) {
  if (!pedestrian) return false;
  const object* player = object_from_handle(local_player_handle());
  // Without a player object the walker's own position stands in. Style 0 then sees a distance of 0
  // and a direction of length 0, so its route is at most the start navpoint.
  return ped_route_build_at(pedestrian->position, player ? player->position : pedestrian->position, record, style);
}
