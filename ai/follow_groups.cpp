/*
 * Keeps an NPC's own note of its follow group in step with the shared group tables. The AI record
 * holds a single group handle, written on joining and leaving, while the tables decide who really
 * is a member.
 */
#include "ai/follow_groups.h"

#include "ai/npc_ai_info.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follow_state.h"
#include "base/message.h"
#include "characters/npc.h"

bool ai_follow_group_join(npc* follower, object* leader, int kind) {
  if (!follower || !follower->ai_info || !leader || follower == leader) {
    msg_set("follow group: a follower and another leader are needed");
    return false;
  }
  ai_follow_state& state = *ai_follow_state_of(follower->ai_info);
  // An NPC already in this leader's group skips the leave; a change of leader drops the old
  // membership before the new join.
  if (state.group >= 0 && !follow_group_has_target(state.group, leader->handle)) ai_follow_group_leave(follower);
  const int32_t group = follow_group_join(follower, leader, kind);
  if (group < 0) {
    msg_set("follow group: the group of 0x%08x refused the follower", leader->handle);
    return false;
  }
  state.group = group;
  return true;
}

void ai_follow_group_leave(npc* follower) {
  if (!follower || !follower->ai_info) return;
  ai_follow_state& state = *ai_follow_state_of(follower->ai_info);
  if (state.group >= 0) follow_group_leave(state.group, follower->handle);
  state.group = -1;
}

int32_t ai_follow_group_of(const npc* follower) {
  if (!follower || !follower->ai_info) return -1;
  const int32_t group = ai_follow_state_of(follower->ai_info)->group;
  // The stored handle can outlive the membership, so the group tables are asked before it is
  // returned; ai_follow_group_leader relies on this check.
  return follow_group_is_follower(group, follower->handle) ? group : -1;
}

npc* ai_follow_group_leader(const npc* follower) {
  const int32_t group = ai_follow_group_of(follower);
  return group >= 0 ? npc_from_handle(follow_group_target_handle(group)) : nullptr;
}

void ai_follow_groups_reset() {
  follow_groups_reset();
  ai_follow_states_reset();
}
