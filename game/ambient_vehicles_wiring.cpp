#include "game/ambient_vehicles_wiring.h"

#include "ai/civilian/ambient_vehicle_director.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"

namespace {

bool level_start(int) {
  ambient_vehicle_director_reset();
  return true;
}

bool frame(int) {
  ambient_vehicle_director_frame();
  return true;
}

// The hooks are added by a start-up step of the second init, after the steps that add hub hooks
// of their own (the machine movers'), so the director's tick is the last frame hook.
bool add_hooks() {
  static const bool added = gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, AMBIENT_VEHICLES_HOOK_NAME, level_start) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_FRAME, AMBIENT_VEHICLES_HOOK_NAME, frame);
  return added;
}

}  // namespace

bool ambient_vehicles_wiring_install() {
  return startup_hook_add(STARTUP_SECOND_INIT, AMBIENT_VEHICLES_HOOK_NAME, add_hooks);
}
