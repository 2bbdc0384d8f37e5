#pragma once
// What the characters read of the world state of districts: the occupying force's control of a
// district, the civilian morale of the current district and the district the local player stands in.

#include <cstdint>

// MINIMAL: the world state is not built: no district is controlled (0).
float district_viz_control_ratio(uint32_t district);
// MINIMAL: the world state is not built: the morale stands at half (0.5).
float morale_get_fraction();
// MINIMAL: the world state is not built: every district's morale and control run from 0 to 100;
// the morale stands at morale_get_fraction of it and the control at the occupying force's ratio.
constexpr float DISTRICT_MORALE_MAX = 100.0f;
constexpr float DISTRICT_CONTROL_MAX = 100.0f;
// The district's maximum morale (0 for a handle naming no district) and its morale as the morale
// system reports it.
float district_morale_max(uint32_t district);
float district_morale(uint32_t district);
float district_control_max(uint32_t district);
float district_control(uint32_t district);
// The district the local player stands in, DISTRICT_NONE without a local player or district.
uint32_t player_district();
