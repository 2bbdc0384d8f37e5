#pragma once
// The "ai_goals NAME" debug command: the named non-player character's five goal candidates with
// their priorities and statuses, its current goal and its plan.

#include <cstddef>

class npc;

// The living non-player character of that name (the object name table), or null.
npc* ai_npc_find_by_name(const char* name);
// Writes the character's candidates, current goal and plan into `out` (always terminated); false
// for a character without an AI record.
bool ai_goals_describe(const npc* n, char* out, size_t size);
// Registers the command (a second call does nothing).
bool ai_goal_console_register();
