#pragma once
// The questions the world-state computation and the think call ask of AI records that are not
// built yet (the target building, the cover node's firing positions), and the two control answers
// every layer takes from the character itself: whether a script drives it, and stopping its
// movement. What the layers above the planner answer is asked through ai/planner/world_state_hooks.h.

class npc;
class object;
struct npc_ai_info;

// missing: the target-building check; no character is inside the building it targets.
bool ai_npc_inside_target_building(const npc_ai_info* info);
// missing: the cover node's standing, left and right options; no firing position.
bool ai_cover_offers_firing_position(const object* cover_node);

// Either of the npc's control flags is set (a script drives it).
bool ai_npc_under_script_control(const npc* n);
// missing: the stop through the movement requests (ai/planner/movement_requests.h's ai_stop_moving,
// which takes the AI record); this one clears a character's move direction and target.
void ai_stop_moving(npc* n);
