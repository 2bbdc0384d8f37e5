// The progress block: prices and purchases, unlock chains, the fresh-game state, the armour, the
// saved block in both forms, the play time; and the finds and their records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/statistics.h"
#include "app/upgrades.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/player.h"
#include "characters/player_finds.h"
#include "characters/player_progress.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/app/metrics_log.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/characters/human_movement_fixture.h"
#include "world/level/level_start.h"
#include "world/object.h"

namespace {

// Drives the upgrade, saved-block, play-time, district and find code directly on the meta block of
// a made-up local player and checks the fields, hook calls or log records that result. Tests about
// upgrades first build an XML table in text and load it, and only then create the player, because
// resetting the block grants levels from the loaded table. Hooks stand in for the item, district
// and object code, and what they record sits in globals or statics that the lambdas can reach
// without captures. Tests of metrics open a log in a scratch directory, act, close it and read the
// records back.
constexpr const char* FREE_THEN_PRICED = "<Level><Cost>0</Cost></Level><Level><Cost>110</Cost><Value>1</Value></Level>";

// An upgrade table: every row has a free level 0 and level 1 at Cost 110; `rows` replaces the
// levels (and extra fields) of single rows.
std::string upgrade_table(const std::vector<std::pair<int, std::string>>& rows = {}) {
  // A replacement text takes the place of the whole `<Levels>` element, so it must bring its own
  // wrapper and may put fields such as `<Default_Available>` before it. If an index is listed
  // twice, the later entry wins. The generated names `upgrade_0`, `upgrade_1` and so on are what
  // chain() refers to.
  std::string records;
  for (int i = 0; i < UPGRADE_COUNT; ++i) {
    std::string body = std::string("<Levels>") + FREE_THEN_PRICED + "</Levels>";
    for (const auto& [index, text] : rows)
      if (index == i) body = text;
    records += "<Upgrade><Name>upgrade_" + std::to_string(i) + "</Name><Type>ability</Type>" + body + "</Upgrade>";
  }
  return table_test::table_text(records);
}

// `extra` lands inside the `<Level>` element, so a chain belongs to that one level and not to the
// whole upgrade.
std::string level(int cost, int value = 1, const std::string& extra = "") {
  return "<Level><Cost>" + std::to_string(cost) + "</Cost><Value>" + std::to_string(value) + "</Value>" + extra +
         "</Level>";
}

// The `<Chain_On_Purchase>` element is written only when true. Without it the link is followed as
// soon as the level is unlocked, which rows 7 and 8 of the chain test rely on.
std::string chain(int to, int at, bool on_purchase) {
  return "<Also_Unlock>upgrade_" + std::to_string(to) + "</Also_Unlock><Also_Unlock_Level>" + std::to_string(at) +
         "</Also_Unlock_Level>" + (on_purchase ? "<Chain_On_Purchase>true</Chain_On_Purchase>" : "");
}

// Item names in the order the attach hook received them; the armour test compares that order too.
std::vector<std::string> g_attached;
bool g_has_armour = false;

// Resets the services and hooks on both sides of a test, so a hook set by one test does not reach
// the next. The two progress hooks installed here replace attaching real items and looking for
// worn armour.
class player_progress_test : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    shell_test::reset_shell();
    progress_hooks_reset();
    audio_services_reset();
    script_services_reset();
    finds_hooks_reset();
    interface_services_reset();
    g_attached.clear();
    g_has_armour = false;
    // Returning true reports the item as attached, so the code under test carries on as after a
    // success.
    progress_hooks_get().attach_item = [](player*, const char* item, int) {
      g_attached.push_back(item);
      return true;
    };
    progress_hooks_get().has_armour = [](const player*) { return g_has_armour; };
  }
  void TearDown() override {
    // The handle is cleared before the base fixture is torn down, so the local player setting does
    // not outlive the player it names.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    progress_hooks_reset();
    audio_services_reset();
    script_services_reset();
    finds_hooks_reset();
    interface_services_reset();
    shell_test::reset_shell();
    human_movement_test::TearDown();
  }
  // Call this before local(): the block reset reads the loaded levels to decide what a fresh game
  // holds. The function returns void because ASSERT_TRUE needs that, and a failed assertion leaves
  // only this function, not the test that called it.
  static void load(const std::string& text) {
    xml_node* table = xtbl_open_text(text.c_str());
    ASSERT_TRUE(upgrades_table_read(table, "test.xtbl")) << thread_scratch_text();
    xtbl_close(table);
  }
  // The local player with a fresh block and `salvage`.
  player* local(int32_t salvage = 1000) {
    // The cast relies on make_player() building a whole player and not just a human.
    player* p = static_cast<player*>(make_player());
    // Purchases need a registered local player; without one they answer UPGRADE_NOT_GRANTED, as
    // the end of the price test shows.
    local_player_set_handle(p->handle);
    // The reset comes first so that the salvage asked for is what the test starts with.
    player_meta_reset(&p->meta);
    p->meta.salvage = salvage;
    return p;
  }
};

