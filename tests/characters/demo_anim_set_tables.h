#pragma once
// The tables of the animation set "demo_human": one standing state over one clip, and the dodge
// actions over the same clip (so the AI's dodges find their animations). Written by the
// caller's writer (name, records) into the folder the tables load from; tests and benchmarks share
// them.

#include <string>

constexpr const char* DEMO_ANIM_SET = "demo_human";

inline std::string demo_anim_set_dodge_actions() {
  std::string out;
  for (const char* id : {"combat roll left", "combat roll right", "stand dodge left", "stand dodge right",
                         "ready run dodge left", "ready run dodge right", "spin", "run spin"})
    out +=
        std::string("<Action><ID>") + id + "</ID><Animation><Filename>demo_stand.anim</Filename></Animation></Action>";
  return out;
}

// The set's record, to go into a set file beside the caller's own sets.
inline std::string demo_anim_set_record() {
  return "<Skeleton_Set><Name>demo_human</Name><Groups><Group><Group>Default</Group><States><State><ID>stand</ID>"
         "<Animation><Filename>demo_stand.anim</Filename></Animation></State></States><Actions>" +
         demo_anim_set_dodge_actions() + "</Actions></Group></Groups></Skeleton_Set>";
}

// Writes every table the set needs through `table` (file name, records of its one table).
template <class Writer>
void demo_anim_set_tables_write(Writer&& table) {
  table("anim_groups.xtbl", "<Anim_Group><Name>Default</Name></Anim_Group>");
  table("anim_transitions.xtbl", "");
  table("anim_blend_trees.xtbl", "");
  table("anim_files.xtbl",
        "<Files><Anim_files><Anim_file><Animation><Filename>demo_stand.anim</Filename></Animation><Triggers/>"
        "</Anim_file></Anim_files></Files>");
  table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>demo_human_set.xtbl</Name></Anim_Set_Filename>");
  table("demo_human_set.xtbl", demo_anim_set_record());
}
