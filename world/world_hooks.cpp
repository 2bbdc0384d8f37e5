#include "world/world_hooks.h"

#include "app/stream2.h"
#include "base/hook_table.h"

namespace {

void flush_nothing() {}
void streamer_nothing(world*, const vector3&) {}
float streamer_radius_default(int layer) {
  return layer == 0 ? WORLD_FINE_RADIUS_DEFAULT : WORLD_COARSE_RADIUS_DEFAULT;
}
int no_cells(const vector3&, const vector3&, int*, int) { return 0; }
int no_cell(const vector3&) { return -1; }
bool all_visible(int, int) { return true; }
void subzones_nothing(world*, const int*, int) {}
bool zone_object_nothing(object*) { return true; }
void zone_object_unload_nothing(object*) {}
// A restored road building changes no road: nothing breaks a road when such a building falls, so
// there is nothing to join again.
void road_refresh_nothing(int, const vector3&) {}
bool save_half_nothing(world*) { return true; }
void take_chunk_nothing(object*, const char*) {}
bool no_mover_facts(object*, mover_facts*) { return false; }
int no_effect_state(object*) { return 0; }
const char* container_name(const stream2_container* c) { return c ? c->name : ""; }

// Every entry is filled in world_hooks_install: a new one must be added there.
static_assert(sizeof(world_hooks) == 22 * sizeof(void (*)()), "world_hooks_install fills every entry");

// The game installs the effects' object_effect_state over its default; road_refresh keeps its own.
const world_hooks DEFAULT_HOOKS = world_hooks_defaults();
world_hooks g_installed = DEFAULT_HOOKS;
world_hooks g_hooks = g_installed;

// Each null entry of `table` takes the default's.
template <typename Fn>
void fill(Fn& entry, Fn fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(world_hooks, g_hooks, DEFAULT_HOOKS);

// The zone streamer's entries are installed with the streamer at level start (the radii are the
// layers' defaults until then).
world_hooks world_hooks_defaults() {
  return {stream2_container_add_ref,
          stream2_container_release,
          stream2_container_state,
          stream2_container_find,
          container_name,
          stream2_busy,
          flush_nothing,
          streamer_nothing,
          streamer_radius_default,
          no_cells,
          no_cell,
          all_visible,
          subzones_nothing,
          subzones_nothing,
          zone_object_nothing,
          zone_object_unload_nothing,
          road_refresh_nothing,
          save_half_nothing,
          save_half_nothing,
          take_chunk_nothing,
          no_mover_facts,
          no_effect_state};
}

world_hooks& world_hooks_get() { return g_hooks; }

void world_hooks_install(const world_hooks& hooks) {
  const world_hooks d = world_hooks_defaults();
  world_hooks t = hooks;
  fill(t.container_request, d.container_request);
  fill(t.container_release, d.container_release);
  fill(t.container_state, d.container_state);
  fill(t.container_find, d.container_find);
  fill(t.container_name, d.container_name);
  fill(t.stream_busy, d.stream_busy);
  fill(t.physics_flush, d.physics_flush);
  fill(t.zone_streamer_update, d.zone_streamer_update);
  fill(t.streamer_radius, d.streamer_radius);
  fill(t.fine_cells_in_box, d.fine_cells_in_box);
  fill(t.fine_cell_at, d.fine_cell_at);
  fill(t.fine_cell_visible, d.fine_cell_visible);
  fill(t.terrain_subzones_attach, d.terrain_subzones_attach);
  fill(t.terrain_subzones_detach, d.terrain_subzones_detach);
  fill(t.zone_object_activate, d.zone_object_activate);
  fill(t.zone_object_unload, d.zone_object_unload);
  fill(t.road_refresh, d.road_refresh);
  fill(t.world_save_begin, d.world_save_begin);
  fill(t.world_save_finish, d.world_save_finish);
  fill(t.mover_take_chunk, d.mover_take_chunk);
  fill(t.mover_read_facts, d.mover_read_facts);
  fill(t.object_effect_state, d.object_effect_state);
  g_installed = t;
  g_hooks = t;
}

void world_hooks_reset() { g_hooks = g_installed; }
