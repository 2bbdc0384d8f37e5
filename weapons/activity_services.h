#pragma once
// Every question weapons/ asks of the activities: whether one runs and of what type, the damage an
// item takes for one, the air strikes, and the salvage an activity holds back. The activities'
// installer in game/ fills the table; until they are built no activity runs.

#include "world/object_handle.h"

class object;

struct weapons_activity_services {
  // Whether an activity runs (an arc welder's third arc). MINIMAL: none.
  bool (*activity_running)();
  // Whether an air-bombing run is active. MINIMAL: none runs.
  bool (*air_strike_run_active)();
  // The type of the running activity, -1 none. MINIMAL: none runs.
  int (*activity_type)();
  // An item's damage, told to the activities. MINIMAL: ignored.
  void (*activity_damage)(object* obj, object_handle attacker, float amount);
  // An activity that suppresses salvage, the player riding in the vehicle-rail activity. MINIMAL:
  // neither.
  bool (*activity_suppresses)();
  bool (*vehicle_rail_riding)();
};
weapons_activity_services& weapons_activity_services_get();
void weapons_activity_services_reset();
