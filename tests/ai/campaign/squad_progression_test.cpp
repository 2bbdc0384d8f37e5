// The squad progression tables read from table text over the spawn fixture's character types:
// levels that repeat the one before, a table without its first level, weighted picks among held
// types, the walk to higher levels, and the group upkeep that keeps the VIZ types held for the
// world state's owner.
#include "ai/campaign/squad_progression.h"

#include <strings.h>

#include <string>

#include "ai/campaign/loadouts.h"
#include "ai/campaign/progression.h"
#include "app/stream2.h"
#include "app/table_check.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "world/inventory_items.h"

namespace {

// The source tables are filled with plain functions that cannot see the running test, so they
// reach its human and vehicle types through this pointer. SetUp points it at the current fixture
// before any lookup can run; the lookups below dereference it without a check.
spawn_test* g_fixture = nullptr;
// Only the address matters in these tests: find_item hands it out as the one known item.
inventory_item_info g_rifle;

// Ignores case and returns null for an unknown name, which is how a row naming "human 99" comes to
// be reported as a problem.
const character_info* find_human(const char* name) {
  for (const character_info& c : g_fixture->human_types)
    if (strcasecmp(c.name, name) == 0) return &c;
  return nullptr;
}
int character_count() { return spawn_test::HUMANS; }
const character_info* character_at(int i) { return &g_fixture->human_types[i]; }
// The answer no_squads gives. The vehicle test raises it to play a squad that still uses the
// default vehicles; SetUp lowers it again for each test.
bool g_squads_use = false;
bool g_in_mission = false;
// Despite its name it returns the flag, whatever team and group it is asked about.
bool no_squads(int, const spawn_group_vehicle*) { return g_squads_use; }
int player_team() { return 0; }
const inventory_item_info* find_item(const char* name) { return strcasecmp(name, "rifle") == 0 ? &g_rifle : nullptr; }
bool no_add(human*, const inventory_item_info*, int32_t) { return true; }
int no_district() { return -1; }
bool no_mission() { return g_in_mission; }
bool allowed() { return true; }

// The number becomes the type name, so row(5, "Rifleman", 1) names "human 5", which the tests
// expect to resolve to human_types[5].
std::string row(int human, const char* loadout, int weight) {
  return "<squad_property><human_type>human " + std::to_string(human) + "</human_type><weapon_type>" + loadout +
         "</weapon_type><spawn_weight>" + std::to_string(weight) + "</spawn_weight></squad_property>";
}
// n counts from 1 as in the table text, while the levels array and viz_progression_set count from
// 0: level(2, ...) is checked as levels[1].
std::string level(int n, const std::string& rows) {
  const std::string tag = "squad_level_" + std::to_string(n);
  return "<" + tag + "><progression_properties>" + rows + "</progression_properties></" + tag + ">";
}
std::string table(const char* name, const char* team, const std::string& levels) {
  return std::string("<squad_progression><Name>") + name + "</Name><team>" + team + "</team>" + levels +
         "</squad_progression>";
}

class squad_progression_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    // A fixed seed makes the weighted picks the same on every run, so the ratio test cannot fail
    // by chance now and then.
    random_seed(7);
    g_squads_use = false;
    g_in_mission = false;
    squad_progression_sources_get() = {find_human,   loadout_index, character_count,
                                       character_at, no_squads,     player_team};
    // Replaces the district, mission and permission answers but carries over the item lookup
    // already installed. The braced list is evaluated before the assignment, so reading the old
    // value in the same statement works.
    progression_sources_get() = {no_district, no_mission, allowed, progression_sources_get().item_find};
    loadout_sources_get() = {find_item, no_add};
    progression_reset();
    xml_node* t = xtbl_open_text(
        "<root><Table><squad_loadout><Name>Rifleman</Name><weapon_type>rifle</weapon_type></squad_loadout>"
        "</Table></root>");
    // The loadouts have to be in place before a test reads squad rows, because the rows name them.
    // The single entry gets index 0, the value the picks are later compared with.
    ASSERT_EQ(loadout_table_read(t), 1);
    xtbl_close(t);
    // With every human type loaded, a pick in these tests turns on which types are held and not on
    // streaming.
    for (int i = 0; i < HUMANS; ++i) spawn_fake::g_state[i] = STREAM2_LOADED;
  }
  void TearDown() override {
    squad_progression_clear();
    loadout_table_clear();
    loadout_sources_reset();
    progression_sources_reset();
    squad_progression_sources_reset();
    progression_reset();
    spawn_test::TearDown();
  }
  // Wraps the tables in a document and returns the reader's count. The null check is an EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  int read(const std::string& body, int package = -1, table_problems* problems = nullptr) {
    xml_node* t = xtbl_open_text(("<root><Table>" + body + "</Table></root>").c_str());
    EXPECT_NE(t, nullptr);
    const int n = squad_progression_read(t, package, problems);
    xtbl_close(t);
    return n;
  }
  // User 9 is a holder apart from reservation group 5, whose bit in users is 5, so a type can be
  // held without the group having taken it. A failed ASSERT leaves only this helper, not the
  // calling test.
  void hold(int i, int user = 9) { ASSERT_TRUE(spawn_type_acquire(humans(), h(i), user)); }
};

}  // namespace

