#include "game/ambient_vehicles_wiring.h"

#include "ai/civilian/ambient_vehicle_director.h"
#include "app/gameplay_tables.h"

namespace {

bool level_start(int) {
  ambient_vehicle_director_reset();
  return true;
}

bool frame(int) {
  ambient_vehicle_director_frame();
  return true;
}

}  // namespace

bool ambient_vehicles_wiring_install() {
  static const bool added = gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, AMBIENT_VEHICLES_HOOK_NAME, level_start) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_FRAME, AMBIENT_VEHICLES_HOOK_NAME, frame);
  return added;
}
