// The reinforcement tables read from table text over two squad definitions and one vehicle group:
// the profile fields and their refusals, the allied pick, the profile search, the reservation
// rules, and references that a reload leaves resolving to nothing.
#include "ai/campaign/reinforcement_tables.h"

#include <strings.h>

#include <string>

#include "ai/campaign/progression.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/xtbl.h"
#include "tests/ai/population/spawn_fixture.h"
#include "world/level_objects/squad_definitions.h"

namespace reinforcement_table_cases {
namespace {

// Each test writes table records as XML text, passes them to the table readers and compares what
// the pools, searches and references then give. The string helpers build one record each, and the
// fixture's read functions wrap them in a table, load it and return the number of records kept.
// The vehicle lookup and the mission question are plain functions without a context argument, so
// they reach the running test through the two globals here. SetUp must therefore set both globals
// before any spawn group is read. Most expected numbers depend on the two squads and the one
// vehicle group that SetUp loads.
spawn_test* g_fixture = nullptr;
bool g_mission = false;

// Searches the running fixture's own vehicle types without regard to case, and gives null for a
// name that is not among them.
const vehicle_info* find_vehicle(const char* name) {
  for (const vehicle_info& v : g_fixture->vehicle_types)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}
bool mission() { return g_mission; }
// Finds no character for any name, which is enough here because the only spawn group in these
// tables lists vehicles.
const character_info* no_human(const char*) { return nullptr; }

// The extra text lands inside the squad_info element, so a caller can add a casual squad or a
// vehicle group to that one squad.
std::string squad(const char* def, const char* extra = "") {
  return std::string("<squad_info><squad_def>") + def + "</squad_def><destroy_partial>yes</destroy_partial>" + extra +
         "</squad_info>";
}
// The progression level and the spawn delay come only from the fields argument, so a caller tests
// a missing field simply by leaving it out.
std::string profile(const char* name, const char* alert, const std::string& fields, const std::string& squads) {
  return std::string("<ReinforcementProfile><Name>") + name + "</Name><alert_level>" + alert +
         "</alert_level><reinforcement_type><Flag>On Foot</Flag><Flag>Swimming</Flag></reinforcement_type>" + fields +
         "<squad_list>" + squads + "</squad_list></ReinforcementProfile>";
}
std::string profile(const char* name, const char* alert = "orange", const char* delay = "60") {
  return profile(name, alert,
                 std::string("<progression_level>0</progression_level><spawn_delay>") + delay + "</spawn_delay>",
                 squad("viz_a"));
}
// The morale level is a percentage and the delay is in seconds. Both are written unchecked, so
// that values out of range reach the reader.
std::string allied(const char* squad_name, int morale, int delay) {
  return std::string("<korrid_reinforcement_info><Name>") + squad_name + "</Name><morale_level>" +
         std::to_string(morale) + "</morale_level><respawn_delay>" + std::to_string(delay) +
         "</respawn_delay></korrid_reinforcement_info>";
}

class reinforcement_tables_test : public spawn_test {
 protected:
  void SetUp() override {
    spawn_test::SetUp();
    g_fixture = this;
    g_mission = false;
    // Both lookups have to be in place before the vehicle group is read below, since its text
    // names its vehicle type only by string.
    spawn_group_sources_get() = {no_human, find_vehicle};
    spawn_groups_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><spawn_group_vehicle><name>Cars</name><vehicle_list><vehicle_type>vehicle 2</vehicle_type>"
        "</vehicle_list></spawn_group_vehicle><Squads><Name>viz_a</Name><team_name>VIZ</team_name><member_count>2"
        "</member_count></Squads><Squads><Name>viz_b</Name><team_name>VIZ</team_name><member_count>3</member_count>"
        "</Squads></Table></root>");
    // One tree serves both readers: this one counts the single vehicle group and the squad reader
    // counts the two squads, each passing over the other's records.
    ASSERT_EQ(spawn_group_vehicle_read(t, -1), 1);
    squad_definitions_clear();
    ASSERT_EQ(squad_definitions_load_from(t), 2);
    xtbl_close(t);
    reinforcement_table_sources_get().mission_running = mission;
  }
  void TearDown() override {
    reinforcement_tables_clear();
    reinforcement_table_sources_reset();
    squad_definitions_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    spawn_test::TearDown();
  }
  // Replaces the loaded profiles with those in the records and returns how many were kept, 0 if
  // all were refused.
  static int read(const std::string& records) {
    xml_node* t = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    const int n = reinforcement_profiles_read(t);
    xtbl_close(t);
    return n;
  }
  // A package of -1 fills the base array; the tests use 3 to fill the package array.
  static int read_allied(const std::string& records, int package) {
    xml_node* t = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    const int n = korrid_reinforcement_read(t, package);
    xtbl_close(t);
    return n;
  }
  // Gives the profile only if exactly one matches. The array has room for the whole pool, so a
  // second match shows up as a count of 2 and yields null instead of being cut off. The default
  // alert 2 is orange; yellow is 1 and red is 3.
  static const reinforcement_profile* only(int alert = 2, int level = 0) {
    const reinforcement_profile* found[REINFORCEMENT_PROFILES_MAX];
    fixed_array<const reinforcement_profile*> out{found, REINFORCEMENT_PROFILES_MAX, 0};
    return reinforcement_profiles_find(alert, level, 13, &out) == 1 ? found[0] : nullptr;
  }
};

TEST_F(reinforcement_tables_test, profile_fields_are_read_clamped_or_refuse_the_profile) {
  struct row {
    const char* what;
    std::string text;
    bool kept;
    int32_t delay;
    int alert;
    int squads;
  };
  // Delays are given in seconds and kept in milliseconds between 0 and 600000: 60 becomes 60000,
  // 900 is cut to 600000 and -5 becomes 0. The largest 32-bit value must also end at 600000,
  // though times 1000 it would not fit in 32 bits. Of six squads the first four are kept, and the
  // unknown sixth does not cost the profile its place.
  const row rows[] = {
      {"a delay of 900 s", profile("p", "orange", "900"), true, 600000, 2, 1},
      {"a negative delay", profile("p", "orange", "-5"), true, 0, 2, 1},
      {"a huge delay", profile("p", "orange", "2147483647"), true, 600000, 2, 1},
      {"Red in any case", profile("p", "Red"), true, 60000, 3, 1},
      {"an unknown level", profile("p", "purple"), false, 0, 0, 0},
      {"six squads",
       profile("p", "orange", "<progression_level>0</progression_level><spawn_delay>1</spawn_delay>",
               squad("viz_a") + squad("viz_b") + squad("viz_a") + squad("viz_b") + squad("viz_a") + squad("nobody")),
       true, 1000, 2, 4},
      {"an unknown casual squad",
       profile("p", "orange", "<progression_level>0</progression_level><spawn_delay>1</spawn_delay>",
               squad("viz_a", "<casual_squad_def>nobody</casual_squad_def>")),
       false, 0, 0, 0},
      {"an unknown squad",
       profile("p", "orange", "<progression_level>0</progression_level><spawn_delay>1</spawn_delay>", squad("nobody")),
       false, 0, 0, 0},
      {"no squad", profile("p", "orange", "<progression_level>0</progression_level><spawn_delay>1</spawn_delay>", ""),
       false, 0, 0, 0},
      {"no delay", profile("p", "orange", "<progression_level>0</progression_level>", squad("viz_a")), false, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(read(r.text), r.kept ? 1 : 0);
    // The pool holds this row's result alone: a refused row leaves 0 even after a row that was
    // kept, so a load empties the pool first.
    EXPECT_EQ(reinforcement_profiles_used(), r.kept ? 1 : 0);
    if (!r.kept) continue;
    const reinforcement_profile* p = only(r.alert);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->spawn_delay, r.delay);
    EXPECT_EQ(p->squad_count, r.squads);
    // The record helper always writes both On Foot and Swimming, so equality here means that
    // Swimming adds no travel mode.
    EXPECT_EQ(p->travel_modes, REINFORCEMENT_ON_FOOT);
    EXPECT_STREQ(p->name, "p");
  }
  // A casual squad defaults to the squad; a negative progression level reads as 0.
  ASSERT_EQ(read(profile("q", "yellow", "<progression_level>-3</progression_level><spawn_delay>1</spawn_delay>",
                         squad("viz_b") + squad("viz_a", "<casual_squad_def>viz_b</casual_squad_def>"))),
            1);
  // The search matches the progression level exactly, so finding the profile at level 0 proves
  // that the -3 was raised.
  const reinforcement_profile* q = only(1, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->squads[0].casual_squad_def, q->squads[0].squad_def);
  EXPECT_EQ(q->squads[1].casual_squad_def, squad_definition_index_of("viz_b"));
  EXPECT_NE(q->squads[1].squad_def, q->squads[1].casual_squad_def);
}

TEST_F(reinforcement_tables_test, the_pool_holds_85_profiles_and_the_search_keeps_pool_order) {
  std::string many;
  for (int i = 0; i < 90; ++i) many += profile(("p" + std::to_string(i)).c_str());
  EXPECT_EQ(read(many), REINFORCEMENT_PROFILES_MAX);
  const reinforcement_profile* found[4];
  fixed_array<const reinforcement_profile*> out{found, 4, 0};
  // All 85 profiles match, but the result array has room for 4, so the search stops there with the
  // first ones in pool order.
  EXPECT_EQ(reinforcement_profiles_find(2, 0, 13, &out), 4);
  EXPECT_STREQ(found[0]->name, "p0");
  EXPECT_STREQ(found[3]->name, "p3");
  // The stored profiles have alert 2 and level 0, and a search one off in either value finds
  // nothing. The result array is not emptied between calls, so 0 also means that earlier finds are
  // not counted again.
  EXPECT_EQ(reinforcement_profiles_find(2, -1, 13, &out), 0);
  EXPECT_EQ(reinforcement_profiles_find(3, 0, 13, &out), 0);
  EXPECT_EQ(reinforcement_profiles_find(2, 1, 13, &out), 0);
}

TEST_F(reinforcement_tables_test, repeated_loads_never_fill_the_name_pool_and_old_references_resolve_to_nothing) {
  // 60 names of 40 characters are more than the pool holds over all loads together.
  std::string long_name(40, 'n');
  reinforcement_profile_ref ref;
  for (int load = 0; load < 60; ++load) {
    const uint32_t before = reinforcement_tables_generation();
    ASSERT_EQ(read(profile((long_name + std::to_string(load)).c_str())), 1) << load;
    EXPECT_NE(reinforcement_tables_generation(), before);
    // The reference still comes from the previous load, or is empty on the first pass, so it has
    // to be tested before it is taken anew below.
    EXPECT_EQ(reinforcement_profile_resolve(ref), nullptr) << load;
    ref = reinforcement_profile_ref_of(only());
    ASSERT_NE(reinforcement_profile_resolve(ref), nullptr);
  }
  reinforcement_tables_clear();
  EXPECT_EQ(reinforcement_profile_resolve(ref), nullptr);
  EXPECT_EQ(reinforcement_profile_resolve(reinforcement_profile_ref{}), nullptr);
}

TEST_F(reinforcement_tables_test, the_allied_pick_takes_the_highest_level_not_above_the_support) {
  // Three of the five records count: the unknown squad and the record without level and delay are
  // dropped. The kept entries have levels 25, 50 and 50, in that order.
  EXPECT_EQ(read_allied(allied("viz_a", 25, 120) + allied("viz_b", 50, 60) + allied("viz_a", 50, -3) +
                            allied("nobody", 10, 1) +
                            "<korrid_reinforcement_info><Name>viz_a</Name>"
                            "</korrid_reinforcement_info>",
                        -1),
            3);
  // A support of 0.6 reaches both entries at 50, and the earlier one wins the tie. Support equal
  // to a level is enough, as 0.25 shows, while 0.2 lies below every level and picks nothing.
  EXPECT_EQ(korrid_reinforcement_pick(0.6f), korrid_reinforcement_at(false, 1));
  EXPECT_EQ(korrid_reinforcement_at(false, 1)->respawn_delay, 60000);
  EXPECT_EQ(korrid_reinforcement_at(false, 2)->respawn_delay, 0);
  EXPECT_EQ(korrid_reinforcement_pick(0.2f), nullptr);
  EXPECT_EQ(korrid_reinforcement_pick(0.25f), korrid_reinforcement_at(false, 0));
  // A level of 0 is never chosen; a level above 100 % counts as 100 %.
  EXPECT_EQ(read_allied(allied("viz_a", 0, 1) + allied("viz_b", 400, 1), -1), 2);
  // The entry at level 0 lies below 0.5 but is passed over, and the one capped at 100 needs full
  // support, so no entry is left.
  EXPECT_EQ(korrid_reinforcement_pick(0.5f), nullptr);
  EXPECT_EQ(korrid_reinforcement_pick(1.0f), korrid_reinforcement_at(false, 1));
  // A package without a valid entry leaves the base array in use; one with entries replaces it.
  korrid_reinforcement_ref ref;
  ASSERT_TRUE(reinforcement_allied_pick(1.0f, &ref));
  EXPECT_EQ(read_allied(allied("nobody", 50, 1), 3), 0);
  EXPECT_EQ(korrid_reinforcement_count(false), 2);
  EXPECT_EQ(korrid_reinforcement_pick(1.0f), korrid_reinforcement_at(false, 1));
  // Even a load that kept no entry ends older references, although the base entry it pointed to is
  // still the one picked.
  EXPECT_EQ(reinforcement_allied_resolve(ref), nullptr);  // the arrays were refilled
  EXPECT_EQ(read_allied(allied("viz_b", 30, 1), 3), 1);
  // The base array still has an entry at 100, but a filled package array is searched in its place
  // and not merged with it, so the entry at 30 wins.
  EXPECT_EQ(korrid_reinforcement_pick(1.0f), korrid_reinforcement_at(true, 0));
  // Nine entries: the ninth is dropped.
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += allied("viz_a", 10 + i, 1);
  EXPECT_EQ(read_allied(nine, -1), KORRID_REINFORCEMENTS_MAX);
}

TEST_F(reinforcement_tables_test, a_reservation_is_usable_only_in_a_free_or_own_group_with_room) {
  const std::string groups =
      "<progression_level>0</progression_level><spawn_delay>1</spawn_delay><vehicle_reservation>Cars"
      "</vehicle_reservation>";
  ASSERT_EQ(read(profile("car", "orange", groups, squad("viz_a", "<vehicle_group>Cars</vehicle_group>"))), 1);
  const reinforcement_profile* found[1];
  fixed_array<const reinforcement_profile*> out{found, 1, 0};
  // The search applies the reservation rules for group 13 as well, so a result of 1 means that the
  // group is free and has room at this point.
  ASSERT_EQ(reinforcement_profiles_find(2, 0, 13, &out), 1);
  const reinforcement_profile* p = found[0];
  EXPECT_EQ(reinforcement_group(p->squads[0].vehicle_group), spawn_group_vehicle_find("Cars"));
  spawn_reservation_group* g = spawn_reservation_group_get(13);
  g->owner = SPAWN_RESERVATION_OWNER_POPULATION;
  EXPECT_FALSE(reinforcement_profile_usable(p, 13));
  g->owner = SPAWN_RESERVATION_OWNER_REINFORCEMENTS;
  // In a group the reinforcements already own, the answer depends on the room left, so it is
  // compared with the remaining count and not with a fixed value.
  EXPECT_EQ(reinforcement_profile_usable(p, 13), spawn_reservation_remaining(g) > 0);
  g->owner = 0;
  spawn_types_set_locked(true);
  EXPECT_FALSE(reinforcement_profile_usable(p, 13));
  // The lock is lifted again so that the next refusal can come only from the mission rule.
  spawn_types_set_locked(false);
  // During a mission the group's types must be held: none is.
  g_mission = true;
  EXPECT_FALSE(reinforcement_profile_usable(p, 13));
  EXPECT_EQ(reinforcement_profiles_find(2, 0, 13, &out), 0);
  // A group that goes resolves to none; the same name coming back resolves again.
  spawn_groups_clear();
  // Clearing the spawn groups leaves the profile pool alone, so p may still be read; only its link
  // to the group comes up empty.
  EXPECT_EQ(reinforcement_group(p->squads[0].vehicle_group), nullptr);
  xml_node* t = xtbl_open_text(
      "<root><Table><spawn_group_vehicle><name>Cars</name><vehicle_list><vehicle_type>vehicle 3</vehicle_type>"
      "</vehicle_list></spawn_group_vehicle></Table></root>");
  ASSERT_EQ(spawn_group_vehicle_read(t, -1), 1);
  xtbl_close(t);
  // The new group holds another vehicle type, so the link is found again by the name and not by
  // the content.
  EXPECT_EQ(reinforcement_group(p->squads[0].vehicle_group), spawn_group_vehicle_find("Cars"));
}

TEST_F(reinforcement_tables_test, the_table_checks_refuse_what_the_game_refuses) {
  struct row {
    table_check_fn check;
    std::string text;
    bool ok;
  };
  // The allied check accepts a squad name that no definition has, while the reader drops such an
  // entry. It does refuse a record without level and delay.
  const row rows[] = {
      {reinforcement_profile_check, profile("p"), true},
      {reinforcement_profile_check, profile("p", "blue"), false},
      {korrid_reinforcement_check, allied("anyone", 20, 1), true},
      {korrid_reinforcement_check, "<korrid_reinforcement_info><Name>x</Name></korrid_reinforcement_info>", false},
  };
  for (const row& r : rows) {
    xml_node* t = xtbl_open_text(("<root><Table>" + r.text + "</Table></root>").c_str());
    EXPECT_EQ(r.check(t, "test.xtbl"), r.ok) << r.text;
    xtbl_close(t);
  }
  // The checks only judge the text: after a profile that passed, the pool is still empty.
  EXPECT_EQ(reinforcement_profiles_used(), 0);
}

}  // namespace
}  // namespace reinforcement_table_cases
