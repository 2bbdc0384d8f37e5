#pragma once
// What the characters read of the world state of districts: the occupying force's control of a
// district, the civilian morale of the current district and the district the local player stands in,
// and the setters through which the world state writes a district's morale and control.

#include <cstdint>

// The district's control over its maximum, from its record; 0 for a handle naming no district or
// a maximum of 0.
float district_viz_control_ratio(uint32_t district);

// The world state's morale as the AI sees it, which the world state installs.
struct district_morale_hooks {
  // The default, without a world state: the morale stands at half (0.5).
  float (*morale_get_fraction)();
};
district_morale_hooks& district_morale_hooks_get();
void district_morale_hooks_reset();
float morale_get_fraction();

// The district's maximum morale and morale, maximum control and control, from its record (0 for
// a handle naming no district).
float district_morale_max(uint32_t district);
float district_morale(uint32_t district);
float district_control_max(uint32_t district);
float district_control(uint32_t district);
// Writes the record's morale or control clamped to 0..its maximum; false for a handle naming no
// district. The morale is left alone while morale is disabled; a morale that reaches its maximum
// records the district in the full-morale statistics (67 and 68) while statistics are tracked.
bool district_set_morale(uint32_t district, float value);
bool district_set_viz_control(uint32_t district, float value);
// The game-wide switch that freezes morale (missions turn it on).
void district_morale_disable(bool on);
bool district_morale_disabled();
// The district the local player stands in, DISTRICT_NONE without a local player or district.
uint32_t player_district();
