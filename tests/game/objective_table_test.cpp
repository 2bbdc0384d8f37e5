// The objective table: its two files' records as the reader keeps or refuses them, and the rows'
// objects as the scripts attach and detach them.
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "ui/objective_table.h"

namespace {

// Builds small XML tables in memory, feeds them to the objective reader and checks the rows that
// result. The table is shared by the whole process, so every test starts and ends with it cleared,
// and the debug messages go to a sink that drops them meanwhile. The tests then call the table's
// functions directly, mostly by row index. Indices follow reading order from 0, which the expected
// numbers rely on.
class objective_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    debug_set_sink([](const char*) {});
    objective_table_clear();
  }
  void TearDown() override {
    objective_table_clear();
    debug_set_sink(nullptr);
  }
  // Reads the text as one file of the kind; whether the reader took it without a problem.
  static bool read(const std::string& records, objective_kind kind) {
    // The reader gets its records from inside a Table element, so the bare records are wrapped
    // here. They are pasted in unescaped, so a name or description must not hold XML's own
    // characters.
    const std::string text = "<root><Table>" + records + "</Table></root>";
    xml_node* table = xtbl_open_text(text.c_str());
    if (!table) return false;
    // The result is kept in a local so that the document is closed whether or not the reader
    // refused something.
    const bool ok = objective_table_read(table, kind, "test");
    xtbl_close(table);
    return ok;
  }
};

std::string general(const std::string& name, const std::string& description) {
  return "<Objective><Name>" + name + "</Name><Description>" + description + "</Description></Objective>";
}
// The element name differs from a general record's as well as the extra display name; a general
// read passes over these records without calling them a problem.
std::string mission(const std::string& name, const std::string& description, const std::string& display) {
  return "<Mission_Objective><Name>" + name + "</Name><Description>" + description + "</Description><Display_Name>" +
         display + "</Display_Name></Mission_Objective>";
}

TEST_F(objective_table_test, the_reader_keeps_refuses_and_stops_as_the_files_say) {
  // One character of each size goes to the terminating zero, so SIZE - 1 characters is the longest
  // text that fits and SIZE is the first that doesn't.
  const std::string long_name(OBJECTIVE_NAME_SIZE, 'n'), longest_name(OBJECTIVE_NAME_SIZE - 1, 'n');
  const std::string long_text(OBJECTIVE_DESCRIPTION_SIZE, 'd'), longest_text(OBJECTIVE_DESCRIPTION_SIZE - 1, 'd');
  const struct {
    const char* what;
    std::string records;
    objective_kind kind;
    bool ok;
    int rows;
    // Null where no row is expected. One case points into longest_text, which therefore has to
    // outlive the array.
    const char* first_description;
  } cases[] = {
      {"brackets leave the description", general("a", "Destroy the [red] tower"), OBJECTIVE_GENERAL, true, 1,
       "Destroy the red tower"},
      {"a second record of a name (any case) is refused", general("tower", "x") + general("TOWER", "y"),
       OBJECTIVE_GENERAL, false, 1, "x"},
      {"a record without its description ends the file",
       general("a", "x") + "<Objective><Name>b</Name></Objective>" + general("c", "z"), OBJECTIVE_GENERAL, false, 1,
       "x"},
      {"a mission record without its display name ends the file",
       mission("a", "x", "A") + "<Mission_Objective><Name>b</Name><Description>y</Description></Mission_Objective>",
       OBJECTIVE_MISSION, false, 1, "x"},
      {"names and descriptions up to their limits", general(longest_name, longest_text), OBJECTIVE_GENERAL, true, 1,
       longest_text.c_str()},
      {"a name of 32 characters", general(long_name, "x") + general("b", "y"), OBJECTIVE_GENERAL, false, 1, "y"},
      {"a display name of 32 characters", mission("a", "x", long_name), OBJECTIVE_MISSION, false, 0, nullptr},
      {"a description of 256 characters", general("a", long_text), OBJECTIVE_GENERAL, false, 0, nullptr},
      {"the general file's records only", mission("a", "x", "A"), OBJECTIVE_GENERAL, true, 0, nullptr},
  };
  // Two kinds of failure are told apart by the rows left: a missing element stops the file, so "c"
  // is never read, while an overlong or repeated name loses only its own record, so "b" after the
  // 32-character name becomes row 0.
  for (const auto& c : cases) {
    objective_table_clear();
    EXPECT_EQ(read(c.records, c.kind), c.ok) << c.what;
    // This must stop the test on a mismatch, since the lines below read row 0.
    ASSERT_EQ(objective_count(), c.rows) << c.what;
    if (c.rows == 0) continue;
    EXPECT_STREQ(objective_at(0)->description, c.first_description) << c.what;
    EXPECT_EQ(objective_at(0)->kind, c.kind) << c.what;
  }
}

