/*
 * Covers the global vehicle tables: packages laid over the base, reloads with live vehicles,
 * lookups, capacity limits and loading from files. Rows are built from the demo car's own XML with
 * a few elements swapped, so they stay complete, and load_base reads them after the demo defaults
 * and groups. The tables outlive a single test, so each test starts from a clear and ends with
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/base/file_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/vehicles/vehicle_table_fixture.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/tables/vehicle_tables.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"

namespace {

std::string g_vehicles_text;  // what the reload in the tests reads

std::string demo_vehicle_body() {
  std::string text = vehicle_content_text("vehicles.xtbl");
  // 9 is the length of "<Vehicle>", so the result is the inside of the first vehicle without its
  // tags.
  size_t start = text.find("<Vehicle>") + 9;
  return text.substr(start, text.find("</Vehicle>") - start);
}

std::string vehicle_row(const std::string& name, const std::string& display, const std::string& family,
                        const std::string& extra = "") {
  // Fields that are not replaced keep the demo car's values. An empty family removes the element
  // altogether, and extra is appended after the rest of the body.
  std::string body = vehicle_text_replace(demo_vehicle_body(), "Name", "<Name>" + name + "</Name>");
  body = vehicle_text_replace(body, "Display_Name", "<Display_Name>" + display + "</Display_Name>");
  body = vehicle_text_replace(body, "vehicle_family",
                              family.empty() ? "" : "<vehicle_family>" + family + "</vehicle_family>");
  return "<Vehicle>" + body + extra + "</Vehicle>";
}

// The rows are wrapped in a table before parsing, and the tree is closed whether or not the read
// succeeds. A package of -1 stands for the base table; 0 and up are packages.
bool read_table(const std::string& text, bool (*read)(const xml_node*, int), int package) {
  xml_node* table = xtbl_open_text(vehicle_table(text).c_str());
  if (!table) return false;
  bool ok = read(table, package);
  xtbl_close(table);
  return ok;
}

bool read_groups_text(const std::string& text) {
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return false;
  bool ok = vehicle_groups_read(table);
  xtbl_close(table);
  return ok;
}

// Demo defaults and groups, then `rows` as the base vehicle table.
void load_base(const std::string& rows) {
  // Defaults and groups go in before the vehicles, whose rows are read on top of the defaults and
  // refer to a group by name.
  vehicle_tables_clear();
  xml_node* defaults = xtbl_open_text(vehicle_content_text("vehicle_defaults.xtbl").c_str());
  ASSERT_NE(defaults, nullptr);
  ASSERT_TRUE(vehicle_table_defaults_read(defaults));
  xtbl_close(defaults);
  ASSERT_TRUE(read_groups_text(vehicle_content_text("vehicle_groups.xtbl")));
  ASSERT_TRUE(read_table(rows, vehicles_table_read, -1));
}

// The reload callback takes no arguments, so its text has to reach it through the global string.
bool reload_from_text() { return read_table(g_vehicles_text, vehicles_table_read, -1); }

}  // namespace

TEST(vehicle_tables_test, a_package_replaces_by_name_keeping_resources_and_appends_new_names) {
  load_base(vehicle_row("alpha", "Alpha", "") + vehicle_row("beta", "Beta", ""));
  ASSERT_EQ(vehicle_table_count(), 2);
  vehicle_info* records = vehicle_table_records();
  // Not a real container: the address just serves as a recognisable pointer that must survive the
  // package read.
  auto* container = reinterpret_cast<stream2_container*>(&records[0]);
  records[0].stream_container = container;
  records[0].spawn_resource_index = 7;
  ASSERT_TRUE(
      read_table(vehicle_row("ALPHA", "Alpha Mk2", "") + vehicle_row("gamma", "Gamma", ""), vehicles_table_read, 0));
  // "ALPHA" matches "alpha" without regard to case and replaces row 0, while "gamma" is new and
  // goes to the end: 2 + 1 = 3 rows.
  ASSERT_EQ(vehicle_table_count(), 3);
  EXPECT_STREQ(records[0].display_name, "Alpha Mk2");
  EXPECT_EQ(records[0].stream_container, container);
  EXPECT_EQ(records[0].spawn_resource_index, 7);
  EXPECT_EQ(vehicle_info_index_by_name("gamma"), 2);
  EXPECT_EQ(vehicle_info_find("Beta"), &records[1]);
  EXPECT_EQ(vehicle_info_index_by_display_name("alpha mk2"), 0);
  vehicle_tables_clear();
}

TEST(vehicle_tables_test, a_reload_rebinds_live_vehicles_by_display_name_and_never_leaves_one_without_a_record) {
  load_base(vehicle_row("alpha", "Alpha", "") + vehicle_row("beta", "Beta", "") + vehicle_row("delta", "Delta", ""));
  vehicle_info* records = vehicle_table_records();
  const vehicle_info* live[3] = {&records[0], &records[1], &records[2]};
  // "Alpha" moved to another row and a new name; "Beta" is held twice; "Delta" vanished but its row
  // stays; nothing is left of the third vehicle's names below.
  g_vehicles_text = vehicle_row("first", "First", "") + vehicle_row("renamed", "Alpha", "") +
                    vehicle_row("beta", "Beta", "") + vehicle_row("beta_copy", "Beta", "") +
                    vehicle_row("delta", "Delta II", "");
  // The live pointers lead into the same array that the reload refills, so matching has to rest on
  // the names held before the read. Alpha is found by display name at row 1, Beta at row 2, the
  // first of its two holders, and Delta falls back to its row name at row 4.
  ASSERT_TRUE(vehicle_tables_reload_with(live, 3, reload_from_text));
  EXPECT_EQ(live[0], &records[1]);
  EXPECT_EQ(live[1], &records[2]);
  EXPECT_EQ(live[2], &records[4]);

  g_vehicles_text = vehicle_row("other", "Other", "");
  // Row 3 is "beta_copy", and the new text has neither that name nor its display name.
  const vehicle_info* gone[1] = {&records[3]};
  ASSERT_TRUE(vehicle_tables_reload_with(gone, 1, reload_from_text));
  EXPECT_EQ(gone[0], &records[3]);  // kept, never null
  vehicle_tables_clear();
}

TEST(vehicle_tables_test, fuzzy_lookups_families_and_kind_tests) {
  load_base(vehicle_row("coupe", "Sport Coupe", "sport_coupe") + vehicle_row("van", "Sport Van", "sport_van") +
            vehicle_row("bus", "Bus", "CaravanBus") +
            vehicle_row("tank", "Tank", "", "<Special_Vehicle_Type>Tank</Special_Vehicle_Type>"));
  char message[VEHICLE_FUZZY_MESSAGE_SIZE];
  // Two display names contain this word, so a vehicle is returned and the message lists both
  // candidates. A full name or a fragment that fits one vehicle, as below, must pick exactly that
  // one.
  const vehicle_info* found = vehicle_info_find_fuzzy("SPORT", message);
  EXPECT_NE(found, nullptr);
  EXPECT_NE(strstr(message, "Sport Coupe"), nullptr) << message;
  EXPECT_NE(strstr(message, "Sport Van"), nullptr) << message;
  EXPECT_EQ(vehicle_info_find_fuzzy("sport van", message), vehicle_info_find("van"));
  EXPECT_EQ(vehicle_info_find_fuzzy("coup", message), vehicle_info_find("coupe"));
  EXPECT_EQ(vehicle_info_find_fuzzy("tan", message), vehicle_info_find("tank"));  // by row name
  EXPECT_EQ(vehicle_info_find_fuzzy("nothing", message), nullptr);
  EXPECT_TRUE(vehicle_is_caravan_bus(vehicle_info_find("bus")));
  EXPECT_FALSE(vehicle_is_caravan_bus(vehicle_info_find("van")));

  auto list = std::make_unique<vehicle_info_list>();
  EXPECT_TRUE(vehicle_family_list(list.get(), "SPORT_VAN", false));
  EXPECT_EQ(list->count, 1);
  // A missing family is refused and also empties the list, which still held one entry from the
  // call before.
  EXPECT_FALSE(vehicle_family_list(list.get(), nullptr, false));
  EXPECT_EQ(list->count, 0);

  vehicle_info record;
  // Walks the whole range of special types, so a type added between these two ends is expected not
  // to be a tank unless this test is changed.
  for (int type = SPECIAL_VEHICLE_NONE; type <= SPECIAL_VEHICLE_SPECIAL; ++type) {
    record.special_vehicle_type = type;
    EXPECT_EQ(vehicle_is_tank(&record), type == SPECIAL_VEHICLE_TANK || type == SPECIAL_VEHICLE_ARTILLERY_TANK) << type;
  }
  EXPECT_TRUE(vehicle_is_tank(vehicle_info_find("tank")));

  // A mine launcher on either weapon of a mounted turret.
  auto mine = std::make_unique<weapon_info>();
  auto gun = std::make_unique<weapon_info>();
  mine->weapon_class = WEAPON_CLASS_THROWN_MINE;
  gun->weapon_class = WEAPON_CLASS_BULLET;
  auto turret = std::make_unique<turret_info>();
  turret->primary_weapon = gun.get();
  // The record only borrows the turret, and the turret its weapons, so the owning pointers above
  // must stay alive through both checks.
  record.mount_count = 1;
  record.mounts[0].attachedturret = turret.get();
  EXPECT_FALSE(vehicle_has_mine_turret(&record));
  turret->secondary_weapon = mine.get();
  EXPECT_TRUE(vehicle_has_mine_turret(&record));
  vehicle_tables_clear();
}

TEST(vehicle_tables_test, full_tables_refuse_with_a_message_naming_the_record) {
  std::string rows;
  // The loop ends at the limit itself and so makes one row too many. Rows v0 to v162 fit and v163
  // is refused; the quotes in the search make sure that the whole name is matched.
  for (int i = 0; i <= VEHICLE_INFO_MAX; ++i) rows += vehicle_row("v" + std::to_string(i), "V" + std::to_string(i), "");
  // load_base asserts that the read succeeds, so surplus vehicles are dropped with a message while
  // the read still returns true. Surplus groups, below, make the read return false.
  load_base(rows);
  EXPECT_EQ(vehicle_table_count(), VEHICLE_INFO_MAX);
  EXPECT_NE(strstr(thread_message_buffer(), "\"v163\""), nullptr) << thread_message_buffer();

  std::string groups;
  for (int i = 0; i <= VEHICLE_GROUP_MAX; ++i) {
    std::string body = vehicle_content_text("vehicle_groups.xtbl");
    size_t start = body.find("<Vehicle_Group>");
    // Here 16 is the length of "</Vehicle_Group>", which keeps the closing tag in the copied text.
    // It is not the group limit, although that has the same value: g0 to g15 fit and g16 is
    // refused.
    body = body.substr(start, body.find("</Vehicle_Group>") + 16 - start);
    groups += vehicle_text_replace(body, "Name", "<Name>g" + std::to_string(i) + "</Name>");
  }
  EXPECT_FALSE(read_groups_text(vehicle_table(groups)));
  EXPECT_EQ(vehicle_group_count(), VEHICLE_GROUP_MAX);
  EXPECT_NE(strstr(thread_message_buffer(), "\"g16\""), nullptr) << thread_message_buffer();
  vehicle_tables_clear();
}

// The base tables and a package of their own, read from files as the game does: the package's
// vehicles and interaction record come in, replacing the base row of the same name, and unloading
// it gives the base tables back exactly.
TEST(vehicle_tables_test, a_package_over_files_adds_its_vehicles_and_unloading_it_restores_the_base) {
  scratch_dir dir;
  for (const char* name : {"vehicle_defaults.xtbl", "vehicle_groups.xtbl", "vehicles.xtbl", "vehicle_interactions.xtbl",
                           "vehicle_cover.xtbl", "vehicle_wheel_surface_effects.xtbl"})
    dir.folder.put(name, vehicle_content_text(name));
  // The package's table: the first row of the game's (the demo car's), renamed.
  std::string interactions = vehicle_content_text("vehicle_interactions.xtbl");
  // Cutting after the first vehicle also cuts off the closing tags of the table and the root, so
  // they are added again.
  interactions =
      interactions.substr(0, interactions.find("</Vehicle>") + std::string("</Vehicle>").size()) + "</Table></root>";
  dir.folder.put("dlc01_vehicle_interactions.xtbl",
                 vehicle_text_replace(interactions, "Name", "<Name>dlc_interaction</Name>"));
  // The name stays demo_car, so this row must replace the base one; the next body gets a new name
  // and must be added.
  std::string replaced =
      vehicle_text_replace(demo_vehicle_body(), "Display_Name", "<Display_Name>Demo Car Mk2</Display_Name>");
  std::string added = vehicle_text_replace(demo_vehicle_body(), "Name", "<Name>dlc_car</Name>");
  added = vehicle_text_replace(added, "Display_Name", "<Display_Name>Package Car</Display_Name>");
  added =
      vehicle_text_replace(added, "Vehicle_Interaction", "<Vehicle_Interaction>dlc_interaction</Vehicle_Interaction>");
  dir.folder.put("dlc01_vehicles.xtbl",
                 vehicle_table("<Vehicle>" + replaced + "</Vehicle><Vehicle>" + added + "</Vehicle>"));
  cf_init(dir.path.c_str());
  vehicle_tables_clear();
  // The startup step reads its tables through the file layer, so cf_init has to come first.
  ASSERT_TRUE(vehicle_tables_startup_step());
  const int base_count = vehicle_table_count();
  const int base_interactions = vehicle_interactions().count;
  ASSERT_GT(base_count, 0) << thread_message_buffer();
  // This pointer is kept through the package load and unload; both must rewrite the row in place
  // for the later reads to hold.
  const vehicle_info* demo = vehicle_info_find("demo_car");
  ASSERT_NE(demo, nullptr);

  ASSERT_TRUE(vehicle_tables_package_load(1)) << thread_message_buffer();
  EXPECT_EQ(vehicle_tables_active_package(), 1);
  // The package brings two rows but only one new name, so the count grows by one.
  EXPECT_EQ(vehicle_table_count(), base_count + 1);
  EXPECT_EQ(vehicle_info_find("demo_car"), demo) << "a replaced row keeps its place";
  EXPECT_STREQ(demo->display_name, "Demo Car Mk2");
  const vehicle_info* dlc = vehicle_info_find("dlc_car");
  ASSERT_NE(dlc, nullptr);
  EXPECT_EQ(vehicle_interactions().count, base_interactions + 1);
  // The new car refers to a record from the package's own interaction table, so that table must be
  // in place by the time the reference is resolved.
  EXPECT_EQ(dlc->vehicle_interaction, vehicle_interaction_find("dlc_interaction"));

  ASSERT_TRUE(vehicle_tables_package_unload(1));
  EXPECT_EQ(vehicle_tables_active_package(), -1);
  EXPECT_EQ(vehicle_table_count(), base_count);
  EXPECT_EQ(vehicle_info_find("dlc_car"), nullptr);
  // Read through the old pointer: the base text is back in the same row, not in a new one.
  EXPECT_STREQ(demo->display_name, "Demo Car");
  EXPECT_EQ(vehicle_interactions().count, base_interactions);
  EXPECT_EQ(vehicle_interaction_find("dlc_interaction"), nullptr);
  vehicle_tables_clear();
  cf_shutdown();
}
