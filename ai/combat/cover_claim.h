#pragma once
// Taking a cover node when a plan that moves into it is adopted, shared by the actions that choose
// their node while planning (advancing from cover to cover, the defensive cover actions): the plan
// step records the node, its cover pose and its step-out mode; adopting the step makes the node the
// NPC's cover node (leaving the old one first) and hands the pose and the step mode to the cover
// actions that follow. A node that proves unusable is blocked for a while with its reason bits.

#include <cstdint>

struct ai_step_context;
class cover_node;
class npc;

// Step-out modes: 0 sideways, 1 stand over; -1 none (no step-out asked).
// The step records the node in its first object slot, the pose and the step mode in its first two
// words (each stored plus one, so a cleared record holds none).
void cover_claim_record(ai_step_context& step, const cover_node* node, int pose, int step_mode);
int cover_claim_step_mode(const ai_step_context& step);

// The NPC takes the step's node: a node other than its current one makes it leave its cover, take
// the node and clear the per-node cover timestamp; the recorded pose and step mode become the
// ones its cover actions use (also -1).
void cover_claim_adopt(npc* n, const ai_step_context& step);

// Blocks the node for `ms` with the block reason bits (the low four bits of its state), when its
// block timestamp is set and has run out or has less than `ms` left; a node out of use for good
// (unset timestamp) or blocked for longer stays as it is. True when it was blocked.
bool cover_node_block_for(cover_node* node, int32_t ms, uint8_t reason);
