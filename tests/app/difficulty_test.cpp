/*
 * Checks how difficulty values are read from a table, chosen by level, and saved to and loaded
 * from a settings block. Generated tables give each item and level a value that can be worked out
 * by hand, so a wrong row or column shows at once. Settings blocks are written to memory through
 * cfile calls, some with a count that does not match their contents. The level and the loaded
 * values are shared program state, so the shell is reset around each test. A table has to be read
 * before values are asked for.
 */
#include "app/difficulty.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"

namespace {

class difficulty : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::reset_shell(); }
  void TearDown() override { shell_test::reset_shell(); }

  // Builds a table with the given number of items, reads it and closes the tree whether or not the
  // read succeeded. The name "test.xtbl" is there for error messages.
  bool read(int items, float scale) {
    xml_node* table = xtbl_open_text(table_test::difficulty_text(items, scale).c_str());
    bool ok = difficulty_table_read(table, "test.xtbl");
    xtbl_close(table);
    return ok;
  }
};

TEST_F(difficulty, values_follow_the_level_and_are_one_outside_plain_single_player) {
  ASSERT_TRUE(read(DIFFICULTY_ITEM_COUNT, 1.0f));
  EXPECT_EQ(difficulty_item_find("item_18"), 18);
  EXPECT_EQ(difficulty_item_find("MENU_NONE"), -1);
  // Each value is scale * (level + 1) + item / 100, so item 18 at level 2 with scale 1 is 3 + 0.18
  // = 3.18. The custom column has no formula of its own and repeats level 1.
  const float expected[DIFFICULTY_LEVEL_COUNT] = {1.18f, 2.18f, 3.18f, 4.18f, 2.18f};  // custom starts as Medium
  for (int level = 0; level < DIFFICULTY_LEVEL_COUNT; ++level) {
    ASSERT_TRUE(difficulty_set_level(level));
    EXPECT_FLOAT_EQ(difficulty_value(18), expected[level]) << level;
  }
  EXPECT_FALSE(difficulty_set_level(5));
  // The item count is one past the last index; such an index gives the neutral factor 1 and not a
  // read beyond the table.
  EXPECT_EQ(difficulty_value(DIFFICULTY_ITEM_COUNT), 1.0f);
  // The chosen level is still custom, worth 2.18, so 1.18 shows that the forced level wins.
  difficulty_force_level(0);
  EXPECT_FLOAT_EQ(difficulty_value(18), 1.18f);
  for (uint32_t mode : {GAME_MODE_MP_HOST, GAME_MODE_MP_CLIENT, GAME_MODE_PARTY}) {
    game_mode_set_bits(mode);
    EXPECT_EQ(difficulty_value(18), 1.0f) << mode;
  }
}

TEST_F(difficulty, a_table_without_27_items_or_with_a_bad_value_is_refused) {
  ASSERT_TRUE(read(DIFFICULTY_ITEM_COUNT, 1.0f));
  for (int items : {0, 26, 28}) {
    EXPECT_FALSE(read(items, 5.0f));
    EXPECT_EQ(std::string(thread_scratch_text()),
              "The difficulty table \"test.xtbl\" has " + std::to_string(items) + " items; it must have 27.");
  }
  std::string text = table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 5.0f);
  // The first "<Hard>" belongs to item 0, which is why the message must name that item. The x
  // makes its text no longer a number.
  text.replace(text.find("<Hard>"), 6, "<Hard>x");
  xml_node* table = xtbl_open_text(text.c_str());
  EXPECT_FALSE(difficulty_table_read(table, "test.xtbl"));
  xtbl_close(table);
  EXPECT_NE(std::string(thread_scratch_text()).find("item 0"), std::string::npos);
  // Item 0 at Medium is 1 * 2 + 0 = 2; had any of the refused table been taken at scale 5, it
  // could read 10.
  EXPECT_FLOAT_EQ(difficulty_value(0), 2.0f);  // the loaded values stay
}

// The level, the stored count, `values` floats and a trailing word.
std::vector<uint8_t> settings_block(int32_t level, int32_t count, int values, float value, int32_t trailer) {
  // Two 4-byte integers, the floats and the trailer. The stored count is a separate argument from
  // values, so a block can claim more or fewer floats than it holds.
  std::vector<uint8_t> bytes(8 + 4 * static_cast<size_t>(values) + 4);
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
  cf_write_int(level, file);
  cf_write_int(count, file);
  for (int i = 0; i < values; ++i) cf_write_float(value + static_cast<float>(i), file);
  cf_write_int(trailer, file);
  cf_close(file);
  return bytes;
}

