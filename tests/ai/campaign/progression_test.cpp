// The progression levels with their clamping, the district raise, the mission level and the cheat;
// the levels through the saved game's stream; the tech table; the squad loadouts read from table
// text over fake items and equipped through a fake inventory.
#include "ai/campaign/progression.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/campaign/loadouts.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/xtbl.h"
#include "world/inventory_items.h"
#include "world/level/saved_world.h"

namespace {

// The progression sources are plain functions without arguments, so the tests steer their answers
// through these globals.
int g_district = -1;
bool g_mission = false;
int district() { return g_district; }
bool mission() { return g_mission; }
bool allowed() { return true; }

class progression_test : public ::testing::Test {
 protected:
  void SetUp() override {
    progression_reset();
    g_district = -1;
    g_mission = false;
    // The assignment replaces the whole set of sources. The item finder is read back into it, so
    // it keeps its current value while the other three become fakes.
    progression_sources_get() = {district, mission, allowed, progression_sources_get().item_find};
    saved_world().progression = 0.0f;
    // This maximum of 5 is what the cheat reports as the allied tech level and what a loaded tech
    // level is clamped to.
    saved_world().progression_max = 5.0f;
  }
  void TearDown() override {
    progression_sources_reset();
    progression_reset();
    saved_world().progression = 0.0f;
  }
};

TEST_F(progression_test, levels_clamp_and_the_district_and_mission_decide_the_viz_answer) {
  // Levels run from 0 to 7, and a value outside is moved to the nearer end: 9 is stored as 7 and
  // -1 as 0.
  const struct { int set, stored; } cases[] = {{9, 7}, {-1, 0}, {3, 3}, {7, 7}};
  for (const auto& c : cases) {
    viz_progression_set(c.set);
    vururedo_progression_set(c.set);
    EXPECT_EQ(viz_progression_stored(), c.stored) << c.set;
    EXPECT_EQ(vururedo_progression_get(), c.stored) << c.set;
  }
  viz_progression_set(2);
  // Outside a mission the higher of the stored level and the district's wins: 5 over 2 here, but 2
  // over 1 further down.
  g_district = 5;
  EXPECT_EQ(viz_progression_get(), 5);
  g_district = 9;  // not a level: ignored
  EXPECT_EQ(viz_progression_get(), 2);
  g_district = 1;  // lower: the level stands
  EXPECT_EQ(viz_progression_get(), 2);
  g_district = 5;
  // During a mission its own level replaces the others instead of competing with them: 4 is the
  // answer although the district says 5.
  g_mission = true;
  viz_progression_mission_set(4);
  EXPECT_EQ(viz_progression_get(), 4);
  // The cheat outranks even the mission, which is still running. The saved progression is 0, so
  // the allied level of 5 comes from the maximum.
  progression_max_technology_set(true);
  EXPECT_EQ(viz_progression_get(), PROGRESSION_LEVEL_MAX);
  EXPECT_EQ(vururedo_progression_get(), PROGRESSION_LEVEL_MAX);
  EXPECT_FLOAT_EQ(allied_tech_level_get(), 5.0f);
}

TEST_F(progression_test, the_script_raise_only_raises) {
  viz_progression_set(4);
  viz_progression_raise(2);
  EXPECT_EQ(viz_progression_stored(), 4);
  // A raise passes through the same clamp as a set, so 12 ends at 7.
  viz_progression_raise(12);
  EXPECT_EQ(viz_progression_stored(), 7);
}

// Builds the expected 12 bytes: a float and two ints of four bytes each, with the vururedo level
// before the VIZ level. A smaller cut makes a truncated record.
std::vector<uint8_t> record(float tech, int32_t vururedo, int32_t viz, size_t cut = 12) {
  std::vector<uint8_t> bytes(12);
  cfile* f = cf_open_memory(bytes.data(), bytes.size(), "wb");
  cf_write_float(tech, f);
  cf_write_int(vururedo, f);
  cf_write_int(viz, f);
  cf_close(f);
  // The stream writes straight into the vector's buffer, so it is closed before a resize can touch
  // that memory.
  bytes.resize(cut);
  return bytes;
}

// The vector is taken by value, so the stream reads from a private copy that lives until the call
// ends. The stream is closed whether or not the load succeeds.
bool load(std::vector<uint8_t> bytes) {
  cfile* f = cf_open_memory(bytes.data(), bytes.size(), "rb");
  const bool ok = progression_load(f);
  cf_close(f);
  return ok;
}

TEST_F(progression_test, the_three_values_round_trip_and_a_damaged_record_is_refused) {
  saved_world().progression = 2.5f;
  viz_progression_set(6);
  vururedo_progression_set(3);
  progression_max_technology_set(true);
  std::vector<uint8_t> bytes(12);
  cfile* f = cf_open_memory(bytes.data(), bytes.size(), "wb");
  ASSERT_TRUE(progression_save(f));
  cf_close(f);
  // The cheat changes just the tech level in the record: 5 is written instead of 2.5, while the
  // levels stay at their stored 3 and 6 and not at the maximum.
  EXPECT_EQ(bytes, record(5.0f, 3, 6));  // the cheat saves the maximum tech level
  // Everything is wiped before loading, so the values checked afterwards must have come from the
  // stream.
  progression_reset();
  saved_world().progression = 0.0f;
  ASSERT_TRUE(load(bytes));
  EXPECT_FLOAT_EQ(saved_world().progression, 5.0f);
  EXPECT_EQ(vururedo_progression_stored(), 3);
  EXPECT_EQ(viz_progression_stored(), 6);

  ASSERT_TRUE(load(record(9.0f, -4, 40)));  // clamped on the way in
  EXPECT_FLOAT_EQ(saved_world().progression, 5.0f);
  EXPECT_EQ(vururedo_progression_stored(), 0);
  EXPECT_EQ(viz_progression_stored(), 7);

  // Ten bytes leave the last int with two of its four, so the first two values are complete and
  // the record must still be refused.
  EXPECT_FALSE(load(record(1.0f, 2, 2, 10)));
  EXPECT_NE(std::string(thread_scratch_text()).find("cut short"), std::string::npos);
  // A NaN compares false with every bound, so a range check by comparison cannot catch it; it is
  // refused with its own message.
  EXPECT_FALSE(load(record(std::nanf(""), 2, 2)));
  EXPECT_NE(std::string(thread_scratch_text()).find("not a number"), std::string::npos);
}

// ---- tables ----

inventory_item_info g_items[4];
constexpr const char* ITEM_NAMES[] = {"rifle", "grenade", "singularity_bomb", "vururedo_shockade"};
// The position in ITEM_NAMES is also the position in g_items, so tests can identify an item by its
// address. The name is filled in on the way out, and an unknown name gives null.
const inventory_item_info* find_item(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(name, ITEM_NAMES[i]) == 0) return g_items[i].name = ITEM_NAMES[i], &g_items[i];
  return nullptr;
}
std::vector<std::pair<const inventory_item_info*, int32_t>> g_added;
// Records the request and leaves the human untouched, which lets the test pass a pointer that
// refers to no real one.
bool add_weapon(human*, const inventory_item_info* item, int32_t count) {
  g_added.emplace_back(item, count);
  return true;
}

