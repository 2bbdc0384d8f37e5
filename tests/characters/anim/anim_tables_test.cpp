// The animation tables read from fixture tables: groups, sets and their fallbacks, transitions,
// variants, blend trees, packages, reloads and the refusals of full tables.

#include "characters/anim/anim_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_table_strings.h"
#include "tests/characters/anim/anim_table_fixture.h"

namespace {

// Writes small XML tables, loads them through the animation table loader and checks what the
// lookups return. The helper functions build records from the inside out: an entry goes into a
// group, groups into a skeleton set, and sets into a file named by the set list. Each table must
// be written before the load, which reads a whole family of them: groups, files, sets, transitions
// and blend trees. Rows are compared by looking up their path, not by a fixed index. Messages are
// caught by a sink that must be installed around the load and removed afterwards.
std::string set_entry(const char* kind, const char* id, const std::string& path) {
  return std::string("<") + kind + "><ID>" + id + "</ID>" + anim_field(path) + "</" + kind + ">";
}

// The group's name sits in an inner element that has the same tag as the record around it.
std::string set_group(const char* group, const std::string& states, const std::string& actions = "") {
  return std::string("<Group><Group>") + group + "</Group><States>" + states + "</States><Actions>" + actions +
         "</Actions></Group>";
}

// A null parent or type leaves the element out entirely, which tests a missing field and not an
// empty one.
std::string skeleton_set(const char* name, const char* parent, const std::string& groups, const char* type = nullptr) {
  std::string text = std::string("<Skeleton_Set><Name>") + name + "</Name>";
  if (parent) text += std::string("<Parent_Skeleton>") + parent + "</Parent_Skeleton>";
  if (type) text += std::string("<Variant_Type>") + type + "</Variant_Type>";
  return text + "<Groups>" + groups + "</Groups></Skeleton_Set>";
}

// The character fixture: "female" (parent "male"), "child" (parent "male"), the variant set
// "wounded" (parent "male"); group "Pistol" has the parent "Default".
void write_character_tables() {
  write_anim_table("anim_groups.xtbl",
                   "<Anim_Group><Name>Default</Name></Anim_Group>"
                   "<Anim_Group><Name>Pistol</Name><Parent>Default</Parent></Anim_Group>");
  // The set list names the file that holds the sets, so "male.xtbl" is read only because it is
  // listed here.
  write_anim_table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>male.xtbl</Name></Anim_Set_Filename>");
  write_anim_table(
      "anim_files.xtbl",
      anim_files_table(anim_file_record("anims\\male_pistol_walk.anim") + anim_file_record("anims\\female_walk.anim") +
                       anim_file_record("anims\\male_stand.anim") + anim_file_record("anims\\wounded_stand.anim")));
  // The sets differ on purpose: "male" has walk just under Pistol, "female" has it just under
  // Default, and "child" has no entries, so a lookup shows which set and group answered.
  write_anim_table(
      "male.xtbl",
      skeleton_set("male", nullptr,
                   set_group("Pistol", set_entry("State", "walk", "anims\\male_pistol_walk.anim")) +
                       set_group("Default", set_entry("State", "stand", "anims\\male_stand.anim"))) +
          skeleton_set("female", "male", set_group("Default", set_entry("State", "walk", "anims\\female_walk.anim"))) +
          skeleton_set("child", "male", "") +
          skeleton_set("wounded", "male",
                       set_group("Default", set_entry("State", "stand", "anims\\wounded_stand.anim")), "wounded"));
}

int row_of(const char* path) { return anim_action_row_find(path); }

// The sink is a plain function without captured state, so the lines live in a static. They outlast
// a single test, which is why each user clears them first.
std::vector<std::string>& logged_lines() {
  static std::vector<std::string> lines;
  return lines;
}

void log_line(const char* line) { logged_lines().push_back(line); }

// Searches for a part of a line, so text the logger puts around the message does not matter.
bool logged(const char* text) {
  for (const std::string& line : logged_lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

using anim_set_lookup_test = anim_tables_test;

TEST_F(anim_set_lookup_test, the_set_chain_is_tried_in_a_group_before_the_parent_group) {
  write_character_tables();
  ASSERT_TRUE(anim_set_tables_load(-1)) << thread_scratch_text();
  // The set is found although the table spells it in lower case.
  int female = anim_set_index(anim_set_find("FEMALE"));
  int male = anim_set_index(anim_set_find("male"));
  ASSERT_GE(female, 0);
  EXPECT_EQ(anim_set_get(female)->parent, anim_set_get(male));
  int pistol = anim_group_from_name("Pistol");
  int walk = anim_state_from_name("walk");
  int stand = anim_state_from_name("stand");
  int count = 0;
  // "female" has no walk under Pistol, but its parent "male" does. That wins over the walk of
  // "female" under Default, because the parent group is tried only after the whole chain of sets
  // has failed.
  EXPECT_EQ(anim_set_find_anim(pistol, female, walk, &count), row_of("anims\\male_pistol_walk.anim"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(anim_set_find_anim(anim_group_from_name("Default"), female, walk), row_of("anims\\female_walk.anim"));
  // No set in the chain has stand under Pistol, so the search moves to Default, where "female"
  // lacks it too and "male" supplies it.
  EXPECT_EQ(anim_set_find_anim(pistol, female, stand), row_of("anims\\male_stand.anim"));
  EXPECT_EQ(anim_set_find_anim(pistol, male, anim_state_from_name("run")), -1);
  // Index 70 is one past the last set the table can hold. An index out of range gives -1, as an
  // animation that is not found does.
  EXPECT_EQ(anim_set_find_anim(pistol, 70, walk), -1);
  EXPECT_EQ(anim_set_find_anim(26, male, walk), -1);
}

TEST_F(anim_set_lookup_test, a_variant_set_is_found_from_a_child_of_its_parent) {
  write_character_tables();
  ASSERT_TRUE(anim_set_tables_load(-1)) << thread_scratch_text();
  const anim_set* wounded = anim_set_find("wounded");
  ASSERT_NE(wounded, nullptr);
  EXPECT_EQ(wounded->variant_type, anim_variant_type_from_name("wounded"));
  // "child" has no variants below it, so the search goes on from its parent, whose child "wounded"
  // has type 1. The same set is found from the parent itself.
  EXPECT_EQ(anim_set_find_variant(anim_set_find("child"), 1), wounded);
  EXPECT_EQ(anim_set_find_variant(anim_set_find("male"), 1), wounded);
  // A type that no set carries, a type number of 12 and a null set all give null.
  EXPECT_EQ(anim_set_find_variant(anim_set_find("child"), 2), nullptr);
  EXPECT_EQ(anim_set_find_variant(anim_set_find("child"), 12), nullptr);
  EXPECT_EQ(anim_set_find_variant(nullptr, 1), nullptr);
}

TEST_F(anim_set_lookup_test, parents_that_make_a_loop_are_cut) {
  write_anim_table("anim_groups.xtbl",
                   "<Anim_Group><Name>AK</Name><Parent>Pistol</Parent></Anim_Group>"
                   "<Anim_Group><Name>Pistol</Name><Parent>AK</Parent></Anim_Group>"
                   "<Anim_Group><Name>Laser</Name></Anim_Group>");
  write_anim_table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>loop.xtbl</Name></Anim_Set_Filename>");
  write_anim_table("loop.xtbl", skeleton_set("a", "b", "") + skeleton_set("b", "a", ""));
  // The result of the load is not checked, because the point is that it returns and that the
  // lookups below end.
  anim_set_tables_load(-1);
  // AK names Pistol and Pistol names AK. The link that closes the ring is dropped, so a walk up
  // the parents comes to an end.
  EXPECT_EQ(anim_group_get(anim_group_from_name("Pistol"))->parent, nullptr);
  EXPECT_EQ(anim_set_find_anim(anim_group_from_name("AK"), 0, 1), -1);  // ends
  EXPECT_EQ(anim_set_find_variant(anim_set_find("a"), 1), nullptr);
}

TEST(anim_names, jog_is_state_25_while_loading_and_after) {
  // Between begin and end, names are looked up through checksums; afterwards another path is used.
  // Both must give the same number, because ids stored during a load are compared with later
  // lookups.
  anim_names_checksums_begin();
  EXPECT_EQ(anim_state_from_name("jog"), 25);
  EXPECT_EQ(anim_state_from_name("JOG"), 25);
  EXPECT_EQ(anim_action_from_name("facial blind shoot"), 982);
  anim_names_checksums_end();
  EXPECT_EQ(anim_state_from_name("Jog"), 25);
  // The name "jog" occurs at 25 and again at 28. Looking up the name must give the first, while
  // asking for the name of 28 still works.
  EXPECT_STREQ(anim_state_name(28), "jog");
  EXPECT_EQ(anim_state_from_name("old coot sit"), 321);
  // Actions continue the numbering of the states: the last state is 321 and the first action 322.
  // A state's name is therefore not found among the actions.
  EXPECT_EQ(anim_action_from_name("idle A"), 322);
  EXPECT_EQ(anim_action_from_name("facial blind shoot"), 982);
  EXPECT_EQ(anim_action_from_name("stand"), -1);
  EXPECT_EQ(anim_group_from_name("enforcer"), 25);
  EXPECT_EQ(anim_tag_from_name("Quick"), 11);
  EXPECT_EQ(anim_state_from_name(nullptr), -1);
}

using anim_transition_test = anim_tables_test;

TEST_F(anim_transition_test, an_eleventh_transition_from_a_state_is_ignored) {
  std::string records;
  const char* targets[] = {"walk",  "run",     "sprint", "crouch", "prone", "fly",
                           "crawl", "sitting", "sleep",  "fetal",  "ram"};
  for (const char* target : targets)
    records += std::string("<Anim_Transition><From_State>stand</From_State><To_State>") + target +
               "</To_State><Action>stand to run</Action></Anim_Transition>";
  // An unknown source state must be skipped; stored under a default index, it would add a
  // transition to some other state, which the loop over all states below would catch.
  records +=
      "<Anim_Transition><From_State>nowhere</From_State><To_State>stand</To_State><Action>idle A</Action>"
      "</Anim_Transition>";
  write_anim_table("anim_transitions.xtbl", records);
  anim_set_tables_load(-1);
  const anim_transition* row = anim_transitions_of(anim_state_from_name("stand"));
  ASSERT_NE(row, nullptr);
  // The rows keep the order of the table, so the first ten targets stay and "ram", the eleventh,
  // is dropped.
  for (int i = 0; i < ANIM_TRANSITIONS_PER_STATE; ++i) {
    EXPECT_EQ(row[i].target, anim_state_from_name(targets[i]));
    EXPECT_EQ(row[i].action, anim_action_from_name("stand to run"));
  }
  for (int state = 0; state < ANIM_STATE_COUNT; ++state) {
    if (state == anim_state_from_name("stand")) continue;
    EXPECT_EQ(anim_transitions_of(state)[0].target, -1) << state;
  }
  // 322 is one past the last state, so there is no row to return.
  EXPECT_EQ(anim_transitions_of(322), nullptr);
}

using anim_variant_test = anim_tables_test;

TEST_F(anim_variant_test, frequencies_chances_and_variant_fields_are_converted) {
  std::string variants =
      "<Freq_Min>1.0</Freq_Min><Freq_Max>2.0</Freq_Max><Cyclic_Chance>50</Cyclic_Chance><Variants>"
      "<Variant><Anim_Tag>Left</Anim_Tag><File><Filename>a\\b.anim</Filename></File><Playstyle>fullbody</Playstyle>"
      "<Cyclic_Percentage>25</Cyclic_Percentage><Percentage>50</Percentage><Time>1.5</Time></Variant>"
      "<Variant><File><Filename>a\\a.anim</Filename></File><Playstyle>PRIORITY</Playstyle></Variant>"
      "<Variant><File><Filename>a\\a.anim</Filename></File><Playstyle>slow</Playstyle></Variant></Variants>";
  write_anim_table("anim_files.xtbl",
                   anim_files_table(anim_file_record("a\\a.animx", variants) + anim_file_record("a\\b.anim")));
  anim_set_tables_load(-1);
  // The search ignores case, and the record's ".animx" ending is stored as ".anim".
  const anim_action_info* row = anim_action_info_find("A\\A.anim");
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "a\\a.anim");
  EXPECT_EQ(row->freq_min, 5);
  EXPECT_EQ(row->freq_max, 11);
  // Chances are kept in a byte: 50 percent of 255 is 127.5, cut down to 127. Shares of variants
  // are fractions instead, so 25 percent becomes 0.25, and times are whole milliseconds, 1.5 s
  // becoming 1500.
  EXPECT_EQ(row->cyclic_chance, 127);
  ASSERT_EQ(row->variant_count, 3);
  const anim_variant& first = row->variants[0];
  EXPECT_EQ(first.tag, 3);
  EXPECT_EQ(first.row, row_of("a\\b"));
  EXPECT_EQ(first.play_style, ANIM_PLAY_FULLBODY);
  EXPECT_FLOAT_EQ(first.cyclic_share, 0.25f);
  EXPECT_FLOAT_EQ(first.share, 0.5f);
  EXPECT_EQ(first.time_ms, 1500);
  EXPECT_EQ(row->variants[1].tag, 0);
  EXPECT_EQ(row->variants[1].play_style, ANIM_PLAY_PRIORITY);
  // An unknown play style falls back to the default and does not discard the variant.
  EXPECT_EQ(row->variants[2].play_style, ANIM_PLAY_DEFAULT);
  EXPECT_EQ(anim_action_info_find("a\\b.anim")->variants, nullptr);
}

using anim_blend_tree_test = anim_tables_test;

TEST_F(anim_blend_tree_test, an_action_without_its_optional_fields_takes_the_defaults) {
  write_anim_table("anim_files.xtbl",
                   anim_files_table(anim_file_record("t\\tree.anim") + anim_file_record("t\\walk.anim") +
                                    anim_file_record("t\\run.anim")));
  write_anim_table(
      "anim_blend_trees.xtbl",
      "<Blend_trees><Name><Filename>t\\tree.anim</Filename></Name><Control_input_low>-1</Control_input_low>"
      "<Control_input_high>2</Control_input_high><Ramp_speed>3</Ramp_speed><States>"
      "<State>" +
          anim_field("t\\walk.anim") +
          "<Blend_time>0.25</Blend_time><Control_points>"
          "<Control_point><Range>0</Range><Value>1</Value></Control_point>"
          "<Control_point><Range>1</Range><Value>0</Value></Control_point></Control_points></State>"
          "<State>" +
          anim_field("t\\missing.anim") +
          "</State>"
          "<State>" +
          anim_field("t\\run.anim") +
          "</State></States><Actions>"
          "<Action>" +
          anim_field("t\\run.anim") +
          "<Control_type>Ramped input</Control_type>"
          "<Start_range_min>-0.2</Start_range_min><Start_range_max>0.2</Start_range_max>"
          "<End_range_min>0.8</End_range_min><End_range_max>1</End_range_max>"
          "<Time_variance>0.25</Time_variance><Always_cap>false</Always_cap>"
          "<Speed_throttling>true</Speed_throttling></Action>"
          "<Action>" +
          anim_field("t\\run.anim") +
          "<Start_range_min>0</Start_range_min></Action>"
          "</Actions></Blend_trees>"
          "<Blend_trees><Name><Filename>t\\absent.anim</Filename></Name></Blend_trees>");
  anim_set_tables_load(-1);
  // The second tree names an animation without a row, so it is left out and takes no index.
  ASSERT_EQ(anim_blend_tree_count(), 1);
  const anim_action_info* row = anim_action_info_find("t\\tree.anim");
  EXPECT_TRUE(row->flags & ANIM_ROW_BLEND_TREE);
  // For a row that is a blend tree, this index refers to the table of trees.
  EXPECT_EQ(row->anim_index, 0);
  const blend_tree* tree = anim_blend_tree_get(0);
  EXPECT_EQ(tree->name, row->name);
  EXPECT_FLOAT_EQ(tree->ramp_speed, 3.0f);
  // The middle state's animation has no row and is dropped. The states close up, so "run" moves
  // from the third place to index 1.
  ASSERT_EQ(tree->state_count, 2);
  EXPECT_EQ(tree->states[0].row, row_of("t\\walk"));
  EXPECT_EQ(tree->states[0].control_point_count, 2);
  EXPECT_FLOAT_EQ(tree->states[0].values[0], 1.0f);
  EXPECT_FLOAT_EQ(tree->states[0].blend_time, 0.25f);
  EXPECT_EQ(tree->states[1].row, row_of("t\\run"));
  // The second action gives only the start of one range, which is not enough for it to be kept.
  ASSERT_EQ(tree->action_count, 1);
  const blend_tree_action& a = tree->actions[0];
  EXPECT_EQ(a.control_type, 1);
  EXPECT_EQ(a.speed_throttling, 1);
  EXPECT_FLOAT_EQ(a.end_state_percent, -1.0f);
  // Without their own fields the cap ramp limits take the control input range of the tree, here -1
  // to 2.
  EXPECT_FLOAT_EQ(a.cap_ramp_min, -1.0f);
  EXPECT_FLOAT_EQ(a.cap_ramp_max, 2.0f);
  EXPECT_FLOAT_EQ(a.start_state_percent_min, 0.0f);
  EXPECT_FLOAT_EQ(a.start_state_percent_max, 1.0f);
  // The default cancel range reaches 4000 beyond each end of the control input range: -1 - 4000 =
  // -4001 and 2 + 4000 = 4002.
  EXPECT_FLOAT_EQ(a.cancel_range_min, -4001.0f);
  EXPECT_FLOAT_EQ(a.cancel_range_max, 4002.0f);
}

using anim_package_test = anim_tables_test;

TEST_F(anim_package_test, a_reload_twice_gives_the_same_tables_and_pool) {
  write_character_tables();
  write_anim_table("anim_transitions.xtbl",
                   "<Anim_Transition><From_State>stand</From_State><To_State>walk</To_State><Action>idle A</Action>"
                   "</Anim_Transition>");
  // The first reload sets the figures to compare with. If the second failed to empty a table or
  // the string pool first, its count would grow.
  ASSERT_TRUE(anim_set_tables_reload(-1));
  size_t used = anim_table_strings().used();
  int rows = anim_action_row_count();
  int sets = anim_set_count();
  int entries = anim_set_entry_count();
  ASSERT_TRUE(anim_set_tables_reload(-1));
  EXPECT_EQ(anim_table_strings().used(), used);
  EXPECT_EQ(anim_action_row_count(), rows);
  EXPECT_EQ(anim_set_count(), sets);
  EXPECT_EQ(anim_set_entry_count(), entries);
  // The single transition must still be alone in its row; a reload that appended would put a copy
  // in the second place.
  EXPECT_EQ(anim_transitions_of(anim_state_from_name("stand"))[1].target, -1);
  EXPECT_EQ(anim_set_find_anim(anim_group_from_name("Pistol"), anim_set_index(anim_set_find("female")),
                               anim_state_from_name("walk")),
            row_of("anims\\male_pistol_walk"));
}

TEST_F(anim_package_test, a_package_reads_its_own_lists_and_the_base_ones_it_lacks) {
  write_character_tables();
  // Package 3 looks for tables with the prefix "dlc03_". Its own file list replaces the base one
  // instead of adding to it, so one row remains out of a base list of four.
  write_anim_table("dlc03_anim_files.xtbl", anim_files_table(anim_file_record("dlc\\only.anim")));
  write_anim_table("dlc03_anim_set_filenames.xtbl", "");
  ASSERT_TRUE(anim_set_tables_reload(3)) << thread_scratch_text();
  EXPECT_EQ(anim_action_row_count(), 1);
  EXPECT_NE(anim_action_info_find("dlc\\only"), nullptr);
  // An empty list in the package still counts as present, so the base list with "male.xtbl" is not
  // read. The groups have no package table and do come from the base, which the next check shows.
  EXPECT_EQ(anim_set_count(), 0);
  EXPECT_EQ(anim_group_get(anim_group_from_name("Pistol"))->parent, anim_group_get(0));
}

using anim_table_failure_test = anim_tables_test;

TEST_F(anim_table_failure_test, missing_tables_and_fields_and_nameless_sets_are_reported) {
  remove_tables();
  EXPECT_FALSE(anim_set_tables_load(-1));
  EXPECT_EQ(anim_action_row_count(), 0);
  xml_node* table = xtbl_open("anim_groups.xtbl");
  EXPECT_EQ(table, nullptr);
  // The scratch text is shared, so it is read directly after the call that filled it.
  EXPECT_NE(strstr(thread_scratch_text(), "The table file \"anim_groups.xtbl\" is missing or invalid."), nullptr);

  // This table exists but lacks the required inner element, which is reported differently from a
  // missing file. The unnamed set below is reported by its place in the file, counted from 1, and
  // is not added.
  write_anim_table("anim_files.xtbl", "<Files/>");
  write_anim_table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>s.xtbl</Name></Anim_Set_Filename>");
  write_anim_table("s.xtbl", "<Skeleton_Set><Groups/></Skeleton_Set>");
  logged_lines().clear();
  debug_set_sink(log_line);
  anim_set_tables_load(-1);
  // Removed before the checks, so that later messages do not reach this test's list.
  debug_set_sink(nullptr);
  EXPECT_TRUE(logged("Could not find required attribute Files:Anim_files."));
  EXPECT_TRUE(logged("Anim Set #1 in s.xtbl has no name"));
  EXPECT_EQ(anim_set_count(), 0);
}

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

TEST_F(anim_table_failure_test, full_tables_refuse_the_next_record_and_keep_the_rest) {
  std::string rows;
  // The inclusive bound makes one record more than the table holds. The trees and sets below are
  // built in the same way.
  for (int i = 0; i <= ANIM_ACTION_ROWS_MAX; ++i) rows += anim_file_record(numbered("r\\", i) + ".anim");
  auto variants = [](int count) {
    std::string text = "<Variants>";
    for (int i = 0; i < count; ++i) text += "<Variant><File><Filename>r\\1.anim</Filename></File></Variant>";
    return text + "</Variants>";
  };
  // The two records with variants come first, because records at the end are the ones refused.
  // Their 200 and 57 variants make 257, one more than fits, so the second record keeps 56.
  rows = anim_file_record("r\\variants.anim", variants(200)) + anim_file_record("r\\more.anim", variants(57)) + rows;
  write_anim_table("anim_files.xtbl", anim_files_table(rows));
  std::string trees;
  for (int i = 0; i <= ANIM_BLEND_TREES_MAX; ++i)
    trees += "<Blend_trees><Name><Filename>" + numbered("r\\", i) + ".anim</Filename></Name><States>" + "<State>" +
             anim_field("r\\1.anim") + "</State></States></Blend_trees>";
  write_anim_table("anim_blend_trees.xtbl", trees);
  std::string sets;
  for (int i = 0; i <= ANIM_SETS_MAX; ++i)
    sets += skeleton_set(numbered("set", i).c_str(), nullptr,
                         set_group("Default", set_entry("State", "stand", "r\\1.anim")));
  write_anim_table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>many.xtbl</Name></Anim_Set_Filename>");
  write_anim_table("many.xtbl", sets);
  logged_lines().clear();
  debug_set_sink(log_line);
  anim_set_tables_load(-1);
  debug_set_sink(nullptr);
  EXPECT_EQ(anim_action_row_count(), ANIM_ACTION_ROWS_MAX);
  EXPECT_TRUE(logged("The animation action table is full (4096 rows)"));
  EXPECT_EQ(anim_action_info_get(ANIM_ACTION_ROWS_MAX), nullptr);
  EXPECT_EQ(anim_variant_count(), ANIM_VARIANTS_MAX);
  EXPECT_EQ(anim_action_info_find("r\\variants")->variant_count, 200);
  EXPECT_EQ(anim_action_info_find("r\\more")->variant_count, 56);
  EXPECT_TRUE(logged("The variant table is full"));
  EXPECT_EQ(anim_blend_tree_count(), ANIM_BLEND_TREES_MAX);
  EXPECT_TRUE(logged("The blend tree table is full (300 trees)"));
  // The row for the 301st tree exists, but its tree was refused, so the row must not be marked as
  // one; its index would point past the table.
  EXPECT_EQ(anim_action_info_find("r\\300")->flags & ANIM_ROW_BLEND_TREE, 0u);
  EXPECT_EQ(anim_set_count(), ANIM_SETS_MAX);
  EXPECT_TRUE(logged("The animation set table is full (70 sets); \"set70\" is not read."));
  const anim_group_record* group = anim_group_get(0);
  int stand = anim_state_from_name("stand");
  // Each accepted set adds one entry for stand, and the refused set must add none. The lookup
  // below uses the last accepted set, index 69, to show that filling the table did not damage its
  // end.
  EXPECT_EQ(group->count[stand], ANIM_SETS_MAX);
  EXPECT_EQ(anim_set_find_anim(0, ANIM_SETS_MAX - 1, stand), row_of("r\\1"));
}

}  // namespace
