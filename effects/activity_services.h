#pragma once
// Every question effects/ asks of the activities: the running activities hear of an explosion and a
// raid may claim it. The activities' installer in game/ fills the table; until they are built the
// default notice is only counted.

#include "base/matrix.h"

class object;
struct explosion_info;

struct effects_activity_services {
  // Single player: the running activities hear the owner caused an explosion; a raid claims it.
  void (*activities_notify)(object* owner);
  bool (*raid_claims)(const explosion_info* info, const vector3& position);
};
effects_activity_services& effects_activity_services_get();
void effects_activity_services_reset();
