#pragma once
// What the characters' locomotion asks of the AI about a character's body: whether the AI has it
// idle, whether an action keeps it busy, and its navigation cells as it moves.

#include <cstdint>

class human;

// A character is idle for the AI while it has no move direction and its plan is none or the idle
// action.
bool ai_npc_is_idle(const human* h);
// MINIMAL: the AI's actions are not built: no action keep-alive timer runs (false).
bool ai_human_action_timer_running(const human* h);
// MINIMAL: the navigation mesh is not built: the three cell handles of a moving character are not
// updated.
void ai_nav_cells_update(human* h, int32_t cells[3]);
