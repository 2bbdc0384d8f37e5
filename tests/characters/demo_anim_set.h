#pragma once
// The animation set "demo_human" that the test rows of the character table name (as the demo's
// rows do), so that the humans they create get their character instance: an animation controller
// of that set. A set of two states over one clip, written into tables of the test's own
// folder and loaded, with the controllers' ring made when it is not there yet.

#include <string>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"
#include "tests/base/test_files.h"
#include "tests/characters/demo_anim_set_tables.h"

// Loads the set (and nothing else) into the animation tables unless it is there already.
inline bool demo_anim_set_load() {
  if (anim_controllers_free_count() == 0) anim_controllers_init();
  if (anim_set_find(DEMO_ANIM_SET)) return true;
  scoped_temp_cwd in_folder;
  const auto table = [](const std::string& name, const std::string& records) {
    write_test_file(name, "<root><Table>" + records + "</Table></root>");
  };
  demo_anim_set_tables_write(table);
  anim_set_tables_clear();
  anim_tables_init();
  return anim_set_tables_load(-1) && anim_set_find(DEMO_ANIM_SET);
}
