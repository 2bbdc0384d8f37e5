#include "game/walker_wiring.h"

#include "app/startup.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/vehicle_services.h"
#include "vehicles/walker/walker.h"

namespace {

// The walker the human drives.
object* walker_piloted(human* h) {
  walker* w = walker_from_object(h ? human_get_vehicle(h) : nullptr);
  return w && w->driver_handle == h->handle ? w : nullptr;
}

}  // namespace

bool walker_wiring_install() {
  character_vehicle_services_get().walker_piloted = walker_piloted;
  return startup_hook_add(STARTUP_SECOND_INIT, "walker effects", walker_load_effects);
}