// The caller owns the returned tree and has to close it with xtbl_close.
xml_node* open(const std::string& body) {
  xml_node* table = xtbl_open_text(("<root><Table>" + body + "</Table></root>").c_str());
  EXPECT_NE(table, nullptr);
  return table;
}

std::string loadout_row(const std::string& name, const std::string& weapon, const std::string& grenades = "") {
  return "<squad_loadout><Name>" + name + "</Name><weapon_type>" + weapon + "</weapon_type>" + grenades +
         "</squad_loadout>";
}
std::string grenades(const std::string& kind, const std::string& count) {
  return "<grenades><grenade_type>" + kind + "</grenade_type><grenade_count>" + count + "</grenade_count></grenades>";
}

class loadout_test : public ::testing::Test {
 protected:
  void SetUp() override {
    loadout_sources_get() = {find_item, add_weapon};
    g_added.clear();
  }
  void TearDown() override {
    loadout_table_clear();
    loadout_sources_reset();
  }
  int read(const std::string& body, table_problems* problems = nullptr) {
    xml_node* t = open(body);
    const int n = loadout_table_read(t, problems);
    // The tree is closed before any lookup, so the loadouts have to remain usable without it.
    xtbl_close(t);
    return n;
  }
};

TEST_F(loadout_test, names_kinds_and_counts) {
  table_problems problems{"squad loadout table", "test"};
  // Three of the six rows are accepted: Rifleman, Smoker and Odd. The count "0x3" is read as
  // hexadecimal, and grenade kinds match in any letter case.
  EXPECT_EQ(read(loadout_row("Rifleman", "rifle", grenades("NORMAL", "0x3")) + loadout_row("rifleman", "rifle") +
                     loadout_row("Smoker", "rifle", grenades("smoke", "2")) +
                     loadout_row("Bad", "rifle", grenades("normal", "-2")) + loadout_row("Nothing", "spoon") +
                     loadout_row("Odd", "rifle", grenades("vururedo", "4")),
                 &problems),
            3);
  EXPECT_EQ(problems.count, 3);  // the second "rifleman", the negative count, the unknown weapon
  const loadout* rifleman = loadout_at(loadout_index("RIFLEMAN"));
  ASSERT_NE(rifleman, nullptr);
  EXPECT_EQ(rifleman->grenades, &g_items[1]);
  EXPECT_EQ(rifleman->grenade_count, 3);
  EXPECT_EQ(loadout_index("Bad"), -1);
  EXPECT_EQ(loadout_at(loadout_index("Odd"))->grenades, &g_items[3]);
  const loadout* smoker = loadout_at(loadout_index("smoker"));
  ASSERT_NE(smoker, nullptr);
  // Smoke is an accepted kind without an item: the count of 2 is kept, no problem is reported, and
  // equipping the loadout below adds the weapon alone.
  EXPECT_EQ(smoker->grenades, nullptr);
  EXPECT_EQ(smoker->grenade_count, 2);

  human* someone = reinterpret_cast<human*>(&g_added);  // never dereferenced by the fake
  EXPECT_TRUE(loadout_equip(loadout_index("Smoker"), someone));
  ASSERT_EQ(g_added.size(), 1u);
  EXPECT_EQ(g_added[0].first, &g_items[0]);
  EXPECT_TRUE(loadout_equip(loadout_index("Rifleman"), someone));
  // Rifleman adds two entries to Smoker's one, the weapon first and then the grenades with their
  // count of 3.
  ASSERT_EQ(g_added.size(), 3u);
  EXPECT_EQ(g_added[2], std::make_pair(static_cast<const inventory_item_info*>(&g_items[1]), 3));
  // An unknown name gives index -1, so a failed lookup can be passed straight on. This index, the
  // first one past the end and a null human are all refused before anything is added.
  EXPECT_FALSE(loadout_equip(-1, someone));
  EXPECT_FALSE(loadout_equip(LOADOUTS_MAX, someone));
  EXPECT_FALSE(loadout_equip(0, nullptr));
  EXPECT_EQ(g_added.size(), 3u);
}

