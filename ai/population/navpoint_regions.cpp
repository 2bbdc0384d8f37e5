/*
 * Keeps a pool of boxes over the pedestrian navpoint network, so that a search near a point starts
 * from a few seeds and follows links from there. Box, nearest-navpoint and walking-distance
 * searches go through navpoint_regions_query, which first brings the index in line with the loaded
 * zones, and then flood outward from the entries found. The walking-distance table is a second
 * layer, rebuilt only when the navpoint nearest to the given position changes. Searches share the
 * navpoints' own search fields, so a search's marks, costs and predecessors hold only until a
 * later search overwrites them.
 */
#include "ai/population/navpoint_regions.h"

#include <cfloat>
#include <cmath>

#include "ai/navigation/nav_search_scratch.h"
#include "base/locked_pool.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/world.h"

namespace {

locked_pool_of<navpoint_region, NAVPOINT_REGIONS_MAX> g_regions{"navpoint regions"};
// The zones whose navpoints are in the index.
const world_zone* g_zones[WORLD_ZONE_TABLE_SIZE] = {};
// The world's count of loaded navpoints when the known zones were last read.
int g_navpoints_seen = -1;
int g_zone_count = 0;

struct walk_table {
  spawn_float_table distances;
  object_handle root = OBJECT_HANDLE_NONE;
};
walk_table g_walk;

// Puts the zone id without its low eight bits into the top byte of a handle and lets the handle
// decoder turn it into the grid index. An id of 0x1234 gives the handle 0x12000000. Entries store
// this index, so dropping a zone compares integers.
int zone_grid_index(const world_zone* zone) {
  return handle_zone_index(static_cast<object_handle>(zone->zone_id >> 8) << 24);
}

bool live(const navpoint* n) { return n && !n->is_being_destroyed(); }

// Only navpoints without a parent seed entries or widen boxes; a flood without only_free still
// passes through the others.
bool free_point(const navpoint* n) { return n->parent_handle == OBJECT_HANDLE_NONE; }

// Squared horizontal distance from a point to a box (0 inside it).
float box_distance_sq_xz(const navpoint_region& r, const vector3& p) {
  // On each axis at most one of the two differences is positive. For a box from x 10 to 12 and a
  // point at x 7, dx is 3; with z inside the box dz is 0 and the result is 9.
  const float dx = std::fmax(std::fmax(r.min.x - p.x, 0.0f), p.x - r.max.x);
  const float dz = std::fmax(std::fmax(r.min.z - p.z, 0.0f), p.z - r.max.z);
  return dx * dx + dz * dz;
}

bool overlaps(const navpoint_region& r, const vector3& min, const vector3& max) {
  return r.min.x <= max.x && r.max.x >= min.x && r.min.y <= max.y && r.max.y >= min.y && r.min.z <= max.z &&
         r.max.z >= min.z;
}

bool inside(const vector3& p, const vector3& min, const vector3& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

void grow(navpoint_region* r, const vector3& p) {
  r->min = {std::fmin(r->min.x, p.x), std::fmin(r->min.y, p.y), std::fmin(r->min.z, p.z)};
  r->max = {std::fmax(r->max.x, p.x), std::fmax(r->max.y, p.y), std::fmax(r->max.z, p.z)};
}

void release_entry(navpoint_region* r) {
  *r = navpoint_region{};
  g_regions.free(r);
}

// A free entry, or with a full pool the one farthest from the player when it lies beyond 1000 m.
navpoint_region* entry_alloc() {
  if (navpoint_region* r = g_regions.take()) return r;
  // Without a player there is no distance to judge by, so a full pool yields nothing and the seed
  // gets no entry.
  const object* player = object_from_handle(local_player_handle());
  if (!player) return nullptr;
  navpoint_region* far = nullptr;
  // Starts below zero so that even an entry whose box holds the player, at distance 0, becomes a
  // candidate.
  float far_sq = -1.0f;
  for (navpoint_region* r = g_regions.first(); r; r = g_regions.next(r)) {
    const float d = box_distance_sq_xz(*r, player->position);
    if (d > far_sq) {
      far_sq = d;
      far = r;
    }
  }
  // An evicted entry stays in use in the pool and is only overwritten. Its zone remains known, so
  // the lost seed comes back only when that zone is indexed again.
  if (!far || !(far_sq > NAVPOINT_REGION_EVICT_SQ)) return nullptr;
  *far = navpoint_region{};
  return far;
}

// A seed at (10, 5, 20) starts with x 9 to 11 and z 19 to 21; a free neighbour at x 30 stretches x
// to 9 to 30. Only direct links count, and the great height makes overlap almost a horizontal
// test. When no entry can be had, the neighbours stay unmarked and may still seed their own.
void seed_entry(navpoint* n, uint32_t stamp, int zone_index) {
  navpoint_region* r = entry_alloc();
  if (!r) return;
  r->navpoint = n->handle;
  r->position = n->position;
  r->zone = zone_index;
  const vector3 half{NAVPOINT_REGION_HALF_WIDTH, NAVPOINT_REGION_HALF_HEIGHT, NAVPOINT_REGION_HALF_WIDTH};
  r->min = n->position - half;
  r->max = n->position + half;
  for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* next = n->links[i];
    if (!next || !free_point(next)) continue;
    next->search_id = stamp;  // reached: it seeds no entry of its own
    grow(r, next->position);
  }
}

bool zone_known(const world_zone* zone) {
  for (int i = 0; i < g_zone_count; ++i)
    if (g_zones[i] == zone) return true;
  return false;
}

void forget_zone(const world_zone* zone) {
  int kept = 0;
  for (int i = 0; i < g_zone_count; ++i)
    if (g_zones[i] != zone) g_zones[kept++] = g_zones[i];
  g_zone_count = kept;
}

bool zone_loaded(const world_zone* zone) {
  const world& w = world_main();
  for (int i = 0; i < w.loaded_zone_count && i < WORLD_ZONE_TABLE_SIZE; ++i)
    if (w.loaded_zones[i] == zone) return zone->state == ZONE_STATE_OBJECTS_CREATED;
  return false;
}

// The used entry nearest (horizontally) to the point whose seed lives.
const navpoint_region* nearest_entry(const vector3& point) {
  const navpoint_region* best = nullptr;
  float best_sq = INFINITY;
  for (navpoint_region* r = g_regions.first(); r; r = g_regions.next(r)) {
    if (!live(navpoint_from_handle(r->navpoint))) continue;
    const float d = box_distance_sq_xz(*r, point);
    if (d < best_sq) {
      best_sq = d;
      best = r;
    }
  }
  return best;
}

void walk_table_rebuild(navpoint* root) {
  // A fresh stamp makes marks left by earlier searches count as unreached, so nothing has to be
  // reset first.
  const uint32_t stamp = static_cast<uint32_t>(navpoint_stamp_next());
  navpoint* list[WALK_SEARCH_MAX];
  int count = 0;
  root->search_id = stamp;
  root->search_cost = 0.0f;
  root->route_prev = nullptr;
  list[count++] = root;
  const float limit_sq = WALK_DISTANCE_LIMIT * WALK_DISTANCE_LIMIT;
  for (int i = 0; i < count; ++i) {
    navpoint* at = list[i];
    for (int l = 0; l < at->link_count && l < NAVPOINT_LINKS_MAX; ++l) {
      navpoint* next = at->links[l];
      if (!live(next)) continue;
      const float cost = at->search_cost + vector3_distance(at->position, next->position);
      // Reached before: a shorter route replaces the cost and predecessor, but the navpoint is not
      // listed again, so the loop ends. If B was reached at 40 through A and C at cost 20 lies 12
      // m from it, B drops to 32 with C as predecessor.
      if (next->search_id == stamp) {
        if (cost < next->search_cost) {
          next->search_cost = cost;
          next->route_prev = at;
        }
        continue;
      }
      next->search_id = stamp;
      next->search_cost = cost;
      next->route_prev = at;
      // Straight-line distance from the root bounds the spread. Navpoints beyond it, or past the
      // list's capacity, keep their mark and cost but are neither followed nor put in the table.
      if (vector3_distance_squared(next->position, root->position) < limit_sq && count < WALK_SEARCH_MAX)
        list[count++] = next;
    }
  }
  g_walk.distances.clear();
  g_walk.root = root->handle;
  // The limit here is on the route's length: a navpoint 150 m away in a straight line but 230 m
  // along the links was followed, yet stays out of the table.
  for (int i = 0; i < count; ++i)
    if (list[i]->search_cost <= WALK_DISTANCE_LIMIT) g_walk.distances.insert(list[i]->handle, list[i]->search_cost);
}

}  // namespace

