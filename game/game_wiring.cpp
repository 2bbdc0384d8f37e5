#include "game/game_wiring.h"

#include "app/startup_steps.h"
#include "game/app_wiring.h"
#include "game/destruction_wiring.h"
#include "game/physics_wiring.h"
#include "game/render_wiring.h"
#include "game/weapons_wiring.h"
#include "game/world_level_wiring.h"
#include "game/world_wiring.h"

bool game_wiring_install() {
  return startup_steps_register() && app_wiring_install() && world_wiring_install() && physics_wiring_install() &&
         render_wiring_register() && destruction_wiring_register() && world_level_wiring_install() &&
         weapons_wiring_install();
}
