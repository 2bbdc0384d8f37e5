#pragma once
// The elevated road segments (bridges and ramps) of the loaded zones: a segment between two
// consecutive road nodes is elevated when the road lies more than 1 m above the terrain (or over
// no terrain) somewhere along it. No vehicle is placed or moved onto one. The list follows the
// loaded zones: a zone that finished loading gets its segments, an unloaded zone loses them.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int ELEVATED_SEGMENTS_MAX = 128;
constexpr float ELEVATED_ROAD_HEIGHT = 1.0f;
constexpr float ELEVATED_SAMPLE_GAP = 4.0f;

struct elevated_road_segment {
  object_handle road = OBJECT_HANDLE_NONE;
  vector3 centre;
  int32_t first = 0;
  int32_t second = 0;
  float radius_sq = 0.0f;
};

// Brings the list in line with the loaded zones (cheap when nothing changed).
void elevated_segments_update();
// Drops the segments of unloaded zones and adds those of the zone's roads.
void elevated_segments_zone_loaded(const struct world_zone* zone);
void elevated_segments_clear();
int elevated_segment_count();
const elevated_road_segment* elevated_segment_at(int index);
// A listed segment of the road with first <= index <= second.
bool road_segment_is_elevated(object_handle road, int index);
// A listed segment of the road with first < parameter <= second.
bool road_position_is_elevated(object_handle road, float parameter);
