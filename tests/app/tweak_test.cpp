/*
 * Checks how named variables get their values from XML tables: a record ties a name to a variable
 * and a type, registration puts the record in a table, and applying a parsed table writes each
 * matching entry through the record's pointer. Names match without regard to case. The file
 * loading case works on the program's shared registry, so it saves the values first and restores
 * them afterwards. The last case covers named switches, a simpler list of booleans.
 */
#include "app/tweak.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/tweak_switches.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/app/table_fixture.h"

namespace {

using table_test::tweak_text;

TEST(tweak_table, table_values_convert_by_type) {
  bool flag = false;
  float number = 0.0f;
  int32_t whole = 0;
  // Indexed by type below, so the order must follow the values of TWEAK_BOOL, TWEAK_FLOAT and
  // TWEAK_INT, counted from 0.
  const tweak_variable vars[] = {
      {"Flag", &flag, TWEAK_BOOL}, {"Number", &number, TWEAK_FLOAT}, {"Whole", &whole, TWEAK_INT}};
  auto read = [&](uint32_t type) {
    if (type == TWEAK_BOOL) return flag ? 1.0 : 0.0;
    return type == TWEAK_FLOAT ? static_cast<double>(number) : static_cast<double>(whole);
  };
  // Integers drop the fraction toward zero (-2.9 gives -2) and stop at the type's limit: 3e10
  // gives INT32_MAX. A bool is not rounded or cut, so 0.5 and -1 both turn it true. The expected
  // value is a double because a float cannot hold INT32_MAX exactly.
  struct {
    uint32_t type;
    float value;
    double expected;
  } cases[] = {
      {TWEAK_INT, 0.7f, 0},  {TWEAK_INT, -2.9f, -2}, {TWEAK_INT, 2.9f, 2},  {TWEAK_INT, 3e10f, INT32_MAX},
      {TWEAK_BOOL, 0.5f, 1}, {TWEAK_BOOL, -1.0f, 1}, {TWEAK_BOOL, 0.0f, 0}, {TWEAK_FLOAT, -2.25f, -2.25},
  };
  for (const auto& c : cases) {
    tweak_variable_set(vars[c.type], c.value);
    EXPECT_EQ(read(c.type), c.expected) << "type " << c.type << " value " << c.value;
  }
}

TEST(tweak_table, first_registration_wins_and_the_351st_is_refused) {
  static tweak_table table;
  static int32_t values[TWEAK_TABLE_CAPACITY + 1];
  static std::string names[TWEAK_TABLE_CAPACITY + 1];
  static tweak_variable records[TWEAK_TABLE_CAPACITY + 1];
  // Runs one past the capacity of 350, making Var_0 to Var_350. Each record points into names, so
  // those strings must stay in place and unchanged while the table is used.
  for (int i = 0; i <= TWEAK_TABLE_CAPACITY; ++i) {
    names[i] = "Var_" + std::to_string(i);
    records[i] = {names[i].c_str(), &values[i], TWEAK_INT};
  }
  int32_t other = 0;
  // Has the name of Var_0 in other case but its own target; if it took the name over, other would
  // receive the 5 meant for values[0].
  tweak_variable duplicate{"VAR_0", &other, TWEAK_INT};
  for (int i = 0; i < TWEAK_TABLE_CAPACITY; ++i) ASSERT_TRUE(tweak_table_register(table, &records[i]));
  EXPECT_FALSE(tweak_table_register(table, &records[TWEAK_TABLE_CAPACITY]));
  EXPECT_FALSE(tweak_table_register(table, &duplicate));
  EXPECT_EQ(table.count, TWEAK_TABLE_CAPACITY);
  EXPECT_EQ(table.refusal_count, 2);
  EXPECT_STREQ(table.refusals[0].reason, "table full");
  EXPECT_EQ(tweak_table_find(table, "var_349"), 349);
  EXPECT_EQ(tweak_table_find(table, "Var_350"), -1);

  xml_node* parsed = xtbl_open_text(tweak_text({{"var_0", "5.5"}, {"Var_350", "3"}, {"Nope", "1"}}).c_str());
  ASSERT_NE(parsed, nullptr);
  // Of the three entries only var_0 has a record: Var_350 was refused and Nope was never
  // registered, so the count is 1.
  EXPECT_EQ(tweak_table_apply(table, parsed), 1);
  xtbl_close(parsed);
  EXPECT_EQ(values[0], 5);  // the first record keeps the name
  EXPECT_EQ(other, 0);
  EXPECT_EQ(values[TWEAK_TABLE_CAPACITY], 0);
}

TEST(tweak_table, entries_without_a_number_keep_the_value) {
  tweak_table table;
  float value = 1.5f;
  tweak_variable record{"Speed", &value, TWEAK_FLOAT};
  ASSERT_TRUE(tweak_table_register(table, &record));
  xml_node* parsed = xtbl_open_text(tweak_text({{"Speed", "fast"}}).c_str());
  ASSERT_NE(parsed, nullptr);
  // An entry whose text is not a number is passed over and left out of the count.
  EXPECT_EQ(tweak_table_apply(table, parsed), 0);
  xtbl_close(parsed);
  EXPECT_EQ(value, 1.5f);
}

float g_loaded_speed = 1.0f;
int32_t g_loaded_count = 3;
const tweak_variable LOADED_TWEAKS[] = {tweak_of("Test_loaded_speed", &g_loaded_speed),
                                        tweak_of("Test_loaded_count", &g_loaded_count)};

// The two variables join the program's table once, as a module's registration adds its own.
void loaded_tweaks_register() {
  // The registry outlives a single test, so registering again would count as refusals, and
  // no_registration_of_the_program_is_refused expects none.
  static bool registered = false;
  if (!registered) tweaks_register(LOADED_TWEAKS);
  registered = true;
}

TEST(tweak_table, files_load_base_or_package_then_online_and_values_restore) {
  loaded_tweaks_register();
  table_test::table_folder folder;
  folder.write("tweak_table.xtbl", tweak_text({{"Test_loaded_speed", "2.5"}, {"Test_loaded_count", "4.9"}}));
  folder.write("online_tweak_table.xtbl", tweak_text({{"test_loaded_count", "-6.2"}}));
  folder.write("dlc02_tweak_table.xtbl", tweak_text({{"Test_loaded_speed", "9"}}));
  int before = tweak_tables_set_count();

  tweak_values saved;
  tweak_values_save(tweak_registry(), &saved);
  // Two entries from the base table and one from the online table make 3. The count variable is
  // written twice, ending at -6.2 cut to -6.
  EXPECT_EQ(tweak_tables_load(-1), 3);
  EXPECT_EQ(g_loaded_speed, 2.5f);
  EXPECT_EQ(g_loaded_count, -6);  // the online table is read last
  // The package table takes the place of the base table: one entry from it plus one online entry
  // make 2.
  EXPECT_EQ(tweak_tables_load(2), 2);
  EXPECT_EQ(g_loaded_speed, 9.0f);
  // The base table does not fill in for the absent package table, so just the online entry counts.
  EXPECT_EQ(tweak_tables_load(5), 1);  // a package without its own table
  // The set count adds up over loads: 3 + 2 + 1 = 6.
  EXPECT_EQ(tweak_tables_set_count(), before + 6);

  tweak_values_restore(tweak_registry(), saved);
  EXPECT_EQ(g_loaded_speed, 1.0f);
  EXPECT_EQ(g_loaded_count, 3);

  // A table cut off in the middle gives -1, puts its file name in the scratch text and leaves no
  // parsed tree open.
  folder.write("online_tweak_table.xtbl", "<root><Table>");
  EXPECT_EQ(tweak_tables_load(-1), -1);
  EXPECT_NE(std::string(thread_scratch_text()).find("online_tweak_table.xtbl"), std::string::npos);
  EXPECT_EQ(xtbl_open_count(), 0);
}

TEST(tweak_table, stand_ins_give_way_to_the_module_in_either_order) {
  float module_value = 1.0f, stand_in_value = 1.0f, second_value = 1.0f;
  tweak_variable module{"Repair_range", &module_value, TWEAK_FLOAT};
  tweak_variable module_again{"REPAIR_RANGE", &second_value, TWEAK_FLOAT};
  tweak_variable stand_in{"Repair_range", &stand_in_value, TWEAK_FLOAT, TWEAK_STAND_IN};
  tweak_variable stand_in_again{"repair_range", &second_value, TWEAK_FLOAT, TWEAK_STAND_IN};
  struct order_case {
    const char* name;
    const tweak_variable* first;
    const tweak_variable* second;
    bool second_added;
    float* receives;
    int refusals;
  } cases[] = {
      {"stand-in first", &stand_in, &module, true, &module_value, 0},
      {"module first", &module, &stand_in, false, &module_value, 0},
      {"two modules", &module, &module_again, false, &module_value, 1},
      {"two stand-ins", &stand_in, &stand_in_again, false, &stand_in_value, 1},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.name);
    tweak_table table;
    // The cases share these variables, so each case starts them from 1; the sum 7.5 + 1 + 1 at the
    // end then proves that a single one changed.
    module_value = stand_in_value = second_value = 1.0f;
    ASSERT_TRUE(tweak_table_register(table, c.first));
    EXPECT_EQ(tweak_table_register(table, c.second), c.second_added);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.refusal_count, c.refusals);
    if (c.refusals) {
      EXPECT_STREQ(table.refusals[0].name, c.second->name);
      EXPECT_STREQ(table.refusals[0].reason, "name registered twice");
    }
    xml_node* parsed = xtbl_open_text(tweak_text({{"Repair_range", "7.5"}}).c_str());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(tweak_table_apply(table, parsed), 1);
    xtbl_close(parsed);
    EXPECT_EQ(*c.receives, 7.5f);
    EXPECT_EQ(module_value + stand_in_value + second_value, 7.5f + 2.0f);  // no other record got it
  }
}

