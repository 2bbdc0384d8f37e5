#pragma once
// The index of the pedestrian navpoint network: for each loaded zone, every pedestrian navpoint
// (kind 2) not already reached from a neighbour seeds one entry whose box spans it and its free
// neighbours, so that the network near a point is found without walking every navpoint. Around
// the player it keeps the walking distances along the network from the navpoint nearest to him.
//
// Searches mark the navpoints they reach with a stamp from the navpoint searches' counter; the
// walking-distance search keeps its costs and predecessors in the navpoints' search fields.

#include <cstdint>

#include "ai/population/spawn_helpers.h"
#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;
struct world_zone;

constexpr int NAVPOINT_REGIONS_MAX = 128;
// A full pool gives up the entry farthest from the player only when it lies beyond 1000 m.
constexpr float NAVPOINT_REGION_EVICT_SQ = 1000000.0f;
constexpr float NAVPOINT_REGION_HALF_WIDTH = 1.0f;
constexpr float NAVPOINT_REGION_HALF_HEIGHT = 500.0f;
constexpr int NAVPOINT_FLOOD_MAX = 512;
constexpr int NAVPOINT_QUERY_MAX = 128;
constexpr float WALK_DISTANCE_LIMIT = 200.0f;
constexpr int WALK_SEARCH_MAX = 256;
constexpr vector3 WALK_QUERY_HALF{100.0f, 500.0f, 100.0f};

struct navpoint_region {
  vector3 min{0.0f, 0.0f, 0.0f};
  vector3 max{0.0f, 0.0f, 0.0f};
  object_handle navpoint = OBJECT_HANDLE_NONE;  // the seed
  vector3 position{0.0f, 0.0f, 0.0f};           // the seed's position
  int32_t zone = -1;                            // the seed's zone grid index
};

// Drops the zone's entries and adds one for each of its free pedestrian navpoints not covered by a
// neighbour's entry.
void navpoint_regions_zone_loaded(const world_zone* zone);
// Frees the entries of the zone.
void navpoint_regions_zone_dropped(const world_zone* zone);
// Brings the index in line with the loaded zones: entries of zones gone are dropped, zones whose
// objects were made since are added (cheap when nothing changed). The queries call it first.
void navpoint_regions_update();
// Frees every entry and forgets the zones (the world-load reset).
void navpoint_regions_clear();
int navpoint_regions_count();

// The entries whose box overlaps the box and whose seed still lives, at most `capacity`; when none
// overlaps, the entry nearest to the box's centre when its network reaches into the box. The count.
int navpoint_regions_query(const vector3& min, const vector3& max, const navpoint_region** out, int capacity);
bool navpoint_regions_any(const vector3& min, const vector3& max);
// The network reached from the entries in the box (the last entry's when several are), at most
// `capacity` (512); the count.
int network_navpoints_in_box(const vector3& min, const vector3& max, navpoint** out, int capacity);
// The nearest navpoint without a parent within `radius` of the point; null when none.
navpoint* navpoint_nearest_free(const vector3& point, float radius);
// The listed navpoint nearest to the point when nearer than `*best_sq` (which then takes its squared
// distance); else `best`.
navpoint* navpoint_nearest_listed(navpoint* const* list, int count, const vector3& point, navpoint* best,
                                  float* best_sq);
// The navpoints reachable from the entry's seed in breadth-first order, each marked with `stamp`;
// with `only_free` navpoints with a parent are marked but neither listed nor followed. The count.
int navpoint_flood(const navpoint_region* entry, navpoint** out, int capacity, uint32_t stamp, bool only_free);

// ---- walking distances around the player ----
// The walking distance of the navpoint, the largest float when it is not in the table.
float navpoint_walk_distance(object_handle handle);
// Finds the navpoint nearest to the player and rebuilds the table from it when it changed.
void walk_distances_update();
// The same around a given point (the player's position in the game).
void walk_distances_update_at(const vector3& position);
object_handle walk_distance_root();
const spawn_float_table& walk_distance_table();
void walk_distances_clear();
