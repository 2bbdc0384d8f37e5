/*
 * Answers point queries about wind and ground from the zone covering the point, refusing unless
 * that zone's objects are created. Wind limits come from the zone object or defaults, then from a
 * small override table shared by the set, clear and query functions.
 */
#include "world/zone_weather.h"

#include "base/message.h"
#include "world/level_objects/zone_object.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr int LIMITS_MAX = 32;

struct zone_limits {
  uint16_t zone_id;
  float min_mph;
  float max_mph;
};

zone_limits g_limits[LIMITS_MAX];
// Only the first g_limit_count entries are live, with at most one per zone id, because setting
// replaces a match.
int g_limit_count = 0;

const world_zone* loaded_zone(const vector3& position) {
  const world_zone* zone = zone_from_position(&world_main(), position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED ? zone : nullptr;
}

}  // namespace

bool zone_wind_limits(const vector3& position, float* min_mph, float* max_mph) {
  const world_zone* zone = loaded_zone(position);
  if (!zone) return false;
  const obj_zone* zone_object = zone_object_cast(zone->zone_object);
  *min_mph = zone_object ? zone_object->wind_min_speed : ZONE_WIND_MIN_DEFAULT;
  *max_mph = zone_object ? zone_object->wind_max_speed : ZONE_WIND_MAX_DEFAULT;
  // Runs last so that an override replaces both values; it applies even when the zone has no zone
  // object.
  for (int i = 0; i < g_limit_count; ++i) {
    if (g_limits[i].zone_id != zone->zone_id) continue;
    *min_mph = g_limits[i].min_mph;
    *max_mph = g_limits[i].max_mph;
  }
  return true;
}

bool zone_wind_limits_set(uint16_t zone_id, float min_mph, float max_mph) {
  // Searching before the capacity check lets a full table of 32 still update a zone it already
  // holds.
  for (int i = 0; i < g_limit_count; ++i) {
    if (g_limits[i].zone_id != zone_id) continue;
    g_limits[i] = {zone_id, min_mph, max_mph};
    return true;
  }
  if (g_limit_count >= LIMITS_MAX) {
    msg_set("the zones' wind limits hold %d zones", LIMITS_MAX);
    return false;
  }
  g_limits[g_limit_count++] = {zone_id, min_mph, max_mph};
  return true;
}

// Old entries stay in the array but are unreachable, and later sets overwrite them from index 0.
void zone_wind_limits_clear() { g_limit_count = 0; }

bool zone_ground_material(const vector3& position, uint8_t* material) {
  const world_zone* zone = loaded_zone(position);
  if (!zone) return false;
  obj_zone* zone_object = zone_object_cast(zone->zone_object);
  *material = zone_object && zone_object->surface.bits
                  ? zone_object->get_surface_material(position, zone_object->ground_body)
                  : 0;
  return true;
}
