#pragma once
// What a loaded zone tells the weather: its wind limits and the ground material under a point.
// The zone object carries both: the wind speeds it read ("wind_min_speed", "wind_max_speed") and
// the terrain's surface materials. A level script or a test may set a zone's limits over them.

#include <cstdint>

#include "base/vector.h"

// The wind limits of the loaded zone covering the point, in miles per hour (those set for the zone,
// else its zone object's, else the zone object's defaults); false without a loaded zone.
bool zone_wind_limits(const vector3& position, float* min_mph, float* max_mph);
// Sets the limits of zone `zone_id` over its zone object's; false when the table is full.
bool zone_wind_limits_set(uint16_t zone_id, float min_mph, float max_mph);
void zone_wind_limits_clear();
// The ground material byte of the terrain under the point (0 where the terrain keeps no surface
// map); false when its zone is not loaded.
bool zone_ground_material(const vector3& position, uint8_t* material);
