#pragma once
// The planner's follow-group operations: a behaviour joins an NPC to the follow group of a leader
// (ai/squads/follow_groups.h) and keeps the group's handle in the NPC's AI record; keeping up is
// the follower's on-foot step towards its slot (ai/squads/follower_movement.h).

#include <cstdint>

#include "world/object_handle.h"

class npc;
class object;

constexpr int AI_FOLLOW_MODE_STROLL = 6;  // the spring formation round the leader

// The follower joins the leader's group with the kind (a group the leader already has keeps its
// own kind); an earlier group of the follower is left first. False with a reason when either is
// missing, they are the same or the group refuses.
bool ai_follow_group_join(npc* follower, object* leader, int kind);
// Leaves the follower's group (nothing without one).
void ai_follow_group_leave(npc* follower);
// The follower's group handle, -1 without one.
int32_t ai_follow_group_of(const npc* follower);
// The leader the follower follows (its group's target) when it is an NPC; null otherwise.
npc* ai_follow_group_leader(const npc* follower);
// One follow step (the on-foot step of the follower movement, defined with it): false when the
// follower has no group, its leader is gone or dead, or it cannot follow.
bool ai_follow_group_keep_up(npc* follower);
// At world load: every group and member record freed.
void ai_follow_groups_reset();
