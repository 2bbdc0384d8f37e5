/*
 * Keeps a follower behind its leader through one handle in the goal memory, which join sets,
 * keep_up reads and leave clears.
 */
#include "ai/civilian/confront_follow.h"

#include "ai/movement_requests.h"
#include "ai/npc_ai_info.h"
#include "characters/npc.h"

namespace {
constexpr int GAIT_WALK = 1;
constexpr int MOVE_FAILED_ABOVE = 2;
constexpr float SLOT_NEAR_SQUARED = 4.0f;  // 2 m behind the leader is the slot
}  // namespace

bool ai_follow_group_join(npc* follower, npc* leader, int) {
  // An NPC can't follow itself; a refused join leaves the earlier leader in place.
  if (!follower || !follower->ai_info || !leader || leader == follower) return false;
  follower->ai_info->goal_memory.follow = leader->handle;
  return true;
}

bool ai_follow_group_keep_up(npc* follower) {
  npc* leader = ai_follow_group_leader(follower);
  if (!leader) return false;
  // Inside the slot the follower is halted, and standing there counts as success.
  if (vector3_distance_squared(follower->position, leader->position) <= SLOT_NEAR_SQUARED) {
    ai_stop_moving(follower->ai_info);
    return true;
  }
  return ai_move_to_object(leader, follower->ai_info, GAIT_WALK, 0, 1, nullptr) <= MOVE_FAILED_ABOVE;
}

void ai_follow_group_leave(npc* follower) {
  // Clears the handle alone; a walk already requested is not stopped here.
  if (follower && follower->ai_info) follower->ai_info->goal_memory.follow = OBJECT_HANDLE_NONE;
}

npc* ai_follow_group_leader(npc* follower) {
  if (!follower || !follower->ai_info) return nullptr;
  return npc_from_handle(follower->ai_info->goal_memory.follow);
}