TEST_F(player_progress_test, prices_follow_the_multiplier_and_results_name_why_a_purchase_fails) {
  // Row 1 gets four levels with Costs 0, 110, 10 and 0, enough to meet an unavailable level, a
  // priced one and a free one in turn.
  load(upgrade_table({{1, "<Levels>" + std::string(FREE_THEN_PRICED) + level(10) + level(0) + "</Levels>"}}));
  // The multiplier is set as a custom value, so the custom difficulty has to be the active one.
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  const struct {
    float multiplier;
    int cost_of_level_1;  // row 0: Cost 110
  } cases[] = {{1.5f, 150}, {0.5f, 75}, {1.0f, 100}};
  for (const auto& c : cases) {
    difficulty_set_custom_value(DIFFICULTY_UPGRADE_COST_MULTIPLIER, c.multiplier);
    // A new player for each multiplier puts row 0 back at level 0 with 1000 salvage. The expected
    // remainders are 850, 925 and 900.
    player* p = local();
    EXPECT_EQ(upgrade_purchase(&p->meta, 0, false, false), UPGRADE_BOUGHT);
    EXPECT_EQ(p->meta.salvage, 1000 - c.cost_of_level_1) << c.multiplier;
    EXPECT_EQ(p->meta.upgrades[0].level, 1);
    EXPECT_EQ(upgrade_purchase(&p->meta, 0, false, false), UPGRADE_BAD) << "the last level";
  }
  difficulty_set_custom_value(DIFFICULTY_UPGRADE_COST_MULTIPLIER, 1.0f);
  player* p = local();
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, false, false), UPGRADE_UNAVAILABLE) << "level 2 not available";
  // `available` holds one bit per level, and a purchase aims at the level after the current one.
  // With level 1 owned, bit 2 is the one that opens the next purchase.
  p->meta.upgrades[1].available |= 1u << 2;
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, true, false), UPGRADE_NOT_GRANTED) << "a grant of a priced level";
  p->meta.salvage = 24;
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, false, false), UPGRADE_NO_SALVAGE) << "Cost 10 costs 25";
  p->meta.salvage = 25;
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, false, false), UPGRADE_BOUGHT) << "salvage equal to the price";
  EXPECT_EQ(p->meta.salvage, 0);
  p->meta.upgrades[1].available |= 1u << 3;
  EXPECT_EQ(upgrade_purchase(&p->meta, 1, false, false), UPGRADE_BOUGHT) << "Cost 0 is free";
  // Valid indices end at UPGRADE_COUNT - 1, so this is the first one past the table.
  EXPECT_EQ(upgrade_purchase(&p->meta, UPGRADE_COUNT, false, false), UPGRADE_BAD);

  // The starting 40000 is written straight into the block and so is not limited. The purchase
  // takes 100, and the 39900 left is then cut to the maximum.
  p = local(40000);
  EXPECT_EQ(upgrade_purchase(&p->meta, 2, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(p->meta.salvage, PLAYER_SALVAGE_MAX) << "salvage is limited after a purchase";
  // The block still has salvage and row 3 has an available level, so the missing local player is
  // the only reason left for a refusal.
  local_player_set_handle(OBJECT_HANDLE_NONE);
  EXPECT_EQ(upgrade_purchase(&p->meta, 3, false, false), UPGRADE_NOT_GRANTED) << "no local player";
}

TEST_F(player_progress_test, a_hammer_replaces_the_others_and_level_2_armour_makes_two_items) {
  // The armour row has a level 2 with Value 2; the other rows keep the default free level 0 and
  // priced level 1.
  load(upgrade_table({{UPGRADE_ARMOUR, "<Levels>" + std::string(FREE_THEN_PRICED) + level(100, 2) + "</Levels>"}}));
  player* p = local(5000);
  std::string replaced;
  static std::string* s_replaced = &replaced;
  progress_hooks_get().hammer_replace = [](player*, const char* hammer) { *s_replaced = hammer; };
  EXPECT_EQ(p->meta.upgrades[UPGRADE_SLEDGEHAMMER].level, 1) << "the fresh game holds the sledgehammer";
  // Sets up a second hammer as owned beside the sledgehammer, so the purchase has two others to
  // take back to level 0.
  p->meta.upgrades[UPGRADE_SLEDGE_2].level = 1;
  p->meta.upgrades[UPGRADE_SLEDGE_2].available = 0;
  EXPECT_EQ(upgrade_purchase(&p->meta, UPGRADE_SLEDGE_1, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(p->meta.upgrades[UPGRADE_SLEDGE_1].level, 1);
  EXPECT_EQ(p->meta.upgrades[UPGRADE_SLEDGEHAMMER].level, 0);
  EXPECT_EQ(p->meta.upgrades[UPGRADE_SLEDGE_2].level, 0);
  EXPECT_EQ(replaced, "sledge_upgrade_1");

  EXPECT_EQ(upgrade_purchase(&p->meta, UPGRADE_ARMOUR, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(g_attached, (std::vector<std::string>{"Ruduv_Armor_L1"}));
  g_attached.clear();
  // Only level 1 is available by default, so the level 2 bit must be set by hand before the later
  // purchase can succeed.
  p->meta.upgrades[UPGRADE_ARMOUR].available |= 1u << 2;
  // Called directly, so the upgrade stays at level 1 and level 2 can still be bought below. With
  // no armour worn, both items are made, the level 2 one first.
  player_create_armour(p, 2);
  EXPECT_EQ(g_attached, (std::vector<std::string>{"Ruduv_Armor_L2", "Ruduv_Armor_L1"})) << "no armour yet";
  g_attached.clear();
  // Once armour is reported as worn, buying level 2 adds just the level 2 item.
  g_has_armour = true;
  EXPECT_EQ(upgrade_purchase(&p->meta, UPGRADE_ARMOUR, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(g_attached, (std::vector<std::string>{"Ruduv_Armor_L2"}));
}

TEST_F(player_progress_test, unlocks_grant_free_levels_only_follow_chains_and_stop_on_a_loop) {
  // Row 5: level 1 free; row 6: level 1 priced; row 7 level 1 chains row 8 when unlocked, row 8
  // chains row 7 back (a loop), row 9 chains row 10 on purchase.
  load(upgrade_table({
      {5, "<Default_Available>0</Default_Available><Levels>" + level(0) + level(0) + "</Levels>"},
      {6, "<Default_Available>0</Default_Available><Levels>" + level(0) + level(110) + "</Levels>"},
      {7,
       "<Default_Available>0</Default_Available><Levels>" + level(0) + level(110, 1, chain(8, 1, false)) + "</Levels>"},
      {8,
       "<Default_Available>0</Default_Available><Levels>" + level(0) + level(0, 1, chain(7, 1, false)) + "</Levels>"},
      {9, "<Levels>" + level(0) + level(110, 1, chain(10, 1, true)) + "</Levels>"},
      {10, "<Default_Available>0</Default_Available><Levels>" + level(0) + level(0) + "</Levels>"},
  }));
  player* p = local();
  upgrade_unlock_level(&p->meta, 5, 1);
  EXPECT_EQ(p->meta.upgrades[5].level, 1) << "a free level is granted";
  // Level n is bit n in the masks, so 2 stands for level 1.
  EXPECT_TRUE(p->meta.upgrades[5].announced & 2);
  upgrade_unlock_level(&p->meta, 6, 1);
  EXPECT_EQ(p->meta.upgrades[6].level, 0) << "a priced level is only made available";
  // Unlocking a priced level leaves it unviewed until upgrades_mark_viewed() is called for that
  // row.
  EXPECT_TRUE(upgrade_next_level_unviewed(&p->meta, 6));
  upgrades_mark_viewed(&p->meta, 6);
  EXPECT_FALSE(upgrade_next_level_unviewed(&p->meta, 6));
  // Row 7 is priced and only becomes available, but its link still unlocks row 8, whose level is
  // free and so granted. Row 8 links back to row 7, and the call must return instead of going
  // round for ever.
  upgrade_unlock_level(&p->meta, 7, 1);
  EXPECT_TRUE(p->meta.upgrades[7].available & 2);
  EXPECT_EQ(p->meta.upgrades[8].level, 1) << "the chained free level";
  // Row 10 hangs on the purchase of row 9, which has not happened yet, so the unlocks so far must
  // leave it alone.
  EXPECT_EQ(p->meta.upgrades[10].level, 0);
  EXPECT_EQ(upgrade_purchase(&p->meta, 9, false, false), UPGRADE_BOUGHT);
  EXPECT_EQ(p->meta.upgrades[10].level, 1) << "chained on purchase";
}

TEST_F(player_progress_test, the_fresh_game_grants_free_levels_and_announces_the_next) {
  // 6 is binary 110, so levels 1 and 2 are available from the start and level 3, at Cost 50, is
  // not.
  load(upgrade_table({{3, "<Default_Available>6</Default_Available><Levels>" + level(0) + level(0) + level(0) +
                              level(50) + "</Levels>"}}));
  player* p = local();
  const player_upgrade_record& r = p->meta.upgrades[3];
  EXPECT_EQ(r.level, 2) << "both free levels are given at once";
  // Bits 0, 1 and 2: the starting level and both granted ones count as viewed.
  EXPECT_EQ(r.viewed, 0x7);
  // Row 0 has level 1 available too, but it has a price, so the fresh game announces it without
  // granting it.
  EXPECT_EQ(p->meta.upgrades[0].level, 0);
  EXPECT_EQ(p->meta.upgrades[0].announced, 0x3) << "level 1 available and announced";
  EXPECT_EQ(p->meta.upgrades[UPGRADE_SLEDGEHAMMER].level, 1);
  // The record gives the Cost from the table, not the price charged, which is 100 for this row at
  // a multiplier of 1.
  EXPECT_EQ(upgrade_next_level_record(&p->meta, 0)->cost, 110);
}

// ---- the saved block ----

std::vector<uint8_t> block_bytes(const player_meta_data& block, bool all) {
  memory_sink sink;
  byte_writer out(sink);
  EXPECT_TRUE(progress_block_write(&block, all, out));
  return sink.bytes();
}

TEST_F(player_progress_test, the_saved_block_round_trips_in_both_forms_and_a_wrong_size_is_refused) {
  load(upgrade_table());
  player* p = local(1234);
  p->meta.mining_finds = 7;
  p->meta.crate_finds = 3;
  p->meta.district_hash = 0xabcdef01;
  p->meta.play_time_ms = 123456;
  // Gives every record different contents, so a swapped or shifted record would show. Level 2 does
  // not exist in the loaded table, yet it must survive, since the block carries raw values.
  for (int i = 0; i < PLAYER_UPGRADES; ++i) {
    p->meta.upgrades[i] = {static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i), static_cast<uint16_t>(0x1000 + i),
                           static_cast<uint16_t>(0x2000 + i), static_cast<uint16_t>(0x3000 + i)};
  }
  for (bool all : {true, false}) {
    const std::vector<uint8_t> bytes = block_bytes(p->meta, all);
    EXPECT_EQ(bytes.size(), all ? PROGRESS_BLOCK_BYTES : PROGRESS_BLOCK_BYTES_NO_TERRITORY);
    progress_saved saved;
    ASSERT_TRUE(progress_block_parse(bytes.data(), bytes.size(), &saved)) << thread_scratch_text();
    player_meta_data copy;
    // The reset must come before the apply: the short form leaves the last records untouched, and
    // they keep what the reset gave them.
    player_meta_reset(&copy);
    progress_block_apply(&copy, saved);
    EXPECT_EQ(block_bytes(copy, all), bytes) << "byte for byte, " << (all ? 312 : 256) << " record bytes";
    // A record is two single bytes and three 16-bit values, 8 bytes, so 312 bytes hold 39 records
    // and 256 hold 32. The last index is 38, and 38 % 3 gives level 2 in the full form; the short
    // form does not reach it.
    EXPECT_EQ(copy.upgrades[PLAYER_UPGRADES - 1].level, all ? 2 : 0) << "unsaved records keep the fresh state";
  }
  std::vector<uint8_t> bytes = block_bytes(p->meta, true);
  // One byte short, eight too many, and empty. The buffer is only PROGRESS_BLOCK_BYTES long, so
  // the oversized case must be refused on its size before anything past the end is read.
  for (size_t size : {PROGRESS_BLOCK_BYTES - 1, PROGRESS_BLOCK_BYTES + 8, size_t{0}}) {
    progress_saved saved;
    EXPECT_FALSE(progress_block_parse(bytes.data(), size, &saved)) << size;
    EXPECT_NE(std::string(thread_scratch_text()).find("bytes; it must be"), std::string::npos);
  }
  bytes[12 + PLAYER_UPGRADES * UPGRADE_RECORD_BYTES] ^= 1;  // the statistics row count
  progress_saved saved;
  // The length is right this time, so the refusal comes from the changed count alone.
  EXPECT_FALSE(progress_block_parse(bytes.data(), bytes.size(), &saved));
}

TEST_F(player_progress_test, a_restore_takes_the_block_and_play_time_stops_at_its_limit) {
  load(upgrade_table());
  player* p = local(500);
  // One second would go 990 ms past the limit, so the counter must stop there and not run over.
  p->meta.play_time_ms = PLAYER_PLAY_TIME_MAX - 10;
  progress_block_count_play_time(&p->meta, 1.0f);
  EXPECT_EQ(p->meta.play_time_ms, PLAYER_PLAY_TIME_MAX);
  p->meta.play_time_ms = 1000;
  // 0.0334 s is 33.4 ms, which adds 33 to the 1000 already counted.
  progress_block_count_play_time(&p->meta, 0.0334f);
  EXPECT_EQ(p->meta.play_time_ms, 1033u) << "rounded milliseconds";
  game_mode_set_bits(GAME_MODE_PARTY);
  progress_block_count_play_time(&p->meta, 1.0f);
  EXPECT_EQ(p->meta.play_time_ms, 1033u) << "single player only";
}

TEST_F(player_progress_test, a_district_change_logs_the_district_left_and_the_time_spent_there) {
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  player* p = local();
  static const char* s_district = "Harbour";
  progress_hooks_get().district_name = [] { return s_district; };
  // Only the Harbour hash gives a checksum and other districts give 0, so logging the new district
  // by mistake would show. The three spellings of the name work because stri_hash() ignores case.
  progress_hooks_get().district_checksum = [](uint32_t hash) { return hash == stri_hash("harbour") ? 0xc0ffeeu : 0u; };
  p->meta.play_time_ms = 1000;
  progress_block_track_district(&p->meta);  // the first district: nothing was left
  EXPECT_EQ(p->meta.district_hash, stri_hash("HARBOUR"));
  p->meta.play_time_ms = 4000;
  progress_block_track_district(&p->meta);  // the same district: nothing happens
  // The play time stays at 4000, so the time logged for Harbour is 4000 - 1000 = 3000 ms, and Mine
  // is entered at 4000.
  s_district = "Mine";
  progress_block_track_district(&p->meta);
  EXPECT_EQ(p->meta.district_entered_ms, 4000u);
  // The log is flushed and closed before read_log() opens the same path, so the records are in the
  // file by then.
  metrics_flush();
  metrics_close();
  metrics_mode = METRICS_OFF;
  const std::vector<logged_record> records = read_log(path);
  // A single record shows that neither the first district nor the repeated one was logged.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].event, PROGRESS_METRICS_DISTRICT_LEFT);
  // The width in bytes of each value, in order; the checks below index `values` by the same
  // positions.
  EXPECT_EQ(records[0].widths, (std::vector<uint8_t>{4, 4, 4, 4, 1, 4, 1, 4, 4, 4, 4}));
  EXPECT_EQ(records[0].values[2], 0xc0ffeeu) << "the name checksum of the district left";
  EXPECT_EQ(records[0].values[3], 4000u) << "play time";
  EXPECT_EQ(records[0].values[7], 3000u) << "time spent in the district";
}

// ---- finds ----

TEST_F(player_progress_test, finds_stop_at_their_limits_and_count_only_in_plain_single_player) {
  player* p = local();
  // One below the limit: the first find reaches 300, and the second must change neither the
  // counter nor the statistic.
  p->meta.mining_finds = FINDS_MINING_MAX - 1;
  const int32_t stat_before = stat_get_value(STAT_MINING_FINDS);
  player_on_mining_find(&p->meta, OBJECT_HANDLE_NONE);
  player_on_mining_find(&p->meta, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->meta.mining_finds, FINDS_MINING_MAX) << "the 301st is ignored";
  EXPECT_EQ(stat_get_value(STAT_MINING_FINDS), stat_before + 1);
  static bool s_totems = true;
  // The crate limit depends on this hook: when crates are totems it is FINDS_TOTEMS_MAX, which is
  // 4, so five calls go one past it.
  finds_hooks_get().crates_are_totems = [] { return s_totems; };
  for (int i = 0; i < 5; ++i) player_on_supply_crate_find(&p->meta, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->meta.crate_finds, FINDS_TOTEMS_MAX) << "the fifth totem is ignored";
  for (uint32_t mode : {GAME_MODE_PARTY, GAME_MODE_MP_HOST}) {
    game_mode_set_bits(mode);
    // Both counters were at their limits, which alone would block a find. At zero, only the game
    // mode can keep them from rising.
    p->meta.mining_finds = p->meta.crate_finds = 0;
    player_on_mining_find(&p->meta, OBJECT_HANDLE_NONE);
    player_on_supply_crate_find(&p->meta, OBJECT_HANDLE_NONE);
    EXPECT_EQ(p->meta.mining_finds + p->meta.crate_finds, 0) << mode;
  }
}

TEST_F(player_progress_test, finds_and_purchases_write_their_metrics_records) {
  load(upgrade_table());
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  player* p = local();
  static const float s_piece[3] = {5.0f, 6.0f, 7.0f};
  // Supplies the position for the handle, so 0x1234 need not belong to an object in the world.
  finds_hooks_get().piece_position = [](object_handle, float xyz[3]) {
    std::memcpy(xyz, s_piece, sizeof s_piece);
    return true;
  };
  player_on_mining_find(&p->meta, 0x1234);
  player_on_supply_crate_find(&p->meta, 0x1234);
  // Row 4 has the default levels, so this buys level 1, and the record should carry upgrade 4 and
  // level 1.
  EXPECT_EQ(upgrade_purchase(&p->meta, 4, false, false), UPGRADE_BOUGHT);
  metrics_flush();
  metrics_close();
  metrics_mode = METRICS_OFF;
  const std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 3u);
  const std::vector<uint8_t> find_widths{4, 4, 4, 4, 1, 4, 1, 4, 4, 4, 4};
  // Records come back in the order of the calls: the mining find, the crate find, then the
  // purchase.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].event, FINDS_METRICS_EVENT);
    EXPECT_EQ(records[i].widths, find_widths);
    EXPECT_EQ(records[i].values[2], i == 0 ? FINDS_KIND_MINING : FINDS_KIND_CRATE);
    float z = 0.0f;
    // The log reader holds values as plain integers, so the four bytes are copied back into a
    // float. The last value is the z of the piece, 7.
    std::memcpy(&z, &records[i].values[10], 4);
    EXPECT_EQ(z, 7.0f);
  }
  EXPECT_EQ(records[2].event, PROGRESS_METRICS_UPGRADE);
  EXPECT_EQ(records[2].widths, (std::vector<uint8_t>{4, 4, 1, 1, 4, 1, 4, 1, 4, 4, 4, 4}));
  EXPECT_EQ(records[2].values[2], 4u);
  EXPECT_EQ(records[2].values[3], 1u);
}

}  // namespace
