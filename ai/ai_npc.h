#pragma once
// The services of the AI the physics layer calls.

class object;

// MINIMAL: the AI is not built: resetting a non-player character's movement, claims, squad links,
// awareness and planner does nothing; the count of calls is kept for the callers' tests.
void ai_npc_reset(object* npc);
int ai_npc_reset_count();
