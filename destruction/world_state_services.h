#pragma once
// Every question destruction/ asks of the world state: the building tracker that keeps each
// damaged building's state across streaming and counts its damage into the alert. The world
// state's installer in game/ fills the table; the defaults report to the world's building-tracker
// stand-in and keep no alert record.

#include <cstdint>

class zvk_mover;

struct destruction_world_state_services {
  // A building's damage recorded (or its record removed).
  void (*tracker_update)(zvk_mover* mover, float damage, bool remove);
  // A building made from its properties, with its gameplay importance: the index of its alert
  // record (the mover's objective_index), -1 for none. No record is kept by default (-1).
  int32_t (*structure_register)(zvk_mover* mover, int32_t importance);
};
destruction_world_state_services& destruction_world_state_services_get();
void destruction_world_state_services_reset();