TEST_F(squad_progression_test, missing_levels_repeat_the_one_before_and_rows_are_checked) {
  table_problems problems{"squad progression table", "test"};
  // Three of level 2's six rows drop out: human 13 for its weight of 0, human 17 for its loadout
  // and human 99 for its type. Humans 5, 9 and 21 stay, with weights 1 + 3 + 4 = 8. The lower-case
  // "rifleman" still matches.
  EXPECT_EQ(read(table("primary viz", "VIZ",
                       level(1, row(1, "Rifleman", 2)) +
                           level(2, row(5, "Rifleman", 1) + row(9, "rifleman", 3) + row(13, "Rifleman", 0) +
                                        row(17, "Sniper", 2) + row(99, "Rifleman", 2) + row(21, "Rifleman", 4))) +
                     table("Korrid", "Korid", "") + table("Nobody", "VIZ", level(1, row(0, "Rifleman", 1))),
                 -1, &problems),
            1);
  EXPECT_EQ(problems.count, 5);  // weight 0, unknown loadout, unknown type, Korrid's level 1, "Nobody"
  const progression_table* t = progression_table_find("Primary VIZ");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->team, 1);
  const progression_level& two = t->levels[1];
  ASSERT_EQ(two.count, 3);
  EXPECT_EQ(two.total_weight, 8);
  // Types by summed weight, the heaviest first.
  EXPECT_EQ(two.types[0], &human_types[21]);
  EXPECT_EQ(two.types[1], &human_types[9]);
  EXPECT_EQ(two.types[2], &human_types[5]);
  // Levels 3 and up are absent from the text, so each copies its predecessor and all end up with
  // level 2's three rows.
  for (int l = 2; l < PROGRESSION_LEVELS; ++l) EXPECT_EQ(t->levels[l].count, 3) << l;
  EXPECT_EQ(t->levels[0].count, 1);
  // A known table with no levels at all can still be found, but its first level is empty.
  EXPECT_EQ(progression_table_find("Korrid")->levels[0].count, 0);
}

TEST_F(squad_progression_test, a_table_without_its_first_level_makes_every_pick_fail) {
  // Level 2 names human 1, who is held and loaded, so the failure at every level comes from the
  // missing first level and not from a lack of ready types.
  read(table("Primary VIZ", "VIZ", level(2, row(1, "Rifleman", 1))));
  hold(1);
  progression_entry e;
  for (int level = 0; level < PROGRESSION_LEVELS; ++level) {
    viz_progression_set(level);
    EXPECT_FALSE(squad_member_pick(1, false, &e)) << level;
    // After a failed pick the entry must name no type and carry loadout -1, so a caller cannot
    // take it for loadout 0.
    EXPECT_EQ(e.human_type, nullptr);
    EXPECT_EQ(e.loadout, -1);
  }
}

TEST_F(squad_progression_test, weights_one_and_three_pick_about_one_to_three) {
  read(table("Primary VIZ", "VIZ", level(1, row(1, "Rifleman", 1) + row(5, "Rifleman", 3))));
  // Both types are held so that both take part in the draw and only the weights decide.
  hold(1);
  hold(5);
  int counts[2] = {};
  for (int i = 0; i < 10000; ++i) {
    progression_entry e;
    ASSERT_TRUE(squad_member_pick(1, false, &e));
    EXPECT_EQ(e.loadout, 0);
    // The comparison serves as the index: human 5 counts in counts[1], anyone else in counts[0].
    ++counts[e.human_type == &human_types[5]];
  }
  // Weights 1 and 3 predict about 2500 and 7500 of the 10000 picks. The tolerance admits ratios
  // from 2.75 to 3.25, which is human 1 being picked roughly 2353 to 2667 times.
  EXPECT_NEAR(counts[1] / static_cast<double>(counts[0]), 3.0, 0.25);
}

