// The ambient spawn info records: density words, the switches read from the day values, the
// targets by alert, night and mission locks, the quota, the package list, the player's district
// record and the human kinds every district shares.
#include "ai/population/ambient_spawn_info.h"

#include <strings.h>

#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/population/spawn_groups.h"
#include "app/calendar.h"
#include "app/table_check.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "services/script_services.h"
#include "tests/ai/population/table_text.h"
#include "tests/world/world_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/districts.h"
#include "world/territories.h"

namespace {

// Character types "a" to "d" and one vehicle type "car".
character_info g_humans[4];
vehicle_info g_car;
char g_container;
const char* const HUMAN_NAMES[] = {"a", "b", "c", "d"};
// Returns addresses inside g_humans, so a test can tell which kind it got by comparing pointers.
// Case is ignored and an unknown name gives null.
const character_info* find_human(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(name, HUMAN_NAMES[i]) == 0) return &g_humans[i];
  return nullptr;
}
const vehicle_info* find_vehicle(const char* name) {
  // The pointer is non-null but leads to a single char, not to a container, so nothing may read
  // through it.
  g_car.stream_container = reinterpret_cast<stream2_container*>(&g_container);
  return strcasecmp(name, "car") == 0 ? &g_car : nullptr;
}
bool g_mission = false;
bool mission_running() { return g_mission; }

// b and c stand in both human groups but in opposite order, which lets the shared kinds test check
// the order of the result too.
constexpr const char GROUPS[] = R"(<root><Table>
  <spawn_group_human><name>town</name><human_list><human_type>a</human_type><human_type>b</human_type>
    <human_type>c</human_type></human_list></spawn_group_human>
  <spawn_group_human><name>hills</name><human_list><human_type>d</human_type><human_type>c</human_type>
    <human_type>b</human_type></human_list></spawn_group_human>
  <spawn_group_vehicle><name>cars</name><vehicle_list><vehicle_type>car</vehicle_type></vehicle_list>
  </spawn_group_vehicle></Table></root>)";

// Each record is a case: Harbour is complete, Night Market has people only by night, Car Park has
// no human group, one has no name, and Quiet names a group that does not exist.
constexpr const char RECORDS[] = R"(<root><Table>
  <ambient_spawn_info><Name>Harbour</Name><ped_spawn_density>Medium</ped_spawn_density>
    <night_ped_spawn_density>low</night_ped_spawn_density><veh_spawn_density>Low</veh_spawn_density>
    <npc_spawn_group>town</npc_spawn_group><vehicle_spawn_group>cars</vehicle_spawn_group></ambient_spawn_info>
  <ambient_spawn_info><Name>Night Market</Name><ped_spawn_density>None</ped_spawn_density>
    <night_ped_spawn_density>High</night_ped_spawn_density><npc_spawn_group>hills</npc_spawn_group>
  </ambient_spawn_info>
  <ambient_spawn_info><Name>Car Park</Name><veh_spawn_density>High</veh_spawn_density>
    <vehicle_spawn_group>cars</vehicle_spawn_group></ambient_spawn_info>
  <ambient_spawn_info><ped_spawn_density>High</ped_spawn_density></ambient_spawn_info>
  <ambient_spawn_info><Name>Quiet</Name><ped_spawn_density>Low</ped_spawn_density>
    <npc_spawn_group>nobody</npc_spawn_group></ambient_spawn_info>
</Table></root>)";

class ambient_spawn_info_test : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    // Order matters from here: the groups look up their members through these sources, and the
    // records look up their groups by name, so sources come first, then groups, then records.
    spawn_group_sources_get() = {find_human, find_vehicle};
    spawn_groups_clear();
    read(GROUPS, [](const xml_node* t) {
      spawn_group_human_read(t, -1);
      spawn_group_vehicle_read(t, -1);
    });
    ambient_spawn_info_clear();
    read(RECORDS, [](const xml_node* t) { ambient_spawn_info_read(t, -1); });
    saved_mission_ = script_services_get().mission_running;
    script_services_get().mission_running = mission_running;
    g_mission = false;
    clock_reset();
    alert_state_edit().level = 0;
    ambient_spawn_locks_reset();
  }
  // Runs even after a failed ASSERT in a test, so it also undoes what single tests set: the
  // district, the player handle, the alert and the clock. The world goes last.
  void TearDown() override {
    script_services_get().mission_running = saved_mission_;
    alert_state_edit().level = 0;
    clock_reset();
    district_stand_in_clear();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    ambient_spawn_info_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    world_test::TearDown();
  }
  template <typename F>
  static void read(const char* text, F reader) {
    population_testing::read_table_text(text, reader);
  }
  bool (*saved_mission_)() = nullptr;
};

