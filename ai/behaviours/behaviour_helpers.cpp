#include "ai/behaviours/behaviour_helpers.h"

#include "characters/npc.h"

bool npc_near_point(object_handle self, const vector3& point) {
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    if (n->handle != self && vector3_distance_squared_xz(n->position, point) <= NPC_NEAR_POINT_SQUARED) return true;
  return false;
}
