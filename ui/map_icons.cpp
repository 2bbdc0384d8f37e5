#include "ui/map_icons.h"

namespace {

// The minimap's default views.
constexpr float MINIMAP_NEAR_RADIUS = 100.0f;
constexpr float MINIMAP_FAR_RADIUS = 250.0f;

struct minimap_view {
  float radii[2] = {MINIMAP_NEAR_RADIUS, MINIMAP_FAR_RADIUS};
  bool far_view = false;
};
minimap_view g_minimap;

}  // namespace

void map_icon_add(uint32_t, int32_t, bool) {}
void map_icon_remove(uint32_t) {}
bool map_icon_find(uint32_t) { return false; }
bool map_icon_find_priority(uint32_t) { return false; }

void minimap_radii_set(float near_radius, float far_radius) {
  g_minimap.radii[0] = near_radius;
  g_minimap.radii[1] = far_radius;
}

void minimap_mode_set(bool far_view) { g_minimap.far_view = far_view; }

float minimap_view_radius() { return g_minimap.radii[g_minimap.far_view ? 1 : 0]; }
