/*
 * Checks the statistics table: how rows take new values, how they are found and reset, and how
 * they survive a save. The tests write through the update calls and read back through the getters,
 * which share one global table, so the fixture resets both groups of rows around each test. Which
 * rule applies depends on the row: adding, holding to a width, keeping the highest or keeping the
 * lowest. Three global flags can block writes, and they are cleared on the way out so that a
 * raised one does not reach the next test.
 */
#include "app/statistics.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class statistics_test : public testing::Test {
 protected:
  void SetUp() override { stats_reset(true, true); }
  void TearDown() override {
    stats_cheat_used = stats_tracking_off = stats_blocked = false;
    stats_reset(true, true);
  }
};

TEST_F(statistics_test, value_types_read_as_numbers) {
  struct row {
    int type;
    bool integer;
  } rows[] = {{0, true},  {1, true},  {2, true},  {3, false}, {4, false}, {5, false},
              {6, false}, {7, false}, {8, false}, {9, true},  {10, true}, {11, false}};
  profile_statistic_record r;
  // The two fields hold different numbers, so the result tells which one was read: 7 for an
  // integer type, 2.5 for a float type, and 0 for types 7 and 11.
  r.int_value = 7;
  r.float_value = 2.5f;
  for (const row& t : rows) {
    r.type = t.type;
    EXPECT_EQ(stat_is_integer(&r), t.integer) << t.type;
    bool numeric = t.type != 7 && t.type != 11;
    float expected = !numeric ? 0.0f : t.integer ? 7.0f : 2.5f;
    EXPECT_FLOAT_EQ(stat_value_as_float(&r), expected) << t.type;
  }
}

TEST_F(statistics_test, rows_outside_the_table_are_ignored) {
  for (int row : {-1, STAT_ROW_COUNT, 100000}) {
    EXPECT_EQ(stat_record(row), nullptr);
    stat_update(row, 5);
    stat_update(row, 1.5f);
    stat_set_value(row, 3);
    stat_update_max(9.0f, row);
    EXPECT_EQ(stat_get_value(row), 0);
    EXPECT_FLOAT_EQ(stat_get_float_value(row), 0.0f);
  }
  ASSERT_NE(stat_record(STAT_ROW_COUNT - 1), nullptr);
  stat_increment(STAT_ROW_COUNT - 1);
  EXPECT_EQ(stat_get_value(STAT_ROW_COUNT - 1), 1);
}

TEST_F(statistics_test, update_rules_by_row) {
  stat_increment(STAT_DESTROYED_BUILDINGS);
  stat_update(STAT_DESTROYED_BUILDINGS, 2);
  EXPECT_EQ(stat_get_value(STAT_DESTROYED_BUILDINGS), 3);
  stat_update(STAT_VEHICLE_DESTRUCTION, 0.25f);
  stat_update(STAT_VEHICLE_DESTRUCTION, 0.5f);
  EXPECT_FLOAT_EQ(stat_get_float_value(STAT_VEHICLE_DESTRUCTION), 0.75f);
  EXPECT_FALSE(stat_is_integer(stat_record(STAT_VEHICLE_DESTRUCTION)));

  // An 8-bit row stores within its width.
  stat_set_value(STAT_FAVOURITE_WEAPON, 300);
  // 300 is held at 127, the top of a signed byte; keeping its low 8 bits would give 44.
  EXPECT_EQ(stat_get_value(STAT_FAVOURITE_WEAPON), 127);
  stat_set_value(STAT_FAVOURITE_WEAPON, 12);
  EXPECT_EQ(stat_get_value(STAT_FAVOURITE_WEAPON), 12);

  stat_update_max(10.0f, STAT_BOMB_TAGS);
  stat_update_max(4.0f, STAT_BOMB_TAGS);
  EXPECT_EQ(stat_get_value(STAT_BOMB_TAGS), 10);
}

TEST_F(statistics_test, best_times_keep_the_lowest) {
  // Times come in as milliseconds and are cut, not rounded: 65999 becomes 65. The number in the
  // name counts from 1, so dm_03 goes to the first row plus 2. The row read 0 after the reset, so
  // an unset row must not pass for a best time of 0.
  stats_record_demolition_time("mission_dm_03_east", 65999.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST + 2), 65);  // whole seconds
  stats_record_demolition_time("dm_03", 70000.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST + 2), 65);
  stats_record_demolition_time("dm_03", 30000.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST + 2), 30);
  stats_record_demolition_time("dm_17", 1000.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST + 16), 1);
  // 17 is the last number with a row here; 18 and a null name change nothing, and the row after
  // stays 0.
  stats_record_demolition_time("dm_18", 1000.0f);
  stats_record_demolition_time(nullptr, 1000.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST + 17), 0);
  stats_record_delivery_time("td_02", 5000.0f);
  EXPECT_EQ(stat_get_value(STAT_DELIVERY_TIME_FIRST + 1), 5);
}