void navpoint_regions_zone_dropped(const world_zone* zone) {
  if (!zone) return;
  const int index = zone_grid_index(zone);
  navpoint_region* r = g_regions.first();
  while (r) {
    // The successor is taken first because release_entry resets and frees r.
    navpoint_region* next = g_regions.next(r);
    if (r->zone == index) release_entry(r);
    r = next;
  }
  forget_zone(zone);
}

void navpoint_regions_zone_loaded(const world_zone* zone) {
  if (!zone) return;
  // Dropping first makes a repeated call a plain rebuild, with no duplicate entries and the zone
  // listed once.
  navpoint_regions_zone_dropped(zone);
  if (g_zone_count < WORLD_ZONE_TABLE_SIZE) g_zones[g_zone_count++] = zone;
  world& w = world_main();
  if (!w.objects) return;
  const int index = zone_grid_index(zone);
  const uint32_t stamp = static_cast<uint32_t>(navpoint_stamp_next());
  const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
  for (int i = 0; i < list.count; ++i) {
    navpoint* n = navpoint_from_object(w.objects[list.items[i]]);
    if (!live(n) || n->navpoint_type != NAVPOINT_PEDESTRIAN || n->search_id == stamp) continue;
    // The type list is the world's, not the zone's, so navpoints of other zones are passed over
    // here.
    if (zone_from_handle(n->handle, &w) != zone) continue;
    n->search_id = stamp;
    if (!free_point(n) || n->link_count <= 0) continue;
    seed_entry(n, stamp, index);
  }
}

