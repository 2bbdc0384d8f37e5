#pragma once
// Every question the camera asks of the mission scripts: the satellite view's script event and the
// current mission. The game installs the mission scripts' answers in one place; the defaults are
// those of a world without missions.

#include <cstdint>

#include "world/object_handle.h"

struct camera_script_services {
  // Raises a script event with an object argument (goes nowhere by default).
  void (*script_event)(int event, object_handle object);
  // MINIMAL: the current mission index, -1 outside a mission; no mission runs.
  int32_t (*current_mission)();
};
camera_script_services& camera_script_services_get();
void camera_script_services_reset();
