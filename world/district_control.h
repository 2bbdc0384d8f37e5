#pragma once
// What the characters read of the world state of districts: the occupying force's control of a
// district, the civilian morale of the current district and the district the local player stands in.

#include <cstdint>

// MINIMAL: the world state is not built: no district is controlled (0).
float district_viz_control_ratio(uint32_t district);
// MINIMAL: the world state is not built: the morale stands at half (0.5).
float morale_get_fraction();
// The district the local player stands in, DISTRICT_NONE without a local player or district.
uint32_t player_district();
