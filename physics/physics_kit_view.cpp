/*
 * Routes the world layer's kit queries and owner destruction through one replaceable table of
 * functions. Each slot is kept non-null: the table starts as the defaults, and an install fills
 * every gap from them, so callers can call through physics_kit() without checks.
 */
#include "physics/physics_kit_view.h"

#include "base/hook_table.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_body.h"
#include "world/world.h"

namespace {

// Fits object_destroy to the slot's one-argument signature by fixing the main world and the last
// flag.
void destroy_through_world(object* owner) { object_destroy(owner, &world_main(), false); }

// The initializers go by position, so their order must match the fields of physics_kit_view.
constexpr physics_kit_view DEFAULT_VIEW = {
    kit_memory_get_statistics, kit_memory_can_provide, kit_world_island_count,  kit_world_get_island,
    kit_world_island_bodies,   kit_world_split_island, kit_world_merge_islands, kit_body_auto_remove_level,
    physics_entity_owner,      destroy_through_world,
};

physics_kit_view g_view = DEFAULT_VIEW;

template <class Fn>
void take(Fn& slot, Fn given, Fn fallback) {
  slot = given ? given : fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(physics_kit_view, g_view, DEFAULT_VIEW);

void physics_kit_view_install(const physics_kit_view* view) {
  if (!view) {
    g_view = DEFAULT_VIEW;
    return;
  }
  // An install replaces the whole view and does not merge with the previous one: after a table
  // with just island_count, a table with just owner puts island_count back to its default.
  take(g_view.memory_statistics, view->memory_statistics, DEFAULT_VIEW.memory_statistics);
  take(g_view.memory_can_provide, view->memory_can_provide, DEFAULT_VIEW.memory_can_provide);
  take(g_view.island_count, view->island_count, DEFAULT_VIEW.island_count);
  take(g_view.island_get, view->island_get, DEFAULT_VIEW.island_get);
  take(g_view.island_bodies, view->island_bodies, DEFAULT_VIEW.island_bodies);
  take(g_view.island_split, view->island_split, DEFAULT_VIEW.island_split);
  take(g_view.island_merge, view->island_merge, DEFAULT_VIEW.island_merge);
  take(g_view.auto_remove_level, view->auto_remove_level, DEFAULT_VIEW.auto_remove_level);
  take(g_view.owner, view->owner, DEFAULT_VIEW.owner);
  take(g_view.destroy_owner, view->destroy_owner, DEFAULT_VIEW.destroy_owner);
}

const physics_kit_view& physics_kit() { return g_view; }
