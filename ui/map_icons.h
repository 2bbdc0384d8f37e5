#pragma once
// The map's icons of world objects, as the characters ask for them, and the minimap's view radius.

#include <cstdint>

// MINIMAL: the map subsystem: the map and minimap; no object has an icon, so removing one does
// nothing.
void map_icon_remove(uint32_t owner);

// The minimap's two view radii (metres) and its mode flag.
// MINIMAL: the map subsystem: the minimap; the values are the ones set here (a near and a far view)
// until it keeps its own.
void minimap_radii_set(float near_radius, float far_radius);
void minimap_mode_set(bool far_view);
// The minimap's current view radius: the first radius with the mode flag clear, else the second.
float minimap_view_radius();
