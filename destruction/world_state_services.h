#pragma once
// Every question destruction/ asks of the world state: the building tracker that keeps each
// damaged building's state across streaming. The world state's installer in game/ fills the
// table; until it is built the default reports to the world's building-tracker stand-in.

class zvk_mover;

struct destruction_world_state_services {
  // A building's damage recorded (or its record removed).
  void (*tracker_update)(zvk_mover* mover, float damage, bool remove);
};
destruction_world_state_services& destruction_world_state_services_get();
void destruction_world_state_services_reset();
