#pragma once
// Every question physics/ asks of the activities: a vehicle's collision damage told to them. The
// activities' installer in game/ fills the table; until they are built nothing is told.

class object;

struct physics_activity_services {
  void (*activity_notify_damage)(object* vehicle, object* other, int amount, int hit_points);
};
physics_activity_services& physics_activity_services_get();
void physics_activity_services_reset();