TEST_F(difficulty, settings_block_round_trips_and_another_count_is_skipped) {
  ASSERT_TRUE(read(DIFFICULTY_ITEM_COUNT, 1.0f));
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  ASSERT_TRUE(difficulty_set_custom_value(3, 0.25f));
  std::vector<uint8_t> saved(8 + 4 * DIFFICULTY_ITEM_COUNT);
  cfile* out = cf_open_memory(saved.data(), saved.size(), "wb");
  ASSERT_TRUE(difficulty_settings_save(out));
  EXPECT_EQ(cf_tell(out), static_cast<int64_t>(saved.size()));
  cf_close(out);

  // The reset and the fresh read put the custom column back to its Medium values, so the 0.25
  // found later must come from the saved block.
  difficulty_reset();
  ASSERT_TRUE(read(DIFFICULTY_ITEM_COUNT, 1.0f));
  cfile* in = cf_open_memory(saved.data(), saved.size(), "rb");
  ASSERT_TRUE(difficulty_settings_load(in));
  cf_close(in);
  EXPECT_EQ(difficulty_level(), DIFFICULTY_CUSTOM);
  EXPECT_EQ(difficulty_value(3), 0.25f);
  EXPECT_FLOAT_EQ(difficulty_value(4), 2.04f);

  // 26 stored values are stepped over: the custom column stays, the next field reads right.
  std::vector<uint8_t> other = settings_block(2, 26, 26, 9.0f, 0x1234);
  in = cf_open_memory(other.data(), other.size(), "rb");
  // The load succeeds and takes level 2 even though the count differs. It must step over 26 * 4 =
  // 104 bytes to leave the file at the trailer.
  ASSERT_TRUE(difficulty_settings_load(in));
  EXPECT_EQ(cf_read_int(in), 0x1234);
  cf_close(in);
  EXPECT_EQ(difficulty_level(), 2);
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  EXPECT_EQ(difficulty_value(3), 0.25f);
}

TEST_F(difficulty, settings_load_keeps_a_forced_level_and_refuses_damaged_blocks) {
  ASSERT_TRUE(read(DIFFICULTY_ITEM_COUNT, 1.0f));
  struct {
    int32_t level;
    int32_t count;
    int values;
    bool ok;
    int level_after;
  } cases[] = {
      {5, 27, 27, true, 1},                           // a level of 5 or more is not taken
      {-1, 27, 27, true, 1},  {3, 27, 25, false, 1},  // values cut short
      {3, -4, 0, false, 1},                           // a negative count
      {3, 1000, 2, false, 1},                         // more values than the block holds
  };
  for (const auto& c : cases) {
    // Every case starts from level 1, so a level_after of 1 means the stored level was not taken,
    // also when the load reports success.
    difficulty_set_level(1);
    std::vector<uint8_t> bytes = settings_block(c.level, c.count, c.values, 1.0f, 0);
    // Cuts off the trailer, so the block ends at its last float. With 25 floats for a count of 27
    // it is 8 bytes short, and no trailing word can stand in for a missing value.
    bytes.resize(bytes.size() - 4);
    cfile* in = cf_open_memory(bytes.data(), bytes.size(), "rb");
    EXPECT_EQ(difficulty_settings_load(in), c.ok) << c.level << " " << c.count;
    cf_close(in);
    EXPECT_EQ(difficulty_level(), c.level_after) << c.level << " " << c.count;
  }
  std::vector<uint8_t> bytes = settings_block(3, 27, 27, 1.0f, 0);
  difficulty_force_level(2);
  cfile* in = cf_open_memory(bytes.data(), bytes.size(), "rb");
  EXPECT_TRUE(difficulty_settings_load(in));
  cf_close(in);
  // Forcing -1 lifts the forced level and uncovers the chosen one. It is still 1 from the loop, so
  // the load succeeded without taking the stored 3.
  difficulty_force_level(-1);
  EXPECT_EQ(difficulty_level(), 1);
}

}  // namespace
