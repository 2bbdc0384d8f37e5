#pragma once
// What the mission scripts ask of the activities: the names behind four enumerated argument types.
// The game installs the activities' answers in one place; until then every name is unknown.

struct script_activity_services {
  // The vehicle rail record of that name, -1 when none.
  int (*vrail_index)(const char* name);
  // The continuous-attack record of that name as its own lookup answers.
  int (*continuous_attack_index)(const char* name);
  // The air-bomb table row of that name, -1 when none.
  int (*air_bomb_index)(const char* name);
  // "Withdraw" 1, "Standard" 2, "Attack" 3; 4 for any other name.
  int (*raid_state_from_name)(const char* name);
};
script_activity_services& script_activity_services_get();
void script_activity_services_reset();