void navpoint_regions_update() {
  // Runs backwards because a drop closes the gap in g_zones: the zones moved down have already
  // been checked.
  for (int i = g_zone_count - 1; i >= 0; --i)
    if (!zone_loaded(g_zones[i])) navpoint_regions_zone_dropped(g_zones[i]);
  // Navpoints made or destroyed in play (in zones already indexed): the known zones are read again.
  if (navpoint_loaded_count() != g_navpoints_seen) {
    g_navpoints_seen = navpoint_loaded_count();
    // Works from a copy, since each reload takes its zone out of g_zones and appends it again.
    const world_zone* known[WORLD_ZONE_TABLE_SIZE];
    const int count = g_zone_count;
    for (int i = 0; i < count; ++i) known[i] = g_zones[i];
    for (int i = 0; i < count; ++i) navpoint_regions_zone_loaded(known[i]);
  }
  const world& w = world_main();
  // New zones come after the reread, so they are not indexed twice in one update.
  for (int i = 0; i < w.loaded_zone_count && i < WORLD_ZONE_TABLE_SIZE; ++i) {
    const world_zone* zone = w.loaded_zones[i];
    if (zone && zone->state == ZONE_STATE_OBJECTS_CREATED && !zone_known(zone)) navpoint_regions_zone_loaded(zone);
  }
}

void navpoint_regions_clear() {
  navpoint_region* r = g_regions.first();
  while (r) {
    navpoint_region* next = g_regions.next(r);
    release_entry(r);
    r = next;
  }
  g_zone_count = 0;
  g_navpoints_seen = -1;
  walk_distances_clear();
}

navpoint* navpoint_nearest_listed(navpoint* const* list, int count, const vector3& point, navpoint* best,
                                  float* best_sq) {
  for (int i = 0; i < count; ++i) {
    const float d = vector3_distance_squared(list[i]->position, point);
    if (d < *best_sq) {
      *best_sq = d;
      best = list[i];
    }
  }
  return best;
}

int navpoint_regions_count() { return g_regions.used_count(); }

// The results point into the pool, and a later query may update the index and reset or reuse those
// entries, so use them before querying again.
int navpoint_regions_query(const vector3& min, const vector3& max, const navpoint_region** out, int capacity) {
  if (!out || capacity <= 0) return 0;
  navpoint_regions_update();
  int count = 0;
  for (navpoint_region* r = g_regions.first(); r && count < capacity; r = g_regions.next(r))
    if (overlaps(*r, min, max) && live(navpoint_from_handle(r->navpoint))) out[count++] = r;
  if (count > 0) return count;
  // Boxes grow only over free direct neighbours, so a navpoint with a parent can lie in the query
  // box while no entry overlaps it. Flooding from the nearest entry settles that case, and yields
  // at most one result.
  const navpoint_region* nearest = nearest_entry((min + max) * 0.5f);
  if (!nearest) return 0;
  navpoint* network[NAVPOINT_FLOOD_MAX];
  const int reached =
      navpoint_flood(nearest, network, NAVPOINT_FLOOD_MAX, static_cast<uint32_t>(navpoint_stamp_next()), false);
  for (int i = 0; i < reached; ++i)
    if (inside(network[i]->position, min, max)) {
      out[0] = nearest;
      return 1;
    }
  return 0;
}

