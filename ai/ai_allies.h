#pragma once
// Whether two objects fight on the same side.

#include <cstdint>

class object;

// MINIMAL: the AI planner is not built. Teams are set per object (a table of 128); two objects are
// allied when both have the same team. Objects without a team are allied with nobody.
bool ai_team_set(const object* obj, int team);
void ai_teams_clear();
bool objects_are_allied(const object* a, const object* b);