TEST_F(ambient_spawn_info_test, density_words_and_the_switches_read_from_the_day_values) {
  // Words are matched without regard to case; an unknown word and null both count as none.
  const struct {
    const char* text;
    int level;
  } words[] = {{"none", 0}, {"LOW", 1}, {"Medium", 2}, {"high", 3}, {"Busy", 0}, {nullptr, 0}};
  for (const auto& w : words) EXPECT_EQ(ambient_density_from_name(w.text), w.level) << (w.text ? w.text : "null");

  ASSERT_EQ(ambient_spawn_info_count(), 4);  // the record without a name is dropped
  const ambient_spawn_info* harbour = ambient_spawn_info_find("HARBOUR");
  ASSERT_NE(harbour, nullptr);
  EXPECT_EQ(harbour->flags, AMBIENT_PEDS_ENABLED | AMBIENT_VEHICLES_ENABLED);
  EXPECT_EQ(harbour->default_behavior, -1);
  const ambient_spawn_info* market = ambient_spawn_info_find("night market");
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(market->flags, 0);                               // no pedestrians by day: none by night either
  EXPECT_EQ(ambient_spawn_info_find("Car Park")->flags, 0);  // cars need a human group too
  // A group name that is not found leaves a null pointer, and the record itself stays.
  EXPECT_EQ(ambient_spawn_info_find("Quiet")->npc_spawn_group, nullptr);
  EXPECT_EQ(ambient_spawn_info_find("nowhere"), nullptr);

  // The check says why such records have nobody.
  xml_node* table = xtbl_open_text(RECORDS);
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(ambient_spawn_info_check(table, "test"));
  EXPECT_NE(strstr(thread_scratch_text(), "Night Market"), nullptr) << thread_scratch_text();
  xtbl_close(table);
}

TEST_F(ambient_spawn_info_test, targets_follow_the_alert_the_night_and_a_whole_mission_lock) {
  const ambient_spawn_info* harbour = ambient_spawn_info_find("Harbour");
  const ambient_spawn_info* market = ambient_spawn_info_find("Night Market");
  EXPECT_EQ(ambient_ped_target(harbour), 20);  // Medium at green
  EXPECT_EQ(ambient_vehicle_target(harbour), 4);
  alert_state_edit().level = 2;
  EXPECT_EQ(ambient_ped_target(harbour), 8);  // at orange
  alert_state_edit().level = 0;
  // 18:00 already counts as night and 6:00 as day, so both limits belong to the period they begin.
  ASSERT_TRUE(clock_set_time(18, 0));
  EXPECT_EQ(ambient_ped_target(harbour), 10);  // Low by night
  EXPECT_EQ(ambient_ped_target(market), 30);   // the night's High, though its switch is off
  ASSERT_TRUE(clock_set_time(6, 0));
  EXPECT_EQ(ambient_ped_target(harbour), 20);

  g_mission = true;
  ambient_spawn_lock_peds(3, -1);  // half a lock is none
  EXPECT_EQ(ambient_ped_target(harbour), 20);
  // A full lock replaces the record's own values: with the alert still at 0, pedestrians go from
  // 20 to 8 and vehicles from 4 to 6.
  ambient_spawn_lock_peds(3, 3);
  ambient_spawn_lock_vehicles(1, 2);
  EXPECT_EQ(ambient_ped_target(harbour), 8);
  EXPECT_EQ(ambient_vehicle_target(harbour), 6);
  g_mission = false;  // the locks hold only while a mission runs
  EXPECT_EQ(ambient_ped_target(harbour), 20);

  // By now it is 6:00 with no mission, so the day values apply. Harbour's quota falls from 5 to 3
  // as the alert rises to 1; Night Market still gets 1 with a day density of None, and Quiet gets
  // 3 though it has no group.
  const struct {
    const char* record;
    int alert;
    int quota;
  } quotas[] = {{"Harbour", 0, 5}, {"Harbour", 1, 3}, {"Night Market", 0, 1}, {"Quiet", 0, 3}};
  for (const auto& q : quotas) {
    alert_state_edit().level = q.alert;
    EXPECT_EQ(ambient_ped_quota(ambient_spawn_info_find(q.record)), q.quota) << q.record << " at " << q.alert;
  }
  EXPECT_EQ(ambient_ped_target(nullptr), 0);
}

