/*
 * Keeps a table of road segments that lie high above the terrain, with the zone each came from,
 * and answers whether a road index or parameter falls on one. A second table remembers the zones
 * already tested, so their roads are not sampled again on every update. Both road queries first
 * bring the tables in line with the loaded zones; the count and index accessors do not, so they
 * show the state of the last update. A pointer from the index accessor is good only until the
 * table next changes.
 */
#include "ai/population/elevated_roads.h"

#include <algorithm>

#include "physics/queries.h"
#include "world/level_objects/path_road.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

struct listed_segment {
  elevated_road_segment segment;
  const world_zone* zone;
};

listed_segment g_segments[ELEVATED_SEGMENTS_MAX];
int g_count = 0;
// The zones whose roads were tested.
const world_zone* g_zones[WORLD_ZONE_TABLE_SIZE];
int g_zone_count = 0;

bool zone_loaded(const world_zone* zone) {
  const world& w = world_main();
  // The pointer is looked up among the loaded zones before its state is read, so a stored pointer
  // to an unloaded zone is compared but not dereferenced.
  for (int i = 0; i < w.loaded_zone_count && i < WORLD_ZONE_TABLE_SIZE; ++i)
    if (w.loaded_zones[i] == zone) return zone->state == ZONE_STATE_OBJECTS_CREATED;
  return false;
}

bool road_listed(object_handle road) {
  for (int i = 0; i < g_count; ++i)
    if (g_segments[i].segment.road == road) return true;
  return false;
}

bool segment_elevated(const object_path_road* road, int first) {
  int samples = 2;
  const float p0 = static_cast<float>(first);
  auto point = [&](int i, int n) { return path_road_get_point_at(road, p0 + static_cast<float>(i) / (n - 1)); };
  // Doubles the sample count until neighbouring samples are at most 4 m apart, or 256 is reached.
  // A straight, evenly spaced 20 m segment goes from 2 samples (20 m) to 4 (6.7 m) to 8 (2.9 m)
  // and stops.
  for (;;) {
    float gap = 0.0f;
    for (int i = 1; i < samples; ++i) gap = std::max(gap, vector3_distance(point(i - 1, samples), point(i, samples)));
    if (gap <= ELEVATED_SAMPLE_GAP || samples >= 256) break;
    samples *= 2;
  }
  for (int i = 0; i < samples; ++i) {
    const vector3 p = point(i, samples);
    float ground = 0.0f;
    if (!terrain_height_at(p.x, p.z, false, &ground, nullptr) || p.y - ground > ELEVATED_ROAD_HEIGHT) return true;
  }
  return false;
}

void add_road(const object_path_road* road, const world_zone* zone) {
  for (int first = 0; first + 1 < road->node_count && g_count < ELEVATED_SEGMENTS_MAX; ++first) {
    if (!segment_elevated(road, first)) continue;
    elevated_road_segment s;
    s.road = road->handle;
    s.first = first;
    s.second = first + 1;
    s.centre = path_road_get_point_at(road, static_cast<float>(first) + 0.5f);
    const float a = vector3_distance(s.centre, road->nodes[first].position) + road->nodes[first].width;
    const float b = vector3_distance(s.centre, road->nodes[first + 1].position) + road->nodes[first + 1].width;
    // The circle around the midpoint reaches past the farther end node by that node's width; it is
    // kept squared for comparison with squared distances.
    s.radius_sq = std::max(a, b) * std::max(a, b);
    g_segments[g_count++] = listed_segment{s, zone};
  }
}

void drop_unloaded() {
  int kept = 0;
  for (int i = 0; i < g_count; ++i)
    if (zone_loaded(g_segments[i].zone)) g_segments[kept++] = g_segments[i];
  g_count = kept;
  int zones = 0;
  for (int i = 0; i < g_zone_count; ++i)
    if (zone_loaded(g_zones[i])) g_zones[zones++] = g_zones[i];
  g_zone_count = zones;
}

bool zone_known(const world_zone* zone) {
  for (int i = 0; i < g_zone_count; ++i)
    if (g_zones[i] == zone) return true;
  return false;
}

}  // namespace

void elevated_segments_zone_loaded(const world_zone* zone) {
  drop_unloaded();
  if (!zone || zone_known(zone)) return;
  // The zone is recorded even if none of its roads turns out elevated; otherwise each update would
  // sample them again.
  if (g_zone_count < WORLD_ZONE_TABLE_SIZE) g_zones[g_zone_count++] = zone;
  world& w = world_main();
  const world_object_list& roads = w.type_lists[PATH_ROAD_TYPE];
  for (int i = 0; w.objects && i < roads.count; ++i) {
    const object_path_road* road = path_road_from_object(w.objects[roads.items[i]]);
    if (road && zone_from_handle(road->handle, &w) == zone && !road_listed(road->handle)) add_road(road, zone);
  }
}

void elevated_segments_update() {
  const world& w = world_main();
  bool changed = false;
  for (int i = 0; i < g_zone_count && !changed; ++i) changed = !zone_loaded(g_zones[i]);
  if (changed) drop_unloaded();
  for (int i = 0; i < w.loaded_zone_count && i < WORLD_ZONE_TABLE_SIZE; ++i) {
    const world_zone* zone = w.loaded_zones[i];
    if (zone && zone->state == ZONE_STATE_OBJECTS_CREATED && !zone_known(zone)) elevated_segments_zone_loaded(zone);
  }
}

void elevated_segments_clear() { g_count = g_zone_count = 0; }

int elevated_segment_count() { return g_count; }

const elevated_road_segment* elevated_segment_at(int index) {
  return index >= 0 && index < g_count ? &g_segments[index].segment : nullptr;
}

bool road_segment_is_elevated(object_handle road, int index) {
  elevated_segments_update();
  for (int i = 0; i < g_count; ++i) {
    const elevated_road_segment& s = g_segments[i].segment;
    if (s.road == road && s.first <= index && index <= s.second) return true;
  }
  return false;
}

bool road_position_is_elevated(object_handle road, float parameter) {
  elevated_segments_update();
  for (int i = 0; i < g_count; ++i) {
    const elevated_road_segment& s = g_segments[i].segment;
    // Half-open, so a whole parameter belongs to the segment that ends there: 3.0 matches segment
    // 2-3 but not 3-4, whereas index 3 in the query above matches both.
    if (s.road == road && static_cast<float>(s.first) < parameter && parameter <= static_cast<float>(s.second))
      return true;
  }
  return false;
}
