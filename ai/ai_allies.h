#pragma once
// What the AI hears of the teams: a change of a team's attitudes.

#include <cstdint>

// MINIMAL: the AI planner is not built: the non-player characters are not told; each call is
// recorded in order (the last 16 teams) for the callers' tests.
void npcs_team_attitude_changed(int team);
int npcs_team_attitude_changes();
// The team of the `index`th recorded call (oldest first), -1 outside the record.
int npcs_team_attitude_changed_team(int index);
void npcs_team_attitude_changes_clear();