TEST_F(statistics_test, nothing_changes_while_tracking_is_disabled) {
  bool* flags[] = {&stats_cheat_used, &stats_tracking_off, &stats_blocked};
  for (bool* flag : flags) {
    *flag = true;
    EXPECT_TRUE(stats_tracking_disabled());
    stat_increment(STAT_FUEL_CELLS);
    stat_set_value(STAT_FUEL_CELLS, 9);
    stats_record_demolition_time("dm_01", 1000.0f);
    EXPECT_EQ(stat_get_value(STAT_FUEL_CELLS), 0);
    EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST), 0);
    *flag = false;
  }
  EXPECT_FALSE(stats_tracking_disabled());
}

TEST_F(statistics_test, rows_by_name_and_reset_by_kind) {
  int xp = stat_row_by_name("mp - total xp");
  ASSERT_GE(xp, 0);
  EXPECT_EQ(stat_find("MP - Total XP"), xp);
  EXPECT_GE(stat_row_by_name("mp - games - wins team deathmatch"), 0);
  EXPECT_EQ(stat_row_by_name("no such row"), -1);
  EXPECT_EQ(stat_row_by_name(""), -1);

  stat_update(xp, 500);
  stat_increment(STAT_FUEL_CELLS);
  // The first argument clears the fuel cell row and leaves the XP row; the second does the
  // reverse.
  stats_reset(true, false);  // a new game
  EXPECT_EQ(stat_get_value(STAT_FUEL_CELLS), 0);
  EXPECT_EQ(stat_get_value(xp), 500);
  stats_reset(false, true);
  EXPECT_EQ(stat_get_value(xp), 0);
}

TEST_F(statistics_test, vehicle_damage_counts_the_lost_share) {
  struct row {
    // The first row loses 200 of 1000, a fifth, so a fifth of 100 is added. In the second, 700 is
    // under the 750 mark and the full 100 counts, not 30. In the third, the value was 749 before
    // the hit, already past the mark, and nothing is added.
    stats_vehicle_damage d;
    float added;
  } rows[] = {
      {{true, 1, 100.0f, 1000.0f, 1000.0f, 800.0f}, 20.0f},   // lost 200 of 1000
      {{true, 1, 100.0f, 1000.0f, 1000.0f, 700.0f}, 100.0f},  // at or below 750: all of hp before
      {{true, 1, 100.0f, 1000.0f, 749.0f, 0.0f}, 0.0f},      {{false, 1, 100.0f, 1000.0f, 1000.0f, 0.0f}, 0.0f},
      {{true, 0, 100.0f, 1000.0f, 1000.0f, 0.0f}, 0.0f},
  };
  for (const row& r : rows) {
    stats_reset(true, true);
    stats_note_vehicle_damage(r.d);
    EXPECT_FLOAT_EQ(stat_get_float_value(STAT_VEHICLE_DESTRUCTION), r.added);
  }
}

TEST_F(statistics_test, saved_and_loaded_with_the_game) {
  stat_update(STAT_BOMB_TAGS, 4);
  stat_update(STAT_VEHICLE_DESTRUCTION, 1.5f);
  stats_record_demolition_time("dm_01", 9000.0f);
  memory_sink sink;
  byte_writer out(sink);
  ASSERT_TRUE(stats_save(out));
  stats_reset(true, true);
  byte_reader in(sink.bytes().data(), sink.bytes().size());
  ASSERT_TRUE(stats_load(in));
  EXPECT_EQ(stat_get_value(STAT_BOMB_TAGS), 4);
  EXPECT_FLOAT_EQ(stat_get_float_value(STAT_VEHICLE_DESTRUCTION), 1.5f);
  // 10 s is worse than the loaded 9 s; had the load lost the fact that a time was set, 10 would
  // replace it.
  stats_record_demolition_time("dm_01", 10000.0f);
  EXPECT_EQ(stat_get_value(STAT_DEMOLITION_TIME_FIRST), 9);  // still set after the load

  byte_reader cut(sink.bytes().data(), sink.bytes().size() - 1);
  EXPECT_FALSE(stats_load(cut));
}

}  // namespace