TEST_F(squad_progression_test, without_held_types_at_and_below_the_level_the_higher_levels_are_tried) {
  // Levels 1..5 name human 1, levels 6..8 human 9 (level 8 repeats 7, which repeats 6).
  std::string levels;
  for (int l = 1; l <= 5; ++l) levels += level(l, row(1, "Rifleman", 1));
  levels += level(6, row(9, "Rifleman", 1));
  read(table("Primary VIZ", "VIZ", levels));
  // Counted from 0, so 4 is squad_level_5, the last level that names human 1. Human 9 can only be
  // reached by going up.
  viz_progression_set(4);
  // Group 5 can hold nothing more: the picks see only the held types.
  spawn_reservation_group_get(5)->owner = 3;
  hold(9);
  progression_entry e;
  ASSERT_TRUE(squad_member_pick(1, false, &e));
  EXPECT_EQ(e.human_type, &human_types[9]);
  // Releases under the same user that hold() used. With human 9 let go no level has a held type
  // left, and the pick has to fail.
  spawn_type_release_user(humans(), h(9), 9);
  EXPECT_FALSE(squad_member_pick(1, false, &e));
}

TEST_F(squad_progression_test, a_held_type_of_a_lower_level_comes_before_the_higher_levels) {
  // Levels 1..2 name human 13, 3..5 human 1, 6..8 human 9; 13 and 9 are held, 1 is not.
  std::string levels = level(1, row(13, "Rifleman", 1));
  levels += level(3, row(1, "Rifleman", 1));
  levels += level(6, row(9, "Rifleman", 1));
  read(table("Primary VIZ", "VIZ", levels));
  viz_progression_set(4);
  // A foreign owner keeps the pick from reserving human 1 for group 5; otherwise the current level
  // could supply its own type and the order of the walk would not show.
  spawn_reservation_group_get(5)->owner = 3;
  hold(13);
  hold(9);
  progression_entry e;
  ASSERT_TRUE(squad_member_pick(1, false, &e));
  EXPECT_EQ(e.human_type, &human_types[13]) << "levels 3..0 before 5..7";
  // Without human 13 nothing at or below the current level is held, so the same call now goes on
  // to human 9 above it.
  spawn_type_release_user(humans(), h(13), 9);
  ASSERT_TRUE(squad_member_pick(1, false, &e));
  EXPECT_EQ(e.human_type, &human_types[9]);
}

TEST_F(squad_progression_test, the_upkeep_keeps_the_viz_types_held_for_owner_17_and_polls_every_200_ms) {
  read(table("Primary VIZ", "VIZ", level(1, row(1, "Rifleman", 1) + row(5, "Rifleman", 2))));
  progression_entry e;
  // The pick itself makes the reservation: group 5 passes to the population owner and both types
  // of the level gain its bit, not just the one picked.
  ASSERT_TRUE(squad_member_pick(1, false, &e));
  const spawn_reservation_group* g5 = spawn_reservation_group_get(5);
  EXPECT_EQ(g5->owner, SPAWN_RESERVATION_OWNER_POPULATION);
  EXPECT_TRUE(h(1)->users & (1u << 5));
  EXPECT_TRUE(h(5)->users & (1u << 5));
  // Human 1 has a character in the world; human 5 has none.
  spawn_fake::g_objects.push_back({0x100, SPAWN_TYPE_KIND_HUMAN, 1, 25.0f});
  spawn_fake::advance_ms(150);
  squad_reservation_upkeep();
  EXPECT_TRUE(h(5)->users & (1u << 5)) << "the poll waits 200 ms";
  // 150 + 60 = 210 ms, just past the 200 ms poll interval, so this second call does the work the
  // first one skipped.
  spawn_fake::advance_ms(60);
  squad_reservation_upkeep();
  EXPECT_FALSE(h(5)->users & (1u << 5));
  // Losing the group's bit does not remove the record; the type merely has one holder fewer.
  EXPECT_TRUE(spawn_type_record_present(h(5)));
  EXPECT_TRUE(h(1)->users & (1u << 5));
  // The next pick takes the type back for the group.
  ASSERT_TRUE(squad_member_pick(1, false, &e));
  EXPECT_TRUE(h(5)->users & (1u << 5));
}

