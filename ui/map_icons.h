#pragma once
// The map's icons of world objects, as the characters ask for them.

#include <cstdint>

// MINIMAL: the map and minimap are not built: removing an owner's icon is only recorded (the
// count and the last owner's handle).
void map_icon_remove(uint32_t owner);
int map_icons_removed();
uint32_t map_icon_last_removed();
void map_icons_clear();
