#pragma once
// The animation set "demo_human" that the test rows of the character table name (as the demo's
// rows do), so that the humans they create get their character instance: an animation controller
// of that set. A set of one standing state over one clip, written into tables of the test's own
// folder and loaded, with the controllers' ring made when it is not there yet.

#include <string>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"
#include "tests/base/test_files.h"

constexpr const char* DEMO_ANIM_SET = "demo_human";

// The set's record, to go into a set file beside the test's own sets.
inline std::string demo_anim_set_record() {
  return "<Skeleton_Set><Name>demo_human</Name><Groups><Group><Group>Default</Group><States><State><ID>stand</ID>"
         "<Animation><Filename>demo_stand.anim</Filename></Animation></State></States><Actions></Actions></Group>"
         "</Groups></Skeleton_Set>";
}

// Loads the set (and nothing else) into the animation tables unless it is there already.
inline bool demo_anim_set_load() {
  if (anim_controllers_free_count() == 0) anim_controllers_init();
  if (anim_set_find(DEMO_ANIM_SET)) return true;
  scoped_temp_cwd in_folder;
  const auto table = [](const std::string& name, const std::string& records) {
    write_test_file(name, "<root><Table>" + records + "</Table></root>");
  };
  table("anim_groups.xtbl", "<Anim_Group><Name>Default</Name></Anim_Group>");
  table("anim_transitions.xtbl", "");
  table("anim_blend_trees.xtbl", "");
  table("anim_files.xtbl",
        "<Files><Anim_files><Anim_file><Animation><Filename>demo_stand.anim</Filename></Animation><Triggers/>"
        "</Anim_file></Anim_files></Files>");
  table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>demo_human_set.xtbl</Name></Anim_Set_Filename>");
  table("demo_human_set.xtbl", demo_anim_set_record());
  anim_set_tables_clear();
  anim_tables_init();
  return anim_set_tables_load(-1) && anim_set_find(DEMO_ANIM_SET);
}
