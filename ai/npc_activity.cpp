#include "ai/npc_activity.h"

#include "characters/human.h"

bool ai_npc_is_idle(const human* h) { return h && vector3_is_zero(h->move_direction); }

bool ai_human_action_timer_running(const human*) { return false; }

void ai_nav_cells_update(human*, int32_t*) {}
