#include "game/walker_wiring.h"

#include "app/startup.h"
#include "camera/vehicle_services.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/vehicle_services.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"

namespace {

// The walker the human drives.
object* walker_piloted(human* h) {
  walker* w = walker_from_object(h ? human_get_vehicle(h) : nullptr);
  return w && w->driver_handle == h->handle ? w : nullptr;
}

// The player's vehicle controls while the local player drives a walker: the stick every frame,
// the melee buttons and the charge.
void walk(object* vehicle, float drive, float steer) {
  if (walker* w = walker_from_object(vehicle)) walker_set_move_input(w, drive, steer);
}
void walker_move(object* vehicle, int move) {
  if (walker* w = walker_from_object(vehicle)) walker_command(w, move);
}

}  // namespace

bool walker_wiring_install() {
  character_vehicle_services_get().walker_piloted = walker_piloted;
  camera_vehicle_services_get().walk = walk;
  camera_vehicle_services_get().walker_move = walker_move;
  return walker_console_register() && startup_hook_add(STARTUP_SECOND_INIT, "walker effects", walker_load_effects);
}