TEST_F(ambient_spawn_info_test, a_package_without_a_table_keeps_the_base_records) {
  // Choosing a package does not hide the base records by itself; they stay visible until the
  // package has read a table of its own.
  ambient_spawn_info_set_package(1);
  ambient_spawn_info_read(nullptr, 1);
  EXPECT_NE(ambient_spawn_info_find("Harbour"), nullptr);
  // Island's table takes the place of the base list for lookups instead of adding to it. The base
  // records are kept aside, as going back to -1 finds Harbour again.
  read(R"(<root><Table><ambient_spawn_info><Name>Island</Name></ambient_spawn_info></Table></root>)",
       [](const xml_node* t) { ambient_spawn_info_read(t, 1); });
  EXPECT_EQ(ambient_spawn_info_find("Harbour"), nullptr);
  EXPECT_NE(ambient_spawn_info_find("Island"), nullptr);
  ambient_spawn_info_set_package(-1);
  EXPECT_NE(ambient_spawn_info_find("Harbour"), nullptr);
}

TEST_F(ambient_spawn_info_test, the_current_record_is_the_player_districts_and_kinds_shared_by_all_districts) {
  EXPECT_EQ(ambient_spawn_info_current(), nullptr);  // no player
  world_zone* z = zone("terr_07_07");
  object* player = create("test_probe", {-255, 0, 255}, z);
  ASSERT_NE(player, nullptr);
  local_player_set_handle(player->handle);
  ASSERT_TRUE(district_stand_in_add(7, "harbour district", false));
  // The record is reached in steps: the player's place leads to cell 7,7, the cell to district 7,
  // and the district to a record by name, with case ignored. A zone still loading gives null even
  // when the rest is in place.
  district_stand_in_set_cell(7, 7, 7);
  strcpy(district_record(7)->ambient_spawn_info, "harbour");
  EXPECT_EQ(ambient_spawn_info_current(), nullptr);  // the zone is still loading
  z->state = ZONE_STATE_OBJECTS_CREATED;
  EXPECT_EQ(ambient_spawn_info_current(), ambient_spawn_info_find("Harbour"));
  strcpy(district_record(7)->ambient_spawn_info, "");
  EXPECT_EQ(ambient_spawn_info_current(), nullptr);

  // town {a, b, c} and hills {d, c, b}: b and c are in both, and only the common ones (slot 0) count.
  for (character_info& type : g_humans) type.origin_district = 0;
  ambient_spawn_types_collect();
  const fixed_array<const character_info*>& shared = ambient_shared_kinds();
  ASSERT_EQ(shared.count, 2);
  EXPECT_EQ(shared.items[0], &g_humans[1]);
  EXPECT_EQ(shared.items[1], &g_humans[2]);
  g_humans[1].origin_district = 1;
  // Collecting builds the shared list anew, so it is called again after the change. b now belongs
  // to district 1, which leaves c alone.
  ambient_spawn_types_collect();
  ASSERT_EQ(ambient_shared_kinds().count, 1);
  EXPECT_EQ(ambient_shared_kinds().items[0], &g_humans[2]);
  // The types are file-wide and TearDown does not touch them, so they are set to -1 here rather
  // than left in a district for later tests.
  for (character_info& type : g_humans) type.origin_district = -1;
}

}  // namespace