TEST_F(squad_progression_test, the_vehicle_pick_reserves_a_default_vehicle_for_the_team_and_prefers_four_seats) {
  // Vehicles 3 and 4 are cars (4 with four seats), vehicle 5 a boat; "Default VIZ" and "Default
  // Korid" are the teams' default groups.
  static vehicle_interaction_info two{}, four{};
  // Both infos are static, so the pointers stored in the fixture's vehicle types stay valid after
  // the test body returns.
  two.seat_count = 2;
  four.seat_count = SQUAD_VEHICLE_SEATS_PREFERRED;
  const char* families[] = {"car", "car", "boat"};
  for (int i = 3; i <= 5; ++i) {
    vehicle_types[i].vehicle_family = families[i - 3];
    // Vehicle slots follow the human ones in the fake stream state, hence the HUMANS offset.
    spawn_fake::g_state[HUMANS + i] = STREAM2_LOADED;
  }
  vehicle_types[3].vehicle_interaction = &two;
  vehicle_types[4].vehicle_interaction = &four;
  spawn_group_sources_get() = {find_human, [](const char* name) -> const vehicle_info* {
                                 for (const vehicle_info& v : g_fixture->vehicle_types)
                                   if (strcasecmp(v.name, name) == 0) return &v;
                                 return nullptr;
                               }};
  xml_node* t = xtbl_open_text(
      "<root><Table><spawn_group_vehicle><name>Default VIZ</name><vehicle_list><vehicle_type>vehicle 3"
      "</vehicle_type></vehicle_list></spawn_group_vehicle><spawn_group_vehicle><name>Default Korid</name>"
      "<vehicle_list><vehicle_type>vehicle 4</vehicle_type></vehicle_list></spawn_group_vehicle><spawn_group_vehicle>"
      "<name>Squad Cars</name><vehicle_list><vehicle_type>vehicle 3</vehicle_type><vehicle_type>vehicle 4"
      "</vehicle_type></vehicle_list></spawn_group_vehicle><spawn_group_vehicle><name>Boats</name><vehicle_list>"
      "<vehicle_type>vehicle 5</vehicle_type></vehicle_list></spawn_group_vehicle></Table></root>");
  spawn_group_vehicle_read(t, -1);
  xtbl_close(t);
  // Runs after the read, as the two default groups exist only from then on.
  spawn_group_fallbacks_update();
  const spawn_group_vehicle* cars = spawn_group_vehicle_find("Squad Cars");
  const spawn_group_vehicle* boats = spawn_group_vehicle_find("Boats");
  ASSERT_NE(cars, nullptr);
  const spawn_reservation_group* g12 = spawn_reservation_group_get(12);
  const spawn_reservation_group* g11 = spawn_reservation_group_get(11);

  // VIZ: a member of the default group is held for group 12; the only ready one is the answer.
  EXPECT_EQ(squad_vehicle_pick(1, cars), &vehicle_types[3]);
  EXPECT_EQ(g12->owner, SPAWN_RESERVATION_OWNER_POPULATION);
  EXPECT_TRUE(v(3)->users & (1u << g12->user));
  // Once the four-seater is ready too it is preferred.
  ASSERT_TRUE(spawn_type_keep_pending(vehicles(), v(4)));
  EXPECT_EQ(squad_vehicle_pick(1, cars), &vehicle_types[4]);

  // While a VIZ squad uses the default vehicles group 12 keeps them; once none does it is freed.
  g_squads_use = true;
  EXPECT_EQ(squad_vehicle_pick(1, boats), nullptr) << "no boat is ready; no shared family, no reservation";
  EXPECT_EQ(g12->owner, SPAWN_RESERVATION_OWNER_POPULATION);
  g_squads_use = false;
  // The answer is null as before, but this time the pick gives up group 12's reservation. The
  // freeing happens inside the pick; no upkeep call is involved.
  EXPECT_EQ(squad_vehicle_pick(1, boats), nullptr);
  EXPECT_EQ(g12->owner, 0);
  EXPECT_FALSE(v(3)->users & (1u << g12->user));
  EXPECT_TRUE(spawn_type_record_present(v(3))) << "the freed type stays pending";

  // Allied fighters: the one four-seater of the asked group is claimed for group 11.
  spawn_type_evict(vehicles(), v(4));
  // Vehicle 4 must be really gone, or the next pick could return it as already ready without
  // showing the claim. Vehicle 3 is still present, so getting vehicle 4 shows that the four-seater
  // wins.
  ASSERT_FALSE(spawn_type_record_present(v(4)));
  EXPECT_EQ(squad_vehicle_pick(0, cars), &vehicle_types[4]);
  EXPECT_EQ(g11->owner, SPAWN_RESERVATION_OWNER_POPULATION);
  EXPECT_TRUE(v(4)->users & (1u << g11->user));

  // In a mission: any ready member, nothing reserved.
  g_in_mission = true;
  spawn_reservations_reset();
  // Taken before the type is made pending, so the later comparison shows that neither that step
  // nor the pick added a user.
  const uint32_t users = v(5)->users;
  EXPECT_EQ(squad_vehicle_pick(1, boats), nullptr);
  ASSERT_TRUE(spawn_type_keep_pending(vehicles(), v(5)));
  EXPECT_EQ(squad_vehicle_pick(1, boats), &vehicle_types[5]);
  EXPECT_EQ(v(5)->users, users);
  EXPECT_EQ(squad_vehicle_pick(1, nullptr), nullptr);
  spawn_groups_clear();
  spawn_group_sources_reset();
}
