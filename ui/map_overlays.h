#pragma once
// What the map and the minimap show besides the objects' icons, as the mission scripts set it: the
// GPS target, the patrols' paths, the minimap's static zone, the important-buildings switch and the
// full-screen map's opening with its tool tip. Cleared with the world.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

// MINIMAL: the map subsystem: the map and minimap that draw these, and the GPS route that leads to
// the target; the records are kept here and read back until the map draws them.
constexpr int MAP_PATROL_PATHS_MAX = 16;
constexpr int32_t MAP_PATROL_STYLE_VIZ = 0;
constexpr int32_t MAP_PATROL_STYLE_KORRID = 1;
constexpr int MAP_TOOL_TIP_SIZE = 32;

// The GPS target (the route leads there), and its removal.
void gps_marker_set(const vector3& at);
void gps_marker_clear();
// Whether a target is set, and where (untouched when none).
bool gps_target_is(vector3* at);

// A patrol's path in a style (0 VIZ, 1 korrid); a second add changes the style. False for a null
// handle, a style out of range or a full list.
bool map_patrol_path_add(object_handle patrol, int32_t style);
void map_patrol_path_remove(object_handle patrol);
// The style the patrol's path is drawn in, -1 when it is not on the map.
int32_t map_patrol_path_style(object_handle patrol);

// The minimap's single static zone (handle -1, radius 0: none) and what is set.
void minimap_static_zone_set(object_handle object, float radius);
object_handle minimap_static_zone(float* radius);

// The maps' switch that shows important buildings.
void important_buildings_show(bool show);
bool important_buildings_shown();

// The full-screen map opened with a tool tip; how often it was opened and the last tool tip ("" when
// none).
void map_fullscreen_open(const char* tool_tip);
int map_fullscreen_opened(const char** tool_tip);

// Everything above back to none (a new world).
void map_overlays_clear();
