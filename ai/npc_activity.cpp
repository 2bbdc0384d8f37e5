/*
 * Tests the move direction first, then the current plan's action: a null character isn't idle,
 * while a motionless one without an AI record is.
 */
#include "ai/npc_activity.h"

#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "characters/human.h"
#include "characters/npc.h"

bool ai_npc_is_idle(const human* h) {
  if (!h || !vector3_is_zero(h->move_direction)) return false;
  const npc* n = ai_npc_of(const_cast<human*>(h));
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  return !info || !info->planner.plan || ai_action_is_idle(info->planner.plan->action);
}
