#pragma once
// Small lookups the scripted, despawn and patrol behaviours share with other callers. The typed box
// query of guard nodes is ai_collect_guard_nodes_in_box (ai/nav_helpers.h), which walks the list up
// to 100 nodes and asks the spatial query above that; the team hostility test is the characters'
// human_team_attitude_is_hostile (characters/teams.h).

#include "base/vector.h"
#include "world/object_handle.h"

constexpr float NPC_NEAR_POINT_SQUARED = 2.25f;  // 1.5 m, horizontally

// Whether a non-player character other than `self` stands within 1.5 m of the point horizontally.
bool npc_near_point(object_handle self, const vector3& point);
