#include "game/vehicle_mesh_wiring.h"

#include "app/shutdown.h"
#include "app/startup.h"
#include "vehicles/mesh/vehicle_mesh.h"

namespace {

bool vehicle_mesh_step() { return vehicle_mesh_stream_type_register(); }

// Before the render assets go: the containers give back their meshes, materials and shapes.
void vehicle_mesh_shutdown() { vehicle_mesh_unload_all(); }

}  // namespace

bool vehicle_mesh_wiring_register() {
  return startup_hook_insert_before(STARTUP_FIRST_INIT, "user interface", "vehicle meshes", vehicle_mesh_step) &&
         shutdown_hook_insert_before("render assets", "vehicle meshes", vehicle_mesh_shutdown);
}