TEST_F(loadout_test, the_twenty_first_is_dropped_and_a_new_table_replaces_the_old) {
  std::string body;
  // One row more than fits is written; the rows L0 to L19 fill the table and L20 finds no place.
  for (int i = 0; i < LOADOUTS_MAX + 1; ++i) body += loadout_row("L" + std::to_string(i), "rifle");
  EXPECT_EQ(read(body), LOADOUTS_MAX);
  EXPECT_EQ(loadout_index("L20"), -1);
  // Reading again starts from an empty table, so the new row takes index 0 and the old names are
  // gone.
  EXPECT_EQ(read(loadout_row("Package", "rifle")), 1);
  EXPECT_EQ(loadout_index("L0"), -1);
  EXPECT_EQ(loadout_index("package"), 0);
}

TEST_F(progression_test, the_tech_table_keeps_five_rows_sorted_by_value) {
  // The fake returns the name itself, cast to an item pointer, so the test can later read back
  // which row an entry came from.
  const item_info* (*find)(const char*) = [](const char* name) -> const item_info* {
    return strcasecmp(name, "unknown") == 0 ? nullptr : reinterpret_cast<const item_info*>(name);
  };
  progression_sources_get().item_find = find;
  std::string body;
  // The first five rows in file order are kept and then sorted. The sixth, 0.0, is dropped
  // although it is the smallest; sorting first would have kept it and lost 3.0.
  const float values[] = {3.0f, 1.0f, 2.0f, 1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 6; ++i)
    body += "<Tech_level><Tech_level_value>" + std::to_string(values[i]) + "</Tech_level_value><Name>" +
            (i == 2 ? std::string("unknown") : "item" + std::to_string(i)) + "</Name></Tech_level>";
  table_problems problems{"tech level table", "test"};
  xml_node* t = open(body);
  EXPECT_EQ(tech_level_table_read(t, &problems), TECH_LEVEL_ENTRIES);
  xtbl_close(t);
  EXPECT_EQ(problems.count, 1);  // the unknown item
  const float sorted[] = {0.5f, 1.0f, 1.0f, 2.0f, 3.0f};
  for (int i = 0; i < TECH_LEVEL_ENTRIES; ++i) EXPECT_FLOAT_EQ(tech_level_entry_at(i)->value, sorted[i]) << i;
  // Equal values keep their order (the row of 1.0 first read first).
  EXPECT_STREQ(reinterpret_cast<const char*>(tech_level_entry_at(1)->item), "item1");
  // The row of 2.0 named an unknown item. It is reported as a problem but keeps its place, with a
  // null item.
  EXPECT_EQ(tech_level_entry_at(3)->item, nullptr);
  tech_level_table_clear();
}

}  // namespace
