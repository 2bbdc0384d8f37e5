#pragma once
// The follow group the accompanying second of a confrontation joins behind its leader.

class npc;

// MINIMAL: the squads' follow groups are not built yet: a follower remembers its leader (the goal
// memory's follow handle) and keeps up by walking to it. The formation kind is kept for them.
bool ai_follow_group_join(npc* follower, npc* leader, int formation_kind);
// The follower walks to its slot behind the leader; false when the walk failed.
bool ai_follow_group_keep_up(npc* follower);
void ai_follow_group_leave(npc* follower);
// The leader the follower follows, null when none.
npc* ai_follow_group_leader(npc* follower);
