/*
 * Checks the upgrade table and the questions the game asks of it. A table is parsed and read into
 * a fixed number of rows; prices then combine a level's cost with difficulty, game mode and
 * cheats, while the player queries combine rows, mode and cheats with the level that a hook
 * reports. These inputs are global, so the fixture resets the shell before and after each case and
 * clears the hooks at the end.
 */
#include "app/upgrades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"

namespace {

class upgrades : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::reset_shell(); }
  void TearDown() override {
    shell_test::reset_shell();
    upgrade_hooks_reset();
  }

  // The tree is closed whatever the result, so the checks that follow see rows that must stand
  // without it.
  static bool read(const std::string& text) {
    xml_node* table = xtbl_open_text(text.c_str());
    bool ok = upgrades_table_read(table, "test.xtbl");
    xtbl_close(table);
    return ok;
  }
};

TEST_F(upgrades, price_is_scaled_then_moved_to_a_multiple_of_25) {
  // A multiplier below 1 moves the price up to a multiple of 25, the others move it down: 1010 x
  // 0.75 = 757.5 gives 775, while 1010 x 1.25 = 1262.5 gives 1250. A cost of 0 stays free, but 10
  // becomes 25 and not 0. 60000 x 1.5 passes the 16-bit range, so it is held there and ends at
  // 65525. In the host and party modes the multiplier is left out, so 1010 gives 1000.
  struct {
    uint16_t cost;
    float multiplier;
    uint32_t mode;
    uint16_t price;
  } cases[] = {
      {0, 1.0f, 0, 0},
      {1000, 1.0f, 0, 1000},
      {1010, 1.0f, 0, 1000},
      {1010, 0.75f, 0, 775},
      {1000, 1.25f, 0, 1250},
      {1010, 1.25f, 0, 1250},
      {10, 1.0f, 0, 25},
      {10, 0.5f, 0, 25},
      {60000, 1.5f, 0, 65525},
      {65530, 0.999f, 0, 65475},
      {1010, 0.75f, GAME_MODE_MP_HOST, 1000},
      {1010, 0.75f, GAME_MODE_PARTY, 1000},
  };
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  for (const auto& c : cases) {
    game_mode_set_bits(c.mode);
    difficulty_set_custom_value(DIFFICULTY_UPGRADE_COST_MULTIPLIER, c.multiplier);
    upgrade_level level;
    level.cost = c.cost;
    EXPECT_EQ(upgrade_level_price(level, false), c.price) << c.cost << " x " << c.multiplier << " mode " << c.mode;
  }

  upgrade_level level;
  level.cost = 1010;
  difficulty_set_custom_value(DIFFICULTY_UPGRADE_COST_MULTIPLIER, 0.75f);
  game_mode_set_bits(0);
  cheat_set(CHEAT_FREE_UPGRADES, true);
  EXPECT_EQ(upgrade_level_price(level, false), 0);
  // Passing true leaves the free-upgrades cheat out: 757.5 moves up to 775.
  EXPECT_EQ(upgrade_level_price(level, true), 775);
  game_mode_set_bits(GAME_MODE_MP_CLIENT);
  game_set_mp_mode_index(1);  // cheats count in a match with a mode
  // The free-upgrades cheat does not lower the price in a match even here, and the multiplier is
  // left out again: 1010 moves down to 1000.
  EXPECT_EQ(upgrade_level_price(level, false), 1000);
}

TEST_F(upgrades, table_keeps_rows_in_order_and_resolves_chained_upgrades) {
  // Goes into level 1 of row 0 alone. It names a row that comes later in the table, and in other
  // case, so the link cannot be resolved while row 0 itself is being read.
  std::string chain =
      "<Also_Unlock>UPGRADE_7</Also_Unlock><Also_Unlock_Level>1</Also_Unlock_Level>"
      "<Chain_On_Purchase>true</Chain_On_Purchase>";
  ASSERT_TRUE(read(table_test::upgrades_text(UPGRADE_COUNT, 300, chain))) << thread_scratch_text();
  const upgrade_row* first = upgrade_row_at(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "upgrade_0");
  EXPECT_EQ(first->level_count, 2);
  // Nothing in the table sets this field or the voice line, so both checks are about defaults.
  EXPECT_EQ(first->default_available, 2);
  EXPECT_EQ(first->voice_line, -1);
  EXPECT_EQ(first->levels[1].cost, 300);
  EXPECT_EQ(first->levels[1].also_unlock, 7);
  EXPECT_EQ(first->levels[1].chain_on_purchase, 1);
  EXPECT_EQ(first->levels[0].also_unlock, UPGRADE_NONE);
  EXPECT_EQ(upgrade_row_at(1)->levels[1].also_unlock, UPGRADE_NONE);
  // Row 38 is the last of 39; the key of a name past it finds nothing.
  EXPECT_EQ(upgrade_index_from_key(checksum_stri("Upgrade_38").value), 38);
  EXPECT_EQ(upgrade_index_from_key(checksum_stri("upgrade_39").value), -1);
  EXPECT_EQ(upgrade_row_at(UPGRADE_COUNT), nullptr);
}

