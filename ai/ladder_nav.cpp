/*
 * Ignores the ladder's position and just counts the requests.
 */
#include "ai/ladder_nav.h"

namespace {
int g_fixes = 0;
}

void nav_ladder_points_fix(const vector3& /*ladder_position*/) { ++g_fixes; }  // MINIMAL: counted
int nav_ladder_fix_count() { return g_fixes; }
