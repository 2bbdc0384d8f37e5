#pragma once
// The navigation agent of a character: the record navigation plans, avoids and repairs with,
// filled from the human (its handle, position, speeds, team and the few states the searches ask
// about).

#include <cstdint>

#include "ai/navigation/nav_agent.h"

class human;

// The human's walking agent; an agent of no object for a null human.
nav_agent nav_agent_of(const human* h);
// The human's agent, or null for a null human (the planner's and the repair's optional agent).
const nav_agent* nav_agent_fill(const human* h, nav_agent* out);

// The non-player characters of the team whose cached foot cell is the cell (navigation's crowd
// count).
int nav_agents_in_cell(uint64_t cell, int32_t team);
