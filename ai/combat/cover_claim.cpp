/*
 * Carries a chosen node, pose and step-out mode from planning to execution. Recording writes them
 * into the plan step; adopting takes the node first, then copies the pose and mode into the NPC's
 * AI data when it has any.
 */
#include "ai/combat/cover_claim.h"

#include "ai/combat/cover_actions.h"
#include "ai/combat/cover_choice.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner_types.h"
#include "base/timestamp.h"
#include "characters/npc.h"
#include "world/level_objects/cover_node.h"

void cover_claim_record(ai_step_context& step, const cover_node* node, int pose, int step_mode) {
  cover_step_set_node(step, node);
  cover_step_set_pose(step, pose);
  step.words[1] = step_mode + 1;
}

int cover_claim_step_mode(const ai_step_context& step) { return step.words[1] - 1; }

void cover_claim_adopt(npc* n, const ai_step_context& step) {
  if (!n) return;
  cover_adopt_node(n, step);
  if (!n->ai_info) return;
  n->ai_info->goal_memory.cover_pose = cover_step_pose(step);
  n->ai_info->cover.step_mode = cover_claim_step_mode(step);
}

bool cover_node_block_for(cover_node* node, int32_t ms, uint8_t reason) {
  if (!node || !timestamp_valid(node->available_from)) return false;
  // A running block can be lengthened but not shortened: with 3000 ms left, a call for 2000 ms
  // returns false and the earlier reason bits stay.
  if (!timestamp_elapsed(node->available_from) && timestamp_time_left(node->available_from) >= ms) return false;
  timestamp_set(node->available_from, ms);
  node->state_flags =
      static_cast<uint8_t>((node->state_flags & ~COVER_NODE_REASON_MASK) | (reason & COVER_NODE_REASON_MASK));
  return true;
}