bool navpoint_regions_any(const vector3& min, const vector3& max) {
  const navpoint_region* found[1];
  return navpoint_regions_query(min, max, found, 1) > 0;
}

int navpoint_flood(const navpoint_region* entry, navpoint** out, int capacity, uint32_t stamp, bool only_free) {
  if (!entry || !out || capacity <= 0) return 0;
  navpoint* seed = navpoint_from_handle(entry->navpoint);
  if (!live(seed)) return 0;
  int count = 0;
  seed->search_id = stamp;
  out[count++] = seed;
  // The output array is also the queue: i reads while count appends. The stamp keeps loops in the
  // network from listing a navpoint twice.
  for (int i = 0; i < count && count < capacity; ++i) {
    const navpoint* at = out[i];
    for (int l = 0; l < at->link_count && l < NAVPOINT_LINKS_MAX && count < capacity; ++l) {
      navpoint* next = at->links[l];
      if (!live(next) || next->search_id == stamp) continue;
      next->search_id = stamp;
      if (!only_free || free_point(next)) out[count++] = next;
    }
  }
  return count;
}

int network_navpoints_in_box(const vector3& min, const vector3& max, navpoint** out, int capacity) {
  if (!out || capacity <= 0) return 0;
  const navpoint_region* found[NAVPOINT_QUERY_MAX];
  const int entries = navpoint_regions_query(min, max, found, NAVPOINT_QUERY_MAX);
  int count = 0;
  for (int i = 0; i < entries; ++i)
    count = navpoint_flood(found[i], out, capacity, static_cast<uint32_t>(navpoint_stamp_next()), false);
  return count;
}

navpoint* navpoint_nearest_free(const vector3& point, float radius) {
  // The negated comparison turns away a NaN radius as well as a negative one.
  if (!(radius >= 0.0f) || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
    return nullptr;
  const vector3 half{radius, radius, radius};
  navpoint* network[NAVPOINT_FLOOD_MAX];
  const int count = network_navpoints_in_box(point - half, point + half, network, NAVPOINT_FLOOD_MAX);
  navpoint* best = nullptr;
  // The flooded network runs on outside the box, so distance decides. The comparison is strict:
  // with radius 5 a navpoint exactly 5 m away is not taken, and radius 0 finds none.
  float best_sq = radius * radius;
  for (int i = 0; i < count; ++i) {
    if (!free_point(network[i])) continue;
    const float d = vector3_distance_squared(network[i]->position, point);
    if (d < best_sq) {
      best_sq = d;
      best = network[i];
    }
  }
  return best;
}

float navpoint_walk_distance(object_handle handle) {
  float* d = g_walk.distances.find(handle);
  return d ? *d : FLT_MAX;
}

void walk_distances_update_at(const vector3& position) {
  const navpoint_region* found[NAVPOINT_QUERY_MAX];
  const int entries =
      navpoint_regions_query(position - WALK_QUERY_HALF, position + WALK_QUERY_HALF, found, NAVPOINT_QUERY_MAX);
  // With no network nearby the previous table and root stay as they were.
  if (entries <= 0) return;
  // One stamp serves all the floods, so where entries share a network a later flood lists its seed
  // again but skips the other navpoints already reached.
  const uint32_t stamp = static_cast<uint32_t>(navpoint_stamp_next());
  navpoint* nearest = nullptr;
  float nearest_sq = INFINITY;
  navpoint* network[NAVPOINT_FLOOD_MAX];
  for (int e = 0; e < entries; ++e) {
    const int count = navpoint_flood(found[e], network, NAVPOINT_FLOOD_MAX, stamp, false);
    for (int i = 0; i < count; ++i) {
      const float d = vector3_distance_squared(network[i]->position, position);
      if (d < nearest_sq) {
        nearest_sq = d;
        nearest = network[i];
      }
    }
  }
  // Distances run from the root navpoint, not from the position itself, so moving about near the
  // same navpoint needs no rebuild.
  if (nearest && nearest->handle != g_walk.root) walk_table_rebuild(nearest);
}

void walk_distances_update() {
  const object* player = object_from_handle(local_player_handle());
  if (player) walk_distances_update_at(player->position);
}

object_handle walk_distance_root() { return g_walk.root; }

// Refers to the live table, whose contents change with the next rebuild or clear.
const spawn_float_table& walk_distance_table() { return g_walk.distances; }

// Forgetting the root as well makes the next update rebuild even if the same navpoint is nearest
// again.
void walk_distances_clear() {
  g_walk.distances.clear();
  g_walk.root = OBJECT_HANDLE_NONE;
}