TEST_F(upgrades, bad_tables_are_refused_and_the_loaded_rows_stay) {
  ASSERT_TRUE(read(table_test::upgrades_text(UPGRADE_COUNT, 300)));
  std::string big_value = table_test::upgrades_text(UPGRADE_COUNT, 5);
  // Replaces the first match only, which is level 1 of row 0; one value out of range is enough to
  // refuse the whole table.
  big_value.replace(big_value.find("<Value>1<"), 9, "<Value>300<");
  struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {table_test::upgrades_text(UPGRADE_COUNT + 1, 5), "has 40 upgrades; it must have 39"},
      {table_test::upgrades_text(UPGRADE_COUNT, 70000), "\"Cost\" must be 0 to 65535"},
      {table_test::upgrades_text(UPGRADE_COUNT, 5, "<Also_Unlock>nothing</Also_Unlock>"),
       "unknown upgrade \"nothing\""},
      {big_value, "\"Value\" must be 0 to 255"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read(c.text));
    EXPECT_NE(std::string(thread_scratch_text()).find(c.reason), std::string::npos) << thread_scratch_text();
  }
  std::string bad_type = table_test::upgrades_text(UPGRADE_COUNT, 5);
  bad_type.replace(bad_type.find("ability"), 7, "magic");
  EXPECT_FALSE(read(bad_type));
  std::string many_levels = table_test::upgrades_text(UPGRADE_COUNT, 5);
  std::string level = "<Level><Cost>1</Cost></Level>";
  std::string extra;
  // Row 0 already has two levels, so these bring it to UPGRADE_LEVELS_MAX + 2.
  for (int i = 0; i < UPGRADE_LEVELS_MAX; ++i) extra += level;
  many_levels.insert(many_levels.find("</Levels>"), extra);
  EXPECT_FALSE(read(many_levels));
  // The refused tables carry costs of 5 or 70000 here, so 300 shows that none of them replaced the
  // loaded rows.
  EXPECT_EQ(upgrade_row_at(0)->levels[1].cost, 300);
}

// The local player's levels as the progress block would answer them; -1 before a player exists.
int g_levels[UPGRADE_COUNT] = {};
bool g_has_player = false;
// Copies the levels because the hook, a lambda without captures, reads them from globals, and the
// caller's array may be gone by then. Changing that array later has no effect until this is called
// again.
void upgrade_player_levels_set(const int* levels) {
  g_has_player = levels != nullptr;
  if (levels) std::copy(levels, levels + UPGRADE_COUNT, g_levels);
  upgrade_hooks_get().player_level = [](int index) { return g_has_player ? g_levels[index] : -1; };
}

TEST_F(upgrades, player_queries_follow_the_levels_the_mode_and_the_cheats) {
  ASSERT_TRUE(read(table_test::upgrades_text(UPGRADE_COUNT, 300)));
  upgrade_player_levels_set(nullptr);
  EXPECT_TRUE(upgrade_jetpack_enabled());  // no player yet
  EXPECT_EQ(player_armor_damage_factor(), 1.0f);
  int levels[UPGRADE_COUNT] = {};
  upgrade_player_levels_set(levels);
  EXPECT_FALSE(upgrade_jetpack_enabled());
  EXPECT_EQ(upgrade_sledge_level(), 0);
  levels[UPGRADE_JETPACK] = 1;
  levels[UPGRADE_ARMOUR] = 1;
  levels[UPGRADE_SLEDGE_2] = 1;
  levels[UPGRADE_VEHICLE_PICKUP] = 5;  // beyond the row: no level record
  upgrade_player_levels_set(levels);
  EXPECT_TRUE(upgrade_jetpack_enabled());
  EXPECT_EQ(upgrade_armour_level(), 1);
  EXPECT_EQ(player_armor_damage_factor(), 0.8f);
  EXPECT_EQ(upgrade_sledge_level(), 2);
  EXPECT_FALSE(upgrade_vehicle_pickup_enabled());
  cheat_set(CHEAT_SUPER_TOUGHNESS, true);
  // The cheat's 0.1 takes the place of the armour factor 0.8; multiplied together they would give
  // 0.08.
  EXPECT_EQ(player_armor_damage_factor(), 0.1f);

  game_mode_set_bits(GAME_MODE_PARTY);
  // Party mode brings its own levels: armour 2 though the player has 1, and sledge 0 though the
  // player has 2.
  EXPECT_EQ(upgrade_armour_level(), 2);
  EXPECT_EQ(upgrade_sledge_level(), 0);
  cheat_set(CHEAT_SUPER_TOUGHNESS, false);
  EXPECT_EQ(player_armor_damage_factor(), 0.625f);
  game_mode_set_bits(GAME_MODE_MP_HOST);
  cheat_set(CHEAT_SUPER_TOUGHNESS, true);
  cheat_set(CHEAT_SUPER_JETPACK, true);
  // Both cheats are set, yet they have no effect until a mode index is chosen below; the player's
  // armour level is ignored as well.
  EXPECT_EQ(player_armor_damage_factor(), 1.0f);
  EXPECT_EQ(upgrade_armour_level(), 0);
  EXPECT_FALSE(upgrade_jetpack_enabled());  // cheats are off in a match without a mode
  game_set_mp_mode_index(0);
  EXPECT_TRUE(upgrade_jetpack_enabled());
  // An index one past the last cheat reads as off.
  EXPECT_FALSE(cheat_is_on(CHEAT_COUNT));
}

