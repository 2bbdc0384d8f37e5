/*
 * Gives the placed level objects their answers about movers and turrets through a hook table, and
 * gives the roadblock tables a check for turret names. The install sets these pointers first and
 * only then registers the start-up step that loads the tables, so the check is in place before
 * they are read.
 */
#include "game/roadblock_wiring.h"

#include "app/startup.h"
#include "base/message.h"
#include "destruction/chunk_mover.h"
#include "destruction/object_mover.h"
#include "weapons/turret_state.h"
#include "weapons/turret_table.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/roadblock.h"
#include "world/level_objects/roadblock_tables.h"

namespace {

// The type test must come before the cast, as mover_flags belongs to object_mover alone; a null
// object gives false.
bool mover_is_dynamic(object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && (static_cast<object_mover*>(o)->mover_flags & MOVER_DYNAMIC_OBJECT);
}

bool turret_spawned_by_node(object* o) {
  const turret* t = turret_from_object(o);
  return t && (t->flags & TURRET_F_SPAWNED_BY_NODE);
}

bool turret_known(const char* name) { return turret_info_find(name) != nullptr; }

// After the squads' tables (the convoy tables' step): the squad entries name them.
bool tables_step() {
  // A failed load is only reported: the step still returns true, so it does not fail the start-up.
  if (!roadblock_tables_init()) debug_printf("roadblock tables: %s\n", thread_scratch_text());
  return true;
}

}  // namespace

void roadblock_wiring_install_hooks() {
  level_placed_hooks& hooks = level_placed_hooks_get();
  hooks.mover_create_from_chunk = mover_create_from_chunk;
  hooks.mover_is_dynamic = mover_is_dynamic;
  hooks.turret_spawned_by_node = turret_spawned_by_node;
  roadblock_tables_set_turret_check(turret_known);
}

bool roadblock_wiring_install() {
  roadblock_wiring_install_hooks();
  return startup_hook_add(STARTUP_SECOND_INIT, "roadblock tables", tables_step);
}
