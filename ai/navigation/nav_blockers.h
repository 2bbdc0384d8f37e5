#pragma once
// Navigation blockers: boxes the path finder avoids (rubble of crumbled buildings).

#include "base/matrix.h"
#include "base/vector.h"

constexpr int NAV_BLOCKERS_MAX = 1000;

struct nav_blocker {
  vector3 box_min;
  vector3 box_max;
  matrix33 orientation;
  vector3 position;
  bool wide = false;
  bool in_use = false;
};

// missing: the navigation's avoidance of the rubble areas' blockers, which the destruction manager
// asks for; they are kept in a fixed table and nothing avoids them (items and turrets are
// navigation obstacles of their own, ai/navigation/nav_obstacles.h). Create: null when the table is full.
nav_blocker* nav_blocker_create(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                                const vector3& position, bool wide);
void nav_blocker_refresh(nav_blocker* blocker, const vector3& box_min, const vector3& box_max, bool wide);
void nav_blocker_free(nav_blocker* blocker);
int nav_blocker_count();
