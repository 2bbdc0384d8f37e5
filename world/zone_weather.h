#pragma once
// What a loaded zone tells the weather: its wind limits and the ground material under a point.
//
// MINIMAL: zone objects do not read their weather settings ("wind_min_speed", "wind_max_speed")
// and the terrain keeps no per-cell material bytes yet. Every loaded zone answers the limits set
// for it here (75 and 85 mph unless set) and the default ground material 0.

#include <cstdint>

#include "base/vector.h"

constexpr float ZONE_WIND_MIN_DEFAULT = 75.0f;
constexpr float ZONE_WIND_MAX_DEFAULT = 85.0f;

// The wind limits of the loaded zone covering the point, in miles per hour; false without one.
bool zone_wind_limits(const vector3& position, float* min_mph, float* max_mph);
// Sets the limits of zone `zone_id` (a level script, a test); false when the table is full.
bool zone_wind_limits_set(uint16_t zone_id, float min_mph, float max_mph);
void zone_wind_limits_clear();
// The ground material byte of the terrain cell under the point; false when its zone is not loaded.
bool zone_ground_material(const vector3& position, uint8_t* material);
