// The animation file tables: preloading by "Preload", ".animx" names, packages, the extension
// table, the search of rows by name and the standard marker names.

#include "characters/anim/anim_files_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "characters/anim/anim_trigger_tables.h"
#include "tests/characters/anim/anim_table_fixture.h"

namespace {

// The list is a function-local static, built on first use and shared by the tests here, so a test
// that loads twice has to clear it in between.
std::vector<std::string>& preloaded() {
  static std::vector<std::string> paths;
  return paths;
}

bool record_preload(const char* path) {
  preloaded().push_back(path);
  return true;
}

class anim_preload_test : public anim_tables_test {
 protected:
  // The base SetUp must be called by hand, since an override replaces it. The recorder then takes
  // the place of a real loader, so no clip file has to exist.
  void SetUp() override {
    anim_tables_test::SetUp();
    preloaded().clear();
    ASSERT_TRUE(anim_ext_register(".anim", record_preload));
  }
};

std::string preload_row(const std::string& path, const char* preload) {
  std::string text = "<Animation><Filename>" + path + "</Filename>";
  // A null preload leaves the element out, which the tests need to tell an absent flag from a
  // false one.
  if (preload) text += std::string("<Preload>") + preload + "</Preload>";
  return "<Anim_file>" + text + "</Animation></Anim_file>";
}

TEST_F(anim_preload_test, only_true_in_any_case_preloads_and_animx_loads_as_anim) {
  struct preload_case {
    const char* path;
    const char* preload;
    const char* loaded;  // null: not loaded
  };
  // Expected paths are compared as a whole list, so the order of the rows counts too. An .ANIMX
  // path loses only its last letter and keeps its case.
  const preload_case cases[] = {
      {"a\\true.anim", "True", "a\\true.anim"}, {"a\\lower.anim", "true", "a\\lower.anim"},
      {"a\\x.ANIMX", "TRUE", "a\\x.ANIM"},      {"a\\yes.anim", "yes", nullptr},
      {"a\\absent.anim", nullptr, nullptr},     {"a\\other.rig", "True", nullptr},
      {"a\\false.anim", "false", nullptr},
  };
  std::string rows;
  std::vector<std::string> expected;
  for (const preload_case& c : cases) {
    rows += preload_row(c.path, c.preload);
    if (c.loaded) expected.push_back(c.loaded);
  }
  write_anim_table("anim_files.xtbl", anim_files_table(rows));
  EXPECT_TRUE(anim_tables_load(-1));
  EXPECT_EQ(preloaded(), expected);
}

TEST_F(anim_preload_test, a_package_reads_its_file_table_then_the_base_blend_trees) {
  write_anim_table("anim_files.xtbl", anim_files_table(preload_row("base.anim", "True")));
  write_anim_table("dlc03_anim_files.xtbl", anim_files_table(preload_row("package.anim", "True")));
  write_anim_table("dlc03_anim_blend_trees.xtbl", preload_row("package_tree.anim", "True"));
  write_anim_table("anim_blend_trees.xtbl",
                   "<Blend_trees><States><State><Animation><Filename>tree.anim</Filename><Preload>True</Preload>"
                   "<Filename>second.anim</Filename></Animation></State></States></Blend_trees>");
  // Package 3 reads its file table under the prefix dlc03_. The entries base.anim and
  // package_tree.anim are there to show that the base file table and the package's own tree table
  // stay out of this load. One Preload covers both filenames of an Animation, the one after it
  // too.
  EXPECT_TRUE(anim_tables_load(3));
  EXPECT_EQ(preloaded(), (std::vector<std::string>{"package.anim", "tree.anim", "second.anim"}));
  preloaded().clear();
  EXPECT_TRUE(anim_tables_load(4));  // a package without its table reads the base trees only
  EXPECT_EQ(preloaded(), (std::vector<std::string>{"tree.anim", "second.anim"}));
}

TEST_F(anim_preload_test, a_row_whose_extension_has_no_loader_is_ignored) {
  anim_ext_clear();
  // The init puts the anim row back but gives it no loader, so the row is found and still can't
  // preload.
  anim_tables_init();
  EXPECT_GE(anim_ext_find("anim"), 0);
  EXPECT_EQ(anim_ext_loader(anim_ext_find("anim")), nullptr);
  write_anim_table("anim_files.xtbl", anim_files_table(preload_row("a.anim", "True")));
  EXPECT_TRUE(anim_tables_load(-1));
  EXPECT_TRUE(preloaded().empty());
  msg_clear();
  EXPECT_TRUE(anim_tables_load(7));
}

TEST(anim_ext, sixteen_extensions_without_case_or_dot) {
  anim_ext_clear();
  EXPECT_EQ(anim_ext_find("anim"), -1);
  for (int i = 0; i < ANIM_EXTENSIONS_MAX; ++i)
    EXPECT_TRUE(anim_ext_register(("e" + std::to_string(i)).c_str(), nullptr));
  EXPECT_FALSE(anim_ext_register("extra", nullptr));
  EXPECT_NE(strstr(thread_scratch_text(), "full (16 rows)"), nullptr);
  EXPECT_EQ(anim_ext_find(".E3"), 3);
  EXPECT_EQ(anim_ext_find("e3"), 3);
  // The table is full at this point, yet a known extension is accepted because it reuses its row.
  EXPECT_TRUE(anim_ext_register(".e3", record_preload));  // replaces the loader
  EXPECT_EQ(anim_ext_loader(3), record_preload);
  EXPECT_FALSE(anim_ext_register("elevenchars", nullptr));
  EXPECT_FALSE(anim_ext_register(".", nullptr));
  EXPECT_EQ(anim_ext_find(nullptr), -1);
  EXPECT_EQ(anim_ext_loader(16), nullptr);
  anim_ext_clear();
}

using anim_row_test = anim_tables_test;

TEST_F(anim_row_test, rows_are_found_by_name_without_extension_and_case) {
  const char* paths[] = {"b\\walk.anim", "a\\run.animx", "B\\idle", "c.anim", "a\\rUn2.anim"};
  // Rows are numbered in the order they are added, from walk at 0 to rUn2 at 4. Stored names are
  // brought to the .anim form: .animx loses its x and a missing extension is added. rUn2 sits
  // beside run to show that a row isn't matched by its beginning alone.
  for (const char* path : paths) ASSERT_GE(anim_action_row_add(path), 0);
  EXPECT_STREQ(anim_action_info_get(1)->name, "a\\run.anim");
  EXPECT_STREQ(anim_action_info_get(2)->name, "B\\idle.anim");
  EXPECT_EQ(anim_action_row_find("A\\RUN.anim_pc"), 1);
  EXPECT_EQ(anim_action_row_find("b\\idle.anim"), 2);
  EXPECT_EQ(anim_action_row_find("a\\run2"), 4);
  EXPECT_EQ(anim_action_row_find("c"), 3);
  EXPECT_EQ(anim_action_info_get(ANIM_ACTION_ROWS_MAX), nullptr);
  msg_clear();
  EXPECT_EQ(anim_action_info_find("a\\missing.anim"), nullptr);
  EXPECT_STREQ(
      thread_scratch_text(),
      "One of the animation set files (male.xtbl, player.xtbl, etc.) is inconsistent with anim_files.xtbl; the "
      "latter is missing animation file 'a\\missing.anim'.");
  EXPECT_EQ(anim_action_row_add(std::string(130, 'x').c_str()), -1);
  EXPECT_EQ(anim_action_row_find(std::string(130, 'x').c_str()), -1);
}

}  // namespace
