#pragma once
// "ai_behaviour NPC": what the character's planner is doing now — its goal, its plan, the step that
// runs, that step's phase and how long it has run (in milliseconds and executor ticks). The tests
// and the demo scripts read it; so does a developer at the console.

#include <cstddef>

class npc;

// The living non-player character a console word names: a handle ("0x..." or decimal), an object
// name, or else the first character of the character type of that name; null for none.
npc* ai_npc_find_for_console(const char* word);
// Writes the character's goal, plan, running step, phase and the step's age into `out` (always
// terminated); false for a character without an AI record or no room.
bool ai_behaviour_describe(const npc* n, char* out, size_t size);
// Registers the command (a second call does nothing).
bool ai_behaviour_console_register();
