#include "world/world_hooks.h"

#include "app/stream2.h"
#include "destruction/object_mover.h"
#include "physics/physics_world.h"
#include "world/saved_world.h"
#include "world/terrain.h"
#include "world/world_update.h"

namespace {

// Bodies and phantoms of destroyed objects and unloaded zones leave the physics world now; adds
// wait for the next step, which flushes them itself.
void physics_remove_flushes() {
  physics_entity_remove_flush();
  physics_phantom_remove_flush();
}
void streamer_nothing(world*, const vector3&) {}
float streamer_radius_default(int layer) {
  return layer == 0 ? WORLD_FINE_RADIUS_DEFAULT : WORLD_COARSE_RADIUS_DEFAULT;
}
int no_cells(const vector3&, const vector3&, int*, int) { return 0; }
int no_cell(const vector3&) { return -1; }
bool all_visible(int, int) { return true; }
int no_effect_state(object*) { return 0; }
const char* container_name(const stream2_container* c) { return c ? c->name : ""; }

// The zone streamer's entries are installed with the streamer at level start (the radii are the
// layers' defaults until then); the subzone passes are the terrain's, the save halves the saved
// world's, the mover entries the object mover's.
world_hooks defaults() {
  return {stream2_container_add_ref,
          stream2_container_release,
          stream2_container_state,
          stream2_container_find,
          container_name,
          stream2_busy,
          physics_remove_flushes,
          streamer_nothing,
          streamer_radius_default,
          no_cells,
          no_cell,
          all_visible,
          terrain_subzones_attach_pass,
          terrain_subzones_detach_pass,
          world_save_begin,
          world_save_finish,
          object_mover_take_chunk,
          object_mover_read_facts,
          no_effect_state};
}

world_hooks g_hooks = defaults();

}  // namespace

world_hooks& world_hooks_get() { return g_hooks; }

void world_hooks_reset() { g_hooks = defaults(); }
