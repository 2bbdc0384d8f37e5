#pragma once
// The zone objects whose navigation is loaded, in the order they were added (at most nine, the
// zone objects' pool). Navigation walks them for stitching and handle look-ups; the physics
// layer's cell queries walk them in this order.

#include <cstdint>

#include "world/nav_mesh_records.h"

constexpr int NAV_ZONES_MAX = 9;

// False with a reason when the table is full; adding a zone again changes nothing.
bool nav_zones_add(nav_zone* zone);
// Keeps the order of the others.
void nav_zones_remove(nav_zone* zone);
int nav_zones_count();
nav_zone* nav_zones_at(int i);
// The zone of that zone object handle, or null.
nav_zone* nav_zones_find(object_handle handle);
// The first zone of that grid cell, or null.
nav_zone* nav_zones_find_index(uint8_t zone_index);
void nav_zones_clear();
