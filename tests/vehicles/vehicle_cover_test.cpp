/*
 * Reads chassis records with cover nodes from XML text into a pool of cover entries and checks
 * what is kept, skipped, released and found again. read_cover parses the text and fills the covers
 * of a vehicle_tables object, counting skipped records and nodes among its problems instead of
 * failing the read. Entries are looked up by container name, and a parsed vehicle points at its
 * entry, so the covers have to be read before the vehicle.
 */
#include <cstring>
#include <string>

#include "tests/vehicles/vehicle_table_fixture.h"

namespace {

// The z offset serves as the node's mark, by which a case can tell which nodes were kept. The
// orientation is a parameter because its text can be unknown to the reader.
std::string node(const char* orientation, float z) {
  return "<Cover_Node><Offset><X>1</X><Y>0</Y><Z>" + std::to_string(z) + "</Z></Offset><Orientation>" + orientation +
         "</Orientation><Node_Info><Crouching>true</Crouching><Fire_Left>false</Fire_Left><Fire_Right>true"
         "</Fire_Right><Fire_Popup>false</Fire_Popup><Def_Left>1</Def_Left><Def_Right>2</Def_Right>"
         "<Off_Left>3</Off_Left><Off_Right>4</Off_Right></Node_Info></Cover_Node>";
}

std::string chassis(const std::string& mesh, const std::string& nodes) {
  return "<Chassis><Mesh_Name>" + mesh + "</Mesh_Name><Cover_Nodes>" + nodes + "</Cover_Nodes></Chassis>";
}

// The default package of -1 reads records that belong to no package; those stay when a package's
// entries are released.
bool read_cover(vehicle_tables& t, const std::string& records, int package = -1) {
  xml_node* table = xtbl_open_text(vehicle_table(records).c_str());
  if (!table) return false;
  bool ok = vehicle_cover_table_read(table, package, &t.covers, &t.names, &t.problems);
  xtbl_close(table);
  return ok;
}

TEST(vehicle_cover_test, a_chassis_keeps_ten_nodes_and_skips_a_bad_one) {
  auto t = vehicle_tables_make();
  std::string twelve;
  // Node 1 has an unknown orientation, which leaves eleven good ones for ten places. Kept are z 0,
  // 2, 3 and so on up to 10; z 11 is dropped without adding a problem.
  for (int i = 0; i < 12; ++i) twelve += node(i == 1 ? "sideways" : "to the left", static_cast<float>(i));
  ASSERT_TRUE(read_cover(*t, chassis("jeep.cmesh", twelve)));
  // The record says jeep.cmesh and the lookup JEEP.ccar_pc: neither case nor extension takes part
  // in the comparison.
  const vehicle_cover_info* entry = vehicle_cover_find(&t->covers, "JEEP.ccar_pc");
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->nodes.count, 10);
  EXPECT_EQ(entry->nodes.items[0].offset.z, 0.0f);
  EXPECT_EQ(entry->nodes.items[1].offset.z, 2.0f);  // the node after the bad one is read
  EXPECT_EQ(entry->nodes.items[9].offset.z, 10.0f);
  EXPECT_EQ(entry->nodes.items[0].direction.x, -1.0f);
  EXPECT_EQ(entry->nodes.items[0].flags, VEHICLE_COVER_NODE | VEHICLE_COVER_CROUCHING | VEHICLE_COVER_FIRE_RIGHT);
  EXPECT_EQ(entry->nodes.items[0].off_right, 4.0f);
  EXPECT_EQ(t->problems.count, 1);
  EXPECT_NE(strstr(t->problems.first, "sideways"), nullptr) << t->problems.first;
}

