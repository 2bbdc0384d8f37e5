#pragma once
// The navigation points of ladders: an enabled ladder's point of type 13 ("ladder") and its
// linked ladder point are made a top (19) and a bottom (20) point.

#include "base/vector.h"

// MINIMAL: the navigation mesh is not built: the requests are only counted.
void nav_ladder_points_fix(const vector3& ladder_position);
int nav_ladder_fix_count();
