/*
 * Keeps all of these map extras in one struct, so clearing them is a single assignment of a fresh
 * value. Setters write their fields and the matching getters read them back. The patrol paths are
 * a packed array searched by handle, with the entries in use below path_count. A getter's out
 * pointer may be null when the caller does not want that value.
 */
#include "ui/map_overlays.h"

#include "base/message.h"
#include "base/text.h"

namespace {

struct patrol_path {
  object_handle patrol = OBJECT_HANDLE_NONE;
  int32_t style = MAP_PATROL_STYLE_VIZ;
};

struct map_overlays {
  bool gps_set = false;
  vector3 gps_target;
  patrol_path paths[MAP_PATROL_PATHS_MAX];
  int path_count = 0;
  object_handle static_zone = OBJECT_HANDLE_NONE;
  float static_zone_radius = 0.0f;
  bool important_buildings = false;
  int fullscreen_opened = 0;
  char fullscreen_tool_tip[MAP_TOOL_TIP_SIZE] = "";
};
map_overlays g_map;

int path_find(object_handle patrol) {
  for (int i = 0; i < g_map.path_count; ++i)
    if (g_map.paths[i].patrol == patrol) return i;
  return -1;
}

}  // namespace

void gps_marker_set(const vector3& at) {
  g_map.gps_set = true;
  g_map.gps_target = at;
}

// The old position stays stored; gps_set alone decides whether gps_target_is hands it out.
void gps_marker_clear() { g_map.gps_set = false; }

bool gps_target_is(vector3* at) {
  if (g_map.gps_set && at) *at = g_map.gps_target;
  return g_map.gps_set;
}

bool map_patrol_path_add(object_handle patrol, int32_t style) {
  if (patrol == OBJECT_HANDLE_NONE || style < MAP_PATROL_STYLE_VIZ || style > MAP_PATROL_STYLE_KORRID) return false;
  // Looked up before the room check, so a listed patrol can change its style even when all 16
  // entries are taken.
  if (const int at = path_find(patrol); at >= 0) {
    g_map.paths[at].style = style;
    return true;
  }
  if (g_map.path_count >= MAP_PATROL_PATHS_MAX) {
    msg_set("map: the list of %d patrol paths is full", MAP_PATROL_PATHS_MAX);
    return false;
  }
  g_map.paths[g_map.path_count++] = {patrol, style};
  return true;
}

void map_patrol_path_remove(object_handle patrol) {
  const int at = path_find(patrol);
  if (at < 0) return;
  for (int i = at; i + 1 < g_map.path_count; ++i) g_map.paths[i] = g_map.paths[i + 1];
  g_map.paths[--g_map.path_count] = patrol_path{};
}

int32_t map_patrol_path_style(object_handle patrol) {
  const int at = patrol == OBJECT_HANDLE_NONE ? -1 : path_find(patrol);
  return at < 0 ? -1 : g_map.paths[at].style;
}

void minimap_static_zone_set(object_handle object, float radius) {
  g_map.static_zone = object;
  // A null handle forces the radius to 0: setting none with radius 50 reads back as 0.
  g_map.static_zone_radius = object == OBJECT_HANDLE_NONE ? 0.0f : radius;
}

object_handle minimap_static_zone(float* radius) {
  if (radius) *radius = g_map.static_zone_radius;
  return g_map.static_zone;
}

void important_buildings_show(bool show) { g_map.important_buildings = show; }
bool important_buildings_shown() { return g_map.important_buildings; }

void map_fullscreen_open(const char* tool_tip) {
  ++g_map.fullscreen_opened;
  str_ncopy(g_map.fullscreen_tool_tip, tool_tip ? tool_tip : "", sizeof g_map.fullscreen_tool_tip);
}

int map_fullscreen_opened(const char** tool_tip) {
  // Points into the file's own buffer, so the next opening or clearing changes the text the caller
  // sees.
  if (tool_tip) *tool_tip = g_map.fullscreen_tool_tip;
  return g_map.fullscreen_opened;
}

void map_overlays_clear() { g_map = map_overlays{}; }
