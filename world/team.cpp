/*
 * Turns a name into a team index by walking the team table, comparing the cheap checksum first and
 * the text second, so that a checksum collision cannot pick the wrong team.
 */
#include "world/team.h"

#include <strings.h>

#include "app/match_state.h"
#include "base/hash.h"
#include "world/name_tables.h"

namespace {
constexpr int TEAM_NEUTRAL = 2;
}  // namespace

int team_from_name(const char* name) {
  if (!name) return -1;
  checksum_stri checksum(name);
  const team_name_entry* teams = team_name_table();
  for (int i = 0; i < TEAM_NAME_ENTRIES; ++i) {
    if (teams[i].checksum == checksum && strcasecmp(teams[i].name, name) == 0) return teams[i].team;
  }
  if (multi_match_active() && strcasecmp(name, "Neutral") == 0) return TEAM_NEUTRAL;
  return -1;
}
