#include "world/team.h"

#include "base/hash.h"
#include "world/name_tables.h"

int team_from_name(const char* name) {
  checksum_stri checksum(name);
  if (checksum.value == 0) return -1;
  const team_name_entry* teams = team_name_table();
  for (int i = 0; i < TEAM_NAME_ENTRIES; ++i) {
    if (teams[i].checksum == checksum) return teams[i].team;
  }
  return -1;
}
