// The three activity tables: the courier's clamps, unknown squads and its pool, the demolitions
// master's cut texts, required fields, progress and package records, the house arrest's
// reinforcements, kill time and package records.
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/squad.h"

namespace {

// One text serves two loaders: the squad "sq" and the vehicle group "cars" are the names that the
// courier and house arrest records below refer to.
const char SQUADS[] =
    "<root><Table><Squads><Name>sq</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
    "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group></Table></root>";

// The evade speed of 0.2 and the catch-up speed of 45 lie outside the accepted range on purpose,
// so that each courier made here exercises the lower and the upper clamp.
std::string courier(const std::string& name, const char* squad = "sq", const char* speed = "12") {
  return "<Courier><Name>" + name + "</Name><Reward>5</Reward><Start_Delay>1</Start_Delay><Normal_Speed>" + speed +
         "</Normal_Speed><Evade_Speed>0.2</Evade_Speed><Catch_Up_Speed>45</Catch_Up_Speed><Escape_Speed>3</"
         "Escape_Speed>"
         "<Vehicle_Mass_Multiplier>1</Vehicle_Mass_Multiplier><Vehicle_Health_Multiplier>1</Vehicle_Health_Multiplier>"
         "<Courier_Squad>" +
         squad + "</Courier_Squad><Vehicle_Group>cars</Vehicle_Group></Courier>";
}

// A complete demolitions master record; `extra` replaces nothing and is appended.
std::string master(const std::string& name, const std::string& title = "TITLE", const std::string& extra = "",
                   bool with_par = true) {
  // Level, par time and active range are negative so that the clamp to 0 can be seen. Without the
  // par time the record lacks a required field and is refused.
  return "<Demolitions_Master><Name>" + name +
         "</Name><Demo_Info_Body_Text>BODY</Demo_Info_Body_Text><Level>-3</Level><Radio_Message>r</Radio_Message>"
         "<Use_Vehicle_Spawn>true</Use_Vehicle_Spawn>" +
         std::string(with_par ? "<Par_Time>-5</Par_Time>" : "") +
         "<Unlimited_Ammo>false</Unlimited_Ammo><Multiple_Target_Buildings>false</Multiple_Target_Buildings>"
         "<Briefing_Destroy_Message>B</Briefing_Destroy_Message><Corner_HUD_Destroy_Message>C</"
         "Corner_HUD_Destroy_Message>"
         "<Info_Title_1>" +
         title +
         "</Info_Title_1><Success_String>S</Success_String><Failure_String_Ammo>A</Failure_String_Ammo>"
         "<Failure_String_Time>T</Failure_String_Time><Failure_String_Range>R</Failure_String_Range>"
         "<Failure_String_Death>D</Failure_String_Death><Active_Range>-2</Active_Range>" +
         extra + "</Demolitions_Master>";
}

// The body carries the reinforcements and the optional kill time, so an empty body gives a record
// that must be refused.
std::string arrest(const std::string& name, const std::string& body) {
  return "<house_arrest><Name>" + name + "</Name><Level>2</Level><Radio_Message>r</Radio_Message>" + body +
         "</house_arrest>";
}

// The second entry has no spawn delay and is skipped, so a record with this list ends up with one
// reinforcement, not two.
const char REINFORCEMENTS[] =
    "<reinforcement_list><reinforcement_data><squad_def>sq</squad_def><spawn_delay>20</spawn_delay></"
    "reinforcement_data>"
    "<reinforcement_data><squad_def>sq</squad_def></reinforcement_data></reinforcement_list>";

// A function that returns a value cannot use ASSERT_NE, so a failed parse is reported here and
// handed on as null for the loaders below to turn into -1.
xml_node* open(const std::string& records) {
  xml_node* t = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  EXPECT_NE(t, nullptr) << thread_scratch_text();
  return t;
}

// The result is the number of records accepted, with -1 kept for text that did not parse. The tree
// is closed before a test looks at the table, so records must not point into it.
int load_couriers(const std::string& records) {
  xml_node* t = open(records);
  const int n = t ? courier_table_load_from(t) : -1;
  xtbl_close(t);
  return n;
}
// With -1 the records go to the base game's set. With a package number the new ones are limited
// and are dropped again by the unload call.
int load_masters(const std::string& records, int package = -1) {
  xml_node* t = open(records);
  const int n = t ? demolitions_master_table_load_from(t, package) : -1;
  xtbl_close(t);
  return n;
}
int load_arrests(const std::string& records, int package = -1) {
  xml_node* t = open(records);
  const int n = t ? house_arrest_table_load_from(t, package) : -1;
  xtbl_close(t);
  return n;
}

class activity_tables_test : public ::testing::Test {
 protected:
  // Squads and vehicle groups must be in place before a test loads couriers or house arrests,
  // because those loaders look them up by name while reading.
  void SetUp() override {
    squad_tables_clear();
    activity_tables_clear();
    xml_node* squads = xtbl_open_text(SQUADS);
    ASSERT_NE(squads, nullptr);
    squad_definitions_load_from(squads);
    spawn_vehicle_groups_load_from(squads);
    xtbl_close(squads);
  }
  // Activity records hold pointers to squads and vehicle groups, so they are cleared before the
  // tables they point into.
  void TearDown() override {
    activity_tables_clear();
    squad_tables_clear();
  }
};

TEST_F(activity_tables_test, couriers_clamp_speeds_keep_unknown_squads_and_stop_at_the_pool_or_a_missing_squad) {
  // A squad name that is not found counts as a problem but does not refuse the record, so both
  // couriers are counted.
  EXPECT_EQ(load_couriers(courier("fast") + courier("lost", "nobody")), 2);
  // The record was loaded as "fast", so the lookup ignores case.
  const courier_definition* fast = courier_definition_find("FAST");
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->evade_speed, 1.0f);
  EXPECT_EQ(fast->catch_up_speed, 30.0f);
  EXPECT_NE(fast->vehicle_group, nullptr);
  // The text names no radio messages, and an unset slot holds -1 rather than 0.
  EXPECT_EQ(fast->radio_messages[16], -1);
  const courier_definition* lost = courier_definition_find("lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->squad, nullptr);
  // The text does name the existing group "cars", yet the field stays null once the squad was not
  // found.
  EXPECT_EQ(lost->vehicle_group, nullptr);
  EXPECT_GT(activity_table_problems(), 0);

  activity_tables_clear();
  std::string many;
  // The names run from c0 to c20. The first twenty fill the pool and the 21st, c20, is the one
  // named in the message.
  for (int i = 0; i < 21; ++i) many += courier("c" + std::to_string(i));
  msg_clear();
  EXPECT_EQ(load_couriers(many), COURIER_DEFINITIONS_MAX);
  EXPECT_NE(std::string(thread_scratch_text())
                .find("Out of memory in Permanent_mempool allocating courier definition for courier \"c20\"!"),
            std::string::npos)
      << thread_scratch_text();

  activity_tables_clear();
  // A squad that is named but unknown keeps its record, while a record without the squad element
  // ends the whole load, so "b" is never added.
  const std::string without_squad = "<Courier><Name>x</Name><Reward>1</Reward></Courier>";
  EXPECT_EQ(load_couriers(courier("a") + without_squad + courier("b")), 1);  // the loader stops at it
  EXPECT_EQ(courier_definition_find("b"), nullptr);
}

TEST_F(activity_tables_test, unknown_squad_message_is_the_games) {
  msg_clear();
  load_couriers(courier("lost", "nobody"));
  EXPECT_NE(std::string(thread_scratch_text()).find("Unable to find squad definition for squad \"nobody\"."),
            std::string::npos)
      << thread_scratch_text();
}

TEST_F(activity_tables_test, demolitions_masters_cut_long_texts_refuse_missing_fields_and_reset_progress) {
  // The second record is built without its par time, so only the first of the two is counted.
  EXPECT_EQ(load_masters(master("house", "A_TITLE_FAR_LONGER_THAN_24_CHARACTERS") + master("broken", "T", "", false)),
            1);
  EXPECT_GT(activity_table_problems(), 0);
  demolitions_master_record* r = demolitions_master_find("HOUSE");
  ASSERT_NE(r, nullptr);
  // Exactly 24 characters are kept, up to and including the underscore after THAN.
  EXPECT_STREQ(r->info_title_1, "A_TITLE_FAR_LONGER_THAN_");
  EXPECT_EQ(r->level, 0);
  EXPECT_EQ(r->par_time, 0);
  EXPECT_EQ(r->active_range, 0.0f);
  EXPECT_EQ(r->time_limit, 0);
  EXPECT_EQ(demolitions_master_find("broken"), nullptr);
  // The pointer found before the second load is still read after it: loading a name that exists
  // updates the same record in place and sets its progress back.
  r->complete = true;
  r->times_completed = 3;
  EXPECT_EQ(load_masters(master("house")), 1);
  EXPECT_FALSE(r->complete);
  EXPECT_EQ(r->times_completed, 0);
  // The first load left problems behind, so the count stands for the latest load and not for a
  // running total.
  EXPECT_EQ(activity_table_problems(), 0);
}

TEST_F(activity_tables_test, a_weapon_entry_without_weapon_or_icon_refuses_the_record) {
  const std::string weapons =
      "<Weapon_List><Weapon_Data><Weapon>rifle</Weapon><Ammo>3</Ammo></Weapon_Data>"
      "<Weapon_Data><Ammo>1</Ammo></Weapon_Data></Weapon_List>";
  // The first entry is usable, but the second names neither weapon nor icon and that alone refuses
  // the whole record. The next load shows that a weapon without an icon is enough.
  EXPECT_EQ(load_masters(master("armed", "T", weapons)), 0);
  EXPECT_EQ(load_masters(master("armed", "T",
                                "<Weapon_List><Weapon_Data><Weapon>rifle</Weapon><Ammo>3</Ammo>"
                                "</Weapon_Data></Weapon_List>")),
            1);
  EXPECT_STREQ(demolitions_master_find("armed")->weapons[0].weapon, "rifle");
}

TEST_F(activity_tables_test, package_records_are_limited_and_given_back_when_the_package_unloads) {
  ASSERT_EQ(load_masters(master("base")), 1);
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += master("dlc" + std::to_string(i));
  // Six of the seven new records fit and dlc6 is dropped, but the load goes on and still updates
  // "base", which needs no new record. The count is then 1 + 6 = 7.
  EXPECT_EQ(load_masters(seven + master("base", "UPDATED"), 3), 7);  // six new ones and the update
  EXPECT_EQ(demolitions_master_count(), 7);
  EXPECT_EQ(demolitions_master_find("dlc6"), nullptr);
  // Only the six added records go. The base record stays and keeps the title the package gave it.
  demolitions_master_table_unload_dlc();
  EXPECT_EQ(demolitions_master_count(), 1);
  EXPECT_STREQ(demolitions_master_find("base")->info_title_1, "UPDATED");

  ASSERT_EQ(load_arrests(arrest("home", REINFORCEMENTS)), 1);
  std::string five;
  for (int i = 0; i < 5; ++i) five += arrest("more" + std::to_string(i), REINFORCEMENTS);
  // Five new records are offered and the load takes no more than the package limit.
  EXPECT_EQ(load_arrests(five, 1), HOUSE_ARREST_PACKAGE_RECORDS);
  house_arrest_table_unload_dlc();
  EXPECT_EQ(house_arrest_count(), 1);
}

TEST_F(activity_tables_test, house_arrests_need_reinforcements_skip_bad_entries_and_default_the_kill_time) {
  msg_clear();
  // The record without reinforcements is refused and the other two are kept, so one bad record
  // does not end this load as it does for couriers.
  EXPECT_EQ(load_arrests(arrest("bare", "") + arrest("home", REINFORCEMENTS) +
                         arrest("quick", std::string(REINFORCEMENTS) + "<Hostage_Kill_Time>300</Hostage_Kill_Time>")),
            2);
  EXPECT_EQ(house_arrest_find("bare"), nullptr);
  const house_arrest_record* home = house_arrest_find("home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->reinforcement_count, 1);  // the entry without a delay is skipped
  // The text gives seconds and the record keeps milliseconds: 20 becomes 20000, and the kill time
  // of 300 below becomes 300000.
  EXPECT_EQ(home->reinforcements[0].spawn_delay_ms, 20000);
  EXPECT_NE(home->reinforcements[0].squad, nullptr);
  EXPECT_EQ(home->hostage_kill_time_ms, HOUSE_ARREST_KILL_TIME_DEFAULT_MS);
  EXPECT_EQ(house_arrest_find("quick")->hostage_kill_time_ms, 300000);
  EXPECT_GT(activity_table_problems(), 0);
}

}  // namespace
