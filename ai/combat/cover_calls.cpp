/*
 * Null-guarded entry points that turn a behaviour's request into calls to the cover search and the
 * node rating. Adopting a node writes the NPC's cover handle, its settle time and the pose in goal
 * memory, so those three change together here.
 */
#include "ai/combat/cover_calls.h"

#include "ai/combat/cover_claim.h"
#include "ai/combat/cover_search.h"
#include "ai/npc_ai_info.h"
#include "base/timestamp.h"
#include "characters/human_cover.h"
#include "characters/npc.h"
#include "world/level_objects/cover_node.h"
#include "world/world.h"

cover_node* combat_cover_search(npc* n, const combat_cover_request& request) {
  if (!n) return nullptr;
  // The current node is resolved only when it has to be excluded; otherwise null goes to the
  // search as nothing to avoid.
  cover_node* current =
      request.exclude_current ? cover_node_from_object(object_from_handle(n->status.cover_node)) : nullptr;
  ai_cover_search_request search;
  ai_cover_search_request_init(&search, n, request.threat, false, current, false, request.desired_distance);
  if (request.has_second_threat) ai_cover_search_request_add_point(&search, request.second_threat);
  // The cap can only lower the minimum set by the init call, so it must come after it.
  if (request.min_distance_squared_cap >= 0.0f && search.min_distance_squared > request.min_distance_squared_cap)
    search.min_distance_squared = request.min_distance_squared_cap;
  return ai_cover_search_run(&search);
}

int combat_cover_rate_against(const cover_node* node, const npc* n, const vector3& point, bool check_other_user,
                              bool check_line) {
  if (!node || !n) return 0;
  return cover_node_rate(n->handle, node, point, check_other_user, check_line, false);
}

void combat_cover_adopt(npc* n, object_handle node, int pose) {
  if (!n || !n->ai_info || node == OBJECT_HANDLE_NONE) return;
  // Re-adopting the same node keeps the settle time and updates only the pose.
  if (n->status.cover_node != node) {
    if (n->status.cover_node != OBJECT_HANDLE_NONE) human_leave_cover(n);
    n->status.cover_node = node;
    n->ai_info->cover_settle_time = timestamp{};
  }
  n->ai_info->goal_memory.cover_pose = pose;
}

void combat_cover_reject(cover_node* node, uint8_t reason) { cover_node_block_for(node, COVER_REJECT_MS, reason); }
