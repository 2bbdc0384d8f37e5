#pragma once
// The navigation points of ladders: when a ladder is enabled, its navpoint of type 13 ("ladder")
// and the first linked ladder point, also of type 13, become a top (19, the higher one, moved over
// the lower one's x and z) and a bottom (20) point.

#include "base/vector.h"

constexpr float LADDER_NAVPOINT_REACH = 0.5f;

// The ladder navpoint (type 12 or 13) nearest the position within 0.5 m, fixed as above when it
// and its partner are of type 13. Every request is counted.
void nav_ladder_points_fix(const vector3& ladder_position);
int nav_ladder_fix_count();
