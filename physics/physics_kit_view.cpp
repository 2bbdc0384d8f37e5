#include "physics/physics_kit_view.h"

#include "physics/collision_filter.h"
#include "platform/physics/kit_body.h"
#include "world/world.h"

namespace {

void destroy_through_world(object* owner) { object_destroy(owner, &world_main(), false); }

constexpr physics_kit_view k_defaults = {
    kit_memory_get_statistics, kit_memory_can_provide, kit_world_island_count,   kit_world_get_island,
    kit_world_island_bodies,   kit_world_split_island, kit_world_merge_islands,  kit_body_auto_remove_level,
    physics_entity_owner,      destroy_through_world,
};

physics_kit_view g_view = k_defaults;

template <class Fn>
void take(Fn& slot, Fn given, Fn fallback) {
  slot = given ? given : fallback;
}

}  // namespace

void physics_kit_view_install(const physics_kit_view* view) {
  if (!view) {
    g_view = k_defaults;
    return;
  }
  take(g_view.memory_statistics, view->memory_statistics, k_defaults.memory_statistics);
  take(g_view.memory_can_provide, view->memory_can_provide, k_defaults.memory_can_provide);
  take(g_view.island_count, view->island_count, k_defaults.island_count);
  take(g_view.island_get, view->island_get, k_defaults.island_get);
  take(g_view.island_bodies, view->island_bodies, k_defaults.island_bodies);
  take(g_view.island_split, view->island_split, k_defaults.island_split);
  take(g_view.island_merge, view->island_merge, k_defaults.island_merge);
  take(g_view.auto_remove_level, view->auto_remove_level, k_defaults.auto_remove_level);
  take(g_view.owner, view->owner, k_defaults.owner);
  take(g_view.destroy_owner, view->destroy_owner, k_defaults.destroy_owner);
}

const physics_kit_view& physics_kit() { return g_view; }
