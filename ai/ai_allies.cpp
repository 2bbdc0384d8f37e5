/*
 * Counts every reported change but stores the team of just the first 16 since the last clear;
 * index 16 and up answers -1.
 */
#include "ai/ai_allies.h"

namespace {
constexpr int RECORDED = 16;
int g_teams[RECORDED];
int g_count = 0;
}  // namespace

void npcs_team_attitude_changed(int team) {
  if (g_count < RECORDED) g_teams[g_count] = team;
  ++g_count;
}

int npcs_team_attitude_changes() { return g_count; }

int npcs_team_attitude_changed_team(int index) {
  return index >= 0 && index < g_count && index < RECORDED ? g_teams[index] : -1;
}

void npcs_team_attitude_changes_clear() { g_count = 0; }
