#include "ai/idle_action.h"

#include "ai/look_state.h"
#include "ai/movement_requests.h"
#include "ai/npc_ai_info.h"
#include "ai/world_state.h"
#include "characters/human_queries.h"
#include "characters/npc.h"

idle_action::idle_action()
    : ai_action("idle",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_IDLE, WS_WAITED})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int idle_action::base_cost(npc*, const ai_goal_context&) { return IDLE_ACTION_COST; }

// MINIMAL: the character keeps no "idled" flag and no aim turn rate yet: the step only stands,
// relaxed, and its timer runs for the readers that will want it.
int idle_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;  // the same step goes on after a replan
  ai_set_look_state(&info->awareness, AI_LOOK_NOTHING, -1, -1);
  ai_stop_moving(info);
  human_set_crouch_request(n, false);
  timestamp_set(info->combat.action_time, IDLE_ACTION_TIMER_MS);
  return AI_STATUS_DONE;
}

int idle_action::update(npc*) { return AI_STATUS_RUNNING; }

int idle_action::exit(npc* n, const ai_action* next) {
  if (n && n->ai_info && next != this) ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}