// A table whose rows 5, 11 and 25 are the charge count, the rocket volley and mine safety, each
// with level values 0: `base`, 1: `upgraded`.
std::string weapon_upgrades_text() {
  // The queries depend on these names and not on the row numbers: the plain table read in the next
  // test also fills rows 5, 11 and 25, yet gives the default counts.
  const struct {
    int index;
    const char* name;
    int base, upgraded;
  } named[] = {{5, "remote_charge_count", 3, 5}, {11, "rocket_volley", 1, 3}, {25, "mine_safety", 0, 1}};
  std::string records;
  for (int i = 0; i < UPGRADE_COUNT; ++i) {
    std::string name = "upgrade_" + std::to_string(i);
    int base = 0, upgraded = 1;
    // The commas keep all three assignments under the one if.
    for (const auto& n : named)
      if (n.index == i) name = n.name, base = n.base, upgraded = n.upgraded;
    records += "<Upgrade><Name>" + name + "</Name><Type>weapon</Type><Levels><Level><Cost>0</Cost><Value>" +
               std::to_string(base) + "</Value></Level><Level><Cost>100</Cost><Value>" + std::to_string(upgraded) +
               "</Value></Level></Levels></Upgrade>";
  }
  return table_test::table_text(records);
}

TEST_F(upgrades, charge_count_rocket_volley_and_mine_safety_follow_the_level_and_the_mode) {
  ASSERT_TRUE(read(weapon_upgrades_text())) << thread_scratch_text();
  // Outside the party and match modes the player's level picks the row's value: level 1 gives 5
  // charges and 3 rockets. Party and match modes use fixed counts whatever the level. Mine safety
  // goes its own way: an activity turns it off even at level 1, and a party turns it on even at
  // level 0.
  const struct {
    uint32_t mode;
    bool player;
    int level;  // of all three upgrades
    int charges, rockets;
    bool safety;
  } cases[] = {
      {0, false, 0, UPGRADE_CHARGES_NO_PLAYER, 1, false},
      {0, true, 0, 3, 1, false},
      {0, true, 1, 5, 3, true},
      {GAME_MODE_ACTIVITY, true, 1, 5, 3, false},  // an activity sets the upgrade tests aside
      {GAME_MODE_PARTY, true, 1, UPGRADE_CHARGES_PARTY, 1, true},
      {GAME_MODE_PARTY, true, 0, UPGRADE_CHARGES_PARTY, 1, true},
      {GAME_MODE_MP_HOST, true, 1, UPGRADE_CHARGES_MULTIPLAYER, 1, false},
      {GAME_MODE_MP_CLIENT, false, 0, UPGRADE_CHARGES_MULTIPLAYER, 1, false},
  };
  for (const auto& c : cases) {
    int levels[UPGRADE_COUNT] = {};
    std::fill(levels, levels + UPGRADE_COUNT, c.level);
    upgrade_player_levels_set(c.player ? levels : nullptr);
    game_mode_set_bits(c.mode);
    EXPECT_EQ(upgrade_max_charges(), c.charges) << "mode " << c.mode << " level " << c.level;
    EXPECT_EQ(upgrade_rocket_count(), c.rockets) << "mode " << c.mode << " level " << c.level;
    EXPECT_EQ(upgrade_mine_safety_enabled(), c.safety) << "mode " << c.mode << " level " << c.level;
  }
  // A table without the rows: the counts of a game without the player's upgrades.
  game_mode_set_bits(0);
  ASSERT_TRUE(read(table_test::upgrades_text(UPGRADE_COUNT, 300)));
  EXPECT_EQ(upgrade_max_charges(), UPGRADE_CHARGES_NO_PLAYER);
  EXPECT_EQ(upgrade_rocket_count(), 1);
  EXPECT_FALSE(upgrade_mine_safety_enabled());
}

}  // namespace