// Every registration linked into this program: none may be refused without it being seen here.
TEST(tweak_table, no_registration_of_the_program_is_refused) {
  const tweak_table& table = tweak_registry();
  std::string refused;
  // The count can pass the number of refusals stored, so both limits bound the loop.
  for (int i = 0; i < table.refusal_count && i < TWEAK_REFUSALS_KEPT; ++i)
    refused += std::string(table.refusals[i].name) + " (" + table.refusals[i].reason + ")\n";
  EXPECT_EQ(table.refusal_count, 0) << "refused tweak registrations:\n" << refused;
  // Shows that real registrations are present, since an empty registry would have no refusals
  // either.
  EXPECT_GE(tweak_find("Clock_time_scale"), 0);
}

TEST(named_switches, register_once_by_name_set_get_and_restore) {
  named_switch_list list;
  named_switch salvage = {"Disable_salvage", false, false};
  named_switch ammo = {"Check_demo_master_ammo", true, false};
  named_switch again = {"DISABLE_SALVAGE", true, true};
  ASSERT_TRUE(named_switch_register(list, &salvage));
  ASSERT_TRUE(named_switch_register(list, &ammo));
  // The name differs from the first switch only in case, so it is a duplicate.
  EXPECT_FALSE(named_switch_register(list, &again));
  EXPECT_TRUE(named_switch_set(list, "disable_salvage", true));
  EXPECT_TRUE(named_switch_set(list, "Check_demo_master_ammo", false));
  EXPECT_FALSE(named_switch_set(list, "Unknown", true));
  EXPECT_TRUE(named_switch_get(list, "Disable_salvage", false));
  // An unknown name gives back the fallback passed in, here true.
  EXPECT_TRUE(named_switch_get(list, "Unknown", true));
  // Restore brings back the value each switch had at registration: ammo starts true, is set to
  // false and ends true.
  named_switches_restore(list);
  EXPECT_FALSE(salvage.value);
  EXPECT_TRUE(ammo.value);

  static named_switch many[NAMED_SWITCHES_MAX + 1];
  static std::string names[NAMED_SWITCHES_MAX + 1];
  named_switch_list full;
  for (int i = 0; i <= NAMED_SWITCHES_MAX; ++i) {
    names[i] = "S" + std::to_string(i);
    many[i] = {names[i].c_str(), false, false};
    EXPECT_EQ(named_switch_register(full, &many[i]), i < NAMED_SWITCHES_MAX) << i;
  }
}

}  // namespace
