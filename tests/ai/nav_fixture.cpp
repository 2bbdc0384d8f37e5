/*
 * Scans the foot cells in order for the first one around a point.
 */
#include "tests/ai/nav_fixture.h"

#include "ai/nav_cell_geometry.h"

nav_cell* nav_test_zone::cell_at(float x, float z) {
  for (nav_cell& c : foot().cells) {
    bool inside = true;
    // After one failed edge, the others are not tested.
    for (int e = 0; e < 3; ++e) inside = inside && nav_cell_edge_side(&c, e, x, z) == NAV_SIDE_INSIDE;
    if (inside) return &c;
  }
  return nullptr;
}
