#pragma once
// What the population manager is to do for the ambient cars in one frame, for the demo test and
// the benchmark that run the passes before the manager calls them: the viewer snapshot, the
// despawn pass when it is due, the two ambient type preloads, the culling and the vehicle pass.

#include "ai/population/ambient_culling.h"
#include "ai/population/ambient_vehicles.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/spawn_policies.h"

inline void ambient_cars_frame(bool despawn_due) {
  ambient_viewer_update();
  if (despawn_due) ambient_despawn_pass();
  spawn_types_preload_ambient_humans();
  spawn_types_preload_ambient_vehicles();
  ambient_culling_update();
  ambient_vehicles_update();
}
