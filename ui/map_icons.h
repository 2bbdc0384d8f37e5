#pragma once
// The map's icons of world objects, as the characters ask for them, and the minimap's view radius.

#include <cstdint>

// MINIMAL: the map subsystem: the map and minimap; no object has an icon, so removing one does
// nothing.
// An object's icon of a kind (0..57) on the main or the priority list; its removal from both; and
// whether the object has one on the main or the priority list.
void map_icon_add(uint32_t owner, int32_t kind, bool priority);
void map_icon_remove(uint32_t owner);
bool map_icon_find(uint32_t owner);
bool map_icon_find_priority(uint32_t owner);

// The minimap's two view radii (metres) and its mode flag.
// MINIMAL: the map subsystem: the minimap; the values are the ones set here (a near and a far view)
// until it keeps its own.
void minimap_radii_set(float near_radius, float far_radius);
void minimap_mode_set(bool far_view);
// The minimap's current view radius: the first radius with the mode flag clear, else the second.
float minimap_view_radius();
