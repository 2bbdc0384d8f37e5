#include "game/anim_tables_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"

namespace {

// A content package rebuilds the tables from its own lists and preloads its rows; unloading it
// rebuilds the game's. Added at installation, so that they run after the library's own package
// hook (which empties the registry) that static initialisers added.
bool tables_package_load(int package) {
  anim_set_tables_reload(package);
  anim_tables_load(package);
  return true;
}

bool tables_package_unload(int) {
  anim_set_tables_reload(-1);
  anim_tables_load(-1);
  return true;
}

bool add_once(gameplay_hook_kind kind, const char* name, gameplay_hook_fn hook) {
  const gameplay_hook_list& list = gameplay_hooks(kind);
  for (int i = 0; i < list.count; ++i)
    if (list.hooks[i].hook == hook) return true;
  return gameplay_hook_add(kind, name, hook);
}

}  // namespace

bool anim_tables_wiring_install() {
  // The tables name their animations in the library's registry: they load once the library has
  // started (before the rigs) and before the decals.
  // The controllers' free ring is built in the second start-up step's "animation triggers".
  // They preload the clips they name from their own files before the demo's animation package
  // binds its copies: a clip missing from the data folder ends start-up rather than being covered.
  return startup_hook_replace(STARTUP_SECOND_INIT, "animation triggers", anim_controllers_startup_step) &&
         (startup_hook_insert_before(STARTUP_SECOND_INIT, "animation packages", "animation tables",
                                     anim_tables_startup_step) ||
          startup_hook_insert_before(STARTUP_SECOND_INIT, "decals", "animation tables", anim_tables_startup_step)) &&
         add_once(GAMEPLAY_HOOK_PACKAGE_LOAD, "animation tables", tables_package_load) &&
         add_once(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "animation tables", tables_package_unload);
}
