#include "ai/ai_allies.h"

namespace {
constexpr int TEAM_CAPACITY = 128;
struct team_entry {
  const object* obj;
  int team;
};
team_entry g_teams[TEAM_CAPACITY];
int g_team_count = 0;

int team_of(const object* obj) {
  for (int i = 0; i < g_team_count; ++i) {
    if (g_teams[i].obj == obj) return g_teams[i].team;
  }
  return -1;
}
}  // namespace

bool ai_team_set(const object* obj, int team) {
  for (int i = 0; i < g_team_count; ++i) {
    if (g_teams[i].obj == obj) {
      g_teams[i].team = team;
      return true;
    }
  }
  if (!obj || g_team_count >= TEAM_CAPACITY) return false;
  g_teams[g_team_count++] = {obj, team};
  return true;
}

void ai_teams_clear() { g_team_count = 0; }

bool objects_are_allied(const object* a, const object* b) {
  int team = team_of(a);
  return team >= 0 && team == team_of(b);
}
