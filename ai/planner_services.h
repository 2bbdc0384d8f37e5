#pragma once
// What the planner asks of the subsystems above it: the map (removing a character's icon when its
// AI is reset) and the multiplayer session (whether a match lets non-player characters think).
// The game installs their answers.

#include "world/object_handle.h"

struct ai_planner_services {
  // MINIMAL: the map: no icon is removed until the map installs its removal.
  void (*map_icon_remove)(object_handle owner);
};
ai_planner_services& ai_planner_services_get();
void ai_planner_services_reset();
