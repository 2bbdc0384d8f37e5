/*
 * Runs the table checks of the data tool on real files in a scratch folder. The demo tables are
 * written and must pass; then damaged copies are written one at a time, and each must fail with a
 * message in thread_scratch_text that names the record and the problem. The folder is shared by
 * all steps, so their order matters.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/base/scratch_dir.h"
#include "tests/vehicles/vehicle_table_fixture.h"

namespace {

// Binary mode keeps the bytes as given, with no line ending translation on Windows.
void write_file(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// Checks `name` of the folder as the data tool does.
bool check(const scratch_dir& dir, const char* name) {
  // The reader gets the path as well as the parsed table, since some tables need a neighbour from
  // the same folder. A name without a check counts as a failure, and the table is closed either
  // way.
  std::string path = dir.path + name;
  xml_node* table = xtbl_open(path.c_str());
  if (!table) return false;
  table_check_fn read = table_check_find(name);
  bool ok = read && read(table, path.c_str());
  xtbl_close(table);
  return ok;
}

const char* const TABLES[] = {"vehicle_defaults.xtbl", "vehicle_groups.xtbl", "vehicles.xtbl", "vehicle_cover.xtbl",
                              "vehicle_wheel_surface_effects.xtbl"};

TEST(vehicle_table_check_test, the_demo_tables_pass_and_damaged_ones_fail_naming_the_record) {
  scratch_dir dir;
  for (const char* name : TABLES) write_file(dir.path + name, vehicle_content_text(name));
  for (const char* name : TABLES) EXPECT_TRUE(check(dir, name)) << name << ": " << thread_scratch_text();
  EXPECT_EQ(table_check_find("dlc02_vehicles.xtbl"), table_check_find("vehicles.xtbl"));

  std::string vehicles = vehicle_content_text("vehicles.xtbl");
  struct damage {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"unknown group", vehicle_text_replace(vehicles, "Group", "<Group>Trucks</Group>"), "no vehicle group"},
      {"missing value", vehicle_text_replace(vehicles, "Value", ""), "Vehicle:Value"},
      {"zero spring",
       vehicle_text_replace(vehicles, "Cameras",
                            "<Axles><Axle><Wheel_Spring_Strength>0"
                            "</Wheel_Spring_Strength></Axle></Axles>"),
       "Wheel_Spring_Strength"},
      {"no driven axle",
       vehicle_text_replace(vehicles, "Cameras",
                            "<Axles><Axle><Wheel_Engine_Torque>0</Wheel_Engine_Torque></Axle>"
                            "<Axle><Wheel_Engine_Torque>0</Wheel_Engine_Torque></Axle></Axles>"),
       "drives no wheel"},
  };
  // The damage goes into a package file, so the sound vehicles.xtbl stays as it was for the last
  // step.
  for (const damage& c : cases) {
    write_file(dir.path + "dlc01_vehicles.xtbl", c.text);
    EXPECT_FALSE(check(dir, "dlc01_vehicles.xtbl")) << c.what;
    EXPECT_NE(strstr(thread_scratch_text(), "demo_car"), nullptr) << c.what << ": " << thread_scratch_text();
    EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
  }

  write_file(dir.path + "vehicle_cover.xtbl",
             vehicle_text_replace(vehicle_content_text("vehicle_cover.xtbl"), "Orientation",
                                  "<Orientation>upwards</Orientation>"));
  EXPECT_FALSE(check(dir, "vehicle_cover.xtbl"));

  // The vehicles are read with the defaults beside them.
  remove((dir.path + "vehicle_defaults.xtbl").c_str());
  // This same file passed at the start, so the missing defaults alone make it fail. The removal
  // comes last because the package cases above need them too.
  EXPECT_FALSE(check(dir, "vehicles.xtbl"));
  EXPECT_NE(strstr(thread_scratch_text(), "vehicle_defaults.xtbl"), nullptr) << thread_scratch_text();
}

}  // namespace