TEST(vehicle_cover_test, refused_chassis_return_their_entry_and_equal_names_are_all_kept) {
  auto t = vehicle_tables_make();
  // Of four chassis two are refused, the one with a name of 32 characters and the one without
  // nodes, and neither may hold on to a pool entry. The names twin and TWIN.x are equal for the
  // lookup, yet both stay and the earlier one is found.
  ASSERT_TRUE(read_cover(*t, chassis(std::string(32, 'm'), node("forwards", 0)) + chassis("twin", node("forwards", 1)) +
                                 chassis("TWIN.x", node("backwards", 2)) +
                                 "<Chassis><Mesh_Name>bare</Mesh_Name></Chassis>"));
  EXPECT_EQ(t->covers.entries.used_count(), 2);
  EXPECT_EQ(t->problems.count, 2);
  const vehicle_cover_info* twin = vehicle_cover_find(&t->covers, "twin.ccar_pc");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->nodes.items[0].direction.z, 1.0f);  // the first of the two

  vehicle_cover_pool_clear(&t->covers);
  EXPECT_EQ(t->covers.entries.used_count(), 0);
  EXPECT_EQ(vehicle_cover_find(&t->covers, "twin.ccar_pc"), nullptr);
}

TEST(vehicle_cover_test, a_package_remembers_five_entries_and_a_full_pool_skips_records) {
  auto t = vehicle_tables_make();
  ASSERT_TRUE(read_cover(*t, chassis("base", node("forwards", 0))));
  std::string six;
  for (int i = 0; i < 6; ++i) six += chassis("dlc" + std::to_string(i), node("forwards", 0));
  // Six package entries join the base entry, seven in use. The package remembers five of them, so
  // the release gives back five and leaves two: the base entry and the package entry that was not
  // remembered.
  ASSERT_TRUE(read_cover(*t, six, 3));
  EXPECT_EQ(t->covers.package_count, VEHICLE_COVER_PACKAGE_MAX);
  EXPECT_EQ(t->covers.entries.used_count(), 7);
  vehicle_cover_package_release(&t->covers);
  EXPECT_EQ(t->covers.entries.used_count(), 2);
  EXPECT_NE(vehicle_cover_find(&t->covers, "base.ccar_pc"), nullptr);

  // Takes entries until the pool returns null, so that the next record finds none free.
  while (vehicle_cover_alloc(&t->covers)) {
  }
  // Counted afresh, so that the one problem expected below is that of the late record.
  t->problems.count = 0;
  ASSERT_TRUE(read_cover(*t, chassis("late", node("forwards", 0)), 4));
  EXPECT_EQ(t->problems.count, 1);
  EXPECT_NE(strstr(t->problems.first, "in use"), nullptr) << t->problems.first;
}

TEST(vehicle_cover_test, a_vehicle_finds_its_cover_by_mesh_name) {
  auto t = vehicle_tables_make();
  ASSERT_TRUE(read_cover(*t, chassis("jeep.cmesh", node("forwards", 0))));
  ASSERT_TRUE(t->read_demo_defaults());
  ASSERT_TRUE(
      t->add_group("<Name>Cars</Name><Mass>1</Mass><Engine><Torque>1</Torque></Engine><Axles><Axle>"
                   "<Wheel_Does_Steer>true</Wheel_Does_Steer><Wheel_Does_Handbrake>true</Wheel_Does_Handbrake>"
                   "<Wheel_Engine_Torque>1</Wheel_Engine_Torque></Axle></Axles>"
                   "<Transmission><Gear_Ratios><Element>1</Element></Gear_Ratios></Transmission>"));
  vehicle_info v;
  ASSERT_TRUE(t->parse_vehicle(&v,
                               "<Name>jeep</Name><Mesh_Name><Filename>Jeep.cmesh</Filename></Mesh_Name>"
                               "<Display_Name>Jeep</Display_Name><Group>Cars</Group><Default_Team>Neutral"
                               "</Default_Team><Value>1</Value><Props>0</Props>"));
  EXPECT_EQ(v.cover, vehicle_cover_find(&t->covers, "jeep.ccar_pc"));
  // The comparison before it would also hold for two null pointers, so the entry has to be shown
  // to exist.
  EXPECT_NE(v.cover, nullptr);
}

}  // namespace
