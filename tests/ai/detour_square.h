#pragma once
// A square footprint for the detour tests: four outline points from (x0, z0) to (x1, z1) running
// round the interior the way footprints do, standing from y0 to y1, with the given flags, ungrouped.

#include "ai/navigation/nav_detour_footprints.h"

// Its index, or NAV_LIST_NONE when the table is full.
inline uint16_t nav_test_square_detour(float x0, float z0, float x1, float z1, float y0, float y1, uint8_t flags = 0) {
  const uint16_t i = nav_detours().take();
  if (i == NAV_LIST_NONE) return i;
  nav_detour& d = nav_detours()[i];
  d.flags = flags;
  d.vertex_count = 4;
  d.vertices[0] = {x0, z0};
  d.vertices[1] = {x0, z1};
  d.vertices[2] = {x1, z1};
  d.vertices[3] = {x1, z0};
  d.box_min = {x0, y0, z0};
  d.box_max = {x1, y1, z1};
  d.group = nullptr;
  d.jitter = {};
  return i;
}