TEST_F(objective_table_test, both_files_fill_one_table_whose_names_are_unique_across_them) {
  ASSERT_TRUE(read(general("demo_obj_survive", "Stay alive") + general("shared", "g"), OBJECTIVE_GENERAL));
  // "Shared" clashes with the general row "shared" despite its case, so the read reports a
  // problem, yet the tower after it is still added as row 2.
  EXPECT_FALSE(
      read(mission("Shared", "m", "M") + mission("demo_obj_tower", "Bring it down", "Tower"), OBJECTIVE_MISSION));
  ASSERT_EQ(objective_count(), 3);
  EXPECT_STREQ(objective_at(0)->display_name, "demo_obj_survive") << "a general objective shows its name";
  EXPECT_STREQ(objective_at(2)->display_name, "Tower");
  EXPECT_EQ(objective_find("DEMO_OBJ_TOWER"), 2);
  EXPECT_EQ(objective_find_kind("demo_obj_tower", OBJECTIVE_MISSION), 2);
  EXPECT_EQ(objective_find_kind("demo_obj_tower", OBJECTIVE_GENERAL), -1);
  EXPECT_EQ(objective_find("nothing"), -1);
  EXPECT_EQ(objective_find(nullptr), -1);

  // An index held across a removal goes stale: the tower was row 2 and is now row 1.
  objective_remove_row(0);
  EXPECT_EQ(objective_count(), 2);
  EXPECT_EQ(objective_find("demo_obj_tower"), 1) << "the rows after a removed one move down";
}

TEST_F(objective_table_test, a_full_table_refuses_the_next_row) {
  std::string records;
  // The bound is inclusive to make one record more than fits; with 256 rows the names run from o0
  // to o256, and o256 is the one refused.
  for (int i = 0; i <= OBJECTIVE_ROWS_MAX; ++i) records += general("o" + std::to_string(i), "x");
  EXPECT_FALSE(read(records, OBJECTIVE_GENERAL));
  EXPECT_EQ(objective_count(), OBJECTIVE_ROWS_MAX);
  EXPECT_EQ(objective_find("o256"), -1);
}

TEST_F(objective_table_test, a_row_keeps_each_object_once_and_at_most_sixteen) {
  ASSERT_TRUE(read(general("a", "x") + general("b", "y"), OBJECTIVE_GENERAL));
  map_objective_icon_add(0, 0, 100, false);
  map_objective_icon_add(0, 0, 100, false);
  EXPECT_EQ(objective_at(0)->object_count, 1) << "the same object twice";
  // Object 100 already holds one of the sixteen places, so 101 to 115 fill the rest and 116 finds
  // none.
  for (object_handle o = 101; o < 101 + OBJECTIVE_OBJECTS_MAX; ++o) map_objective_icon_add(2, 0, o, true);
  EXPECT_EQ(objective_at(0)->object_count, OBJECTIVE_OBJECTS_MAX);
  EXPECT_FALSE(objective_has_object(100 + OBJECTIVE_OBJECTS_MAX)) << "the 17th object";
  EXPECT_TRUE(objective_has_object(100));
  // Only rows 0 and 1 exist here.
  map_objective_icon_add(0, 7, 300, false);
  EXPECT_FALSE(objective_has_object(300)) << "a row out of range";

  objective_remove_object(0, 100);
  EXPECT_FALSE(objective_has_object(100));
  EXPECT_EQ(objective_at(0)->object_count, OBJECTIVE_OBJECTS_MAX - 1);

  objective_activate(1);
  map_objective_icon_add(1, 1, 200, false);
  // Deactivating a row also drops its objects, so 200 needs no removal of its own.
  objective_deactivate(1);
  EXPECT_EQ(objective_at(1)->active, 0);
  EXPECT_EQ(objective_at(1)->object_count, 0);
  EXPECT_FALSE(objective_has_object(200));

  objective_activate(0);
  objective_complete_set(0);
  // Row 0 still holds fifteen objects at this point. The reset empties it and clears both flags
  // but keeps the row itself, which is why it can still be read below.
  objective_reset_all();
  EXPECT_EQ(objective_at(0)->active, 0);
  EXPECT_EQ(objective_at(0)->complete, 0);
  EXPECT_EQ(objective_at(0)->object_count, 0) << "a new world";
}

TEST(objective_icon_kind, a_kind_outside_the_maps_kinds_is_the_mission_objectives) {
  // 57 and 58 are the two sides of the upper limit: 57 is shown as itself, while 58 falls back to
  // 40, as does a negative kind.
  const struct { int32_t kind, shown; } cases[] = {{0, 0}, {3, 3}, {40, 40}, {57, 57}, {58, 40}, {99, 40}, {-1, 40}};
  for (const auto& c : cases) EXPECT_EQ(objective_icon_kind(c.kind), c.shown) << c.kind;
}

}  // namespace
