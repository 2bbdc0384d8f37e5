#pragma once
// What the characters' locomotion asks of the AI about a character's body: whether the AI has it
// idle.

#include <cstdint>

class human;

// A character is idle for the AI while it has no move direction and its plan is none or the idle
// action.
bool ai_npc_is_idle(const human* h);
