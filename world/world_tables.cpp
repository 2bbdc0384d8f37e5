/*
 * Connects the world's data tables to start-up and to the loading and unloading of packages. The
 * start-up steps read the base tables, with -1 standing for the base game. The package hooks later
 * load a package's tables and, when it goes, drop them and read the base gameplay properties
 * again.
 */
#include "world/world_tables.h"

#include "app/gameplay_tables.h"
#include "app/level_flow.h"
#include "app/startup.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "world/gameplay_properties.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/territories.h"

bool world_level_objects_step() {
  // The current hooks are copied, one is changed and the set is put back, so hooks installed by
  // others survive.
  level_world flow = level_world_get();
  flow.level_object_states_refill = level_object_states_refill;
  level_world_install(flow);
  if (!materials_tables_load()) return false;
  // Cleared after the materials are read and before the base table loads, so a materials failure
  // leaves the level objects untouched.
  level_objects_clear_default();
  return level_objects_load(-1);
}

bool world_lod_properties_step() { return lod_properties_init(); }

bool world_gameplay_properties_step() { return gameplay_properties_reload(-1, static_memory_pool()); }

bool world_materials_step() { return materials_tables_load(); }

bool world_tables_startup_register() {
  return startup_hook_replace(STARTUP_SECOND_INIT, "level objects", world_level_objects_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "LOD properties", world_lod_properties_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "gameplay properties", world_gameplay_properties_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "materials", world_materials_step);
}

// A failed territory load gives a warning and does not fail the package; the gameplay and
// level-object tables do decide the result.
bool world_tables_package_load(int package) {
  // The territories (the base table once, a package's beside it); a table that cannot be read
  // leaves the levels their default district.
  if (!territories_load(package))
    debug_printf("*** Warning: territories: %s; the districts keep their stand-in values ***\n", thread_scratch_text());
  // The other base tables are read by their own start-up steps.
  if (package < 0) return true;
  return gameplay_properties_reload(package, static_memory_pool()) && level_objects_load(package);
}

bool world_tables_package_unload(int) {
  territories_unload_dlc();
  level_objects_drop_package();
  // The package's territories and level objects are dropped first, so they are gone even if this
  // reload fails.
  return gameplay_properties_reload(-1, static_memory_pool());
}

bool world_tables_hooks_register() {
  return gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "world tables", world_tables_package_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "world tables", world_tables_package_unload);
}
