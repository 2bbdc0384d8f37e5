#pragma once
// Follow groups: a follower keeps a slot behind its leader. Each follower holds one record of a
// small table naming the leader and the follow mode.
//
// MINIMAL: the guard, search and squad behaviour's follow groups are not built. A record is a
// follower and its leader; keeping up asks for a path move to the point AI_FOLLOW_DISTANCE behind
// the leader (along its facing) whenever the follower is farther from it than the distance.

#include <cstdint>

#include "world/object_handle.h"

class npc;

constexpr int AI_FOLLOW_RECORDS_MAX = 32;
constexpr float AI_FOLLOW_DISTANCE = 2.5f;
constexpr float AI_FOLLOW_SLACK_SQUARED = 1.0f;  // within 1 m of its slot a follower keeps still
constexpr int AI_FOLLOW_MODE_STROLL = 6;

struct ai_follow_record {
  object_handle follower = OBJECT_HANDLE_NONE;
  object_handle leader = OBJECT_HANDLE_NONE;
  int32_t mode = 0;
};

// The follower joins the leader's group in the mode (an earlier record of the follower is
// replaced); false with a reason when either is missing, they are the same or the table is full.
bool ai_follow_group_join(npc* follower, npc* leader, int mode);
void ai_follow_group_leave(npc* follower);
const ai_follow_record* ai_follow_record_of(const npc* follower);
// The leader the follower follows, null when none.
npc* ai_follow_group_leader(const npc* follower);
// One follow step: false when the follower has no record, its leader is gone or dead, or the path
// request failed.
bool ai_follow_group_keep_up(npc* follower);
void ai_follow_groups_reset();
