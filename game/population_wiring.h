#pragma once
// Installs the population's spawn groups, spawn type sets and reservation groups: the character
// and vehicle tables register each type's container in its set, the groups load after both tables
// at start-up and with a content package (whose types and groups go again at unmount), the
// reservation groups reset at world load, both sets are released when a world is left.

#include <cstdint>

bool population_wiring_install();

// The sets as the world was left: held and pending records of each, the most loaded at once during
// the run, and the container references still held once both sets were released (0 when sound).
struct spawn_types_exit_counts {
  bool seen = false;
  int held[2] = {}, pending[2] = {}, most[2] = {};  // [0] characters, [1] vehicles
  int references_left = 0;
  uint32_t users = 0;  // the users (bit n: user n) of the loaded records, before the release
};
const spawn_types_exit_counts& spawn_types_exit_get();
// The users of the loaded records of both sets: as the world was left once it was, else now.
uint32_t spawn_type_users_at_exit();
