#pragma once
// The map's icons of world objects, as the characters ask for them.

#include <cstdint>

// MINIMAL: the map and minimap are not built: no object has an icon, so removing one does nothing.
void map_icon_remove(uint32_t owner);
