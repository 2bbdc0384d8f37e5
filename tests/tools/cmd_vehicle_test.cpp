#include <fstream>
#include <string>

#include "tests/build_paths.h"
#include "tests/tools/tool_run.h"

namespace {

class cmd_vehicle_test : public tool_dir_test {};

}  // namespace

TEST_F(cmd_vehicle_test, info_lists_the_demo_cars_parts_kinds_groups_and_prop_points) {
  const std::string desc = build_paths::source_dir() + "/content/vehicles/demo_car.txt";
  const std::string out = dir_.path + "demo_car.ccar_pc";
  tool_result r = run_tool({"vehicle", "create", out, desc});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(std::ifstream(dir_.path + "demo_car.gcar_pc").good()) << "the GPU half beside it";
  r = run_tool({"vehicle", "info", out, desc});
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line : {
           "version: 27\nparts: 13\n",
           "morph: yes\n",
           "part 0 Chassis_Collision: kind Chassis_Collision, flags 0x3, damage class 6",
           "part 1 Wheel_Bumpers: kind Wheel_Bumpers",
           "part 2 Wheel_FL: kind Front Wheel",
           "part 5 Wheel_RR: kind Rear Wheel",
           "part 6 Door_L: kind Door",
           "hinge axis (0 -1 0) pivot (-0.9 0.95 0.55) max angle 1.2",
           "  part 7 Door_L_Glass: kind glass, flags 0x43, damage class 1",
           "shape none (a box of its sub-mesh at load)",
           "part 10 Hood: kind Hood",
           "part 11 Windscreen: kind glass",
           "part 12 Rear_Bumper: kind Bumper",
           "  prop point exhaust at (-0.5 0.3 -2.15)\n",
           "  prop point engine at",
           "  prop point gas_tank at",
           "  prop point turret_mount at",
           "  prop point Taillight_Point_Glare at (-0.7 0.8 -2.12)\n",
           "  group Headlight_Mesh: on sub-mesh 1, off sub-mesh 2, 2 + 0 points\n",
           "  group Taillight_Mesh: on sub-mesh 3, off sub-mesh 4, 2 + 0 points\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Without the description the game's own names still name the points it looks up.
  r = run_tool({"vehicle", "info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("prop point turret_mount at"), std::string::npos) << r.out;
}

TEST_F(cmd_vehicle_test, bad_descriptions_and_damaged_files_fail_with_a_reason) {
  struct {
    const char* description;
    const char* reason;
  } cases[] = {
      {"chassis\nbox 0 0 0 1 1 1\n", "no material statement"},
      {"material a s 1 1 1\npart p\nbox 0 0 0 1 1 1\n", "the chassis has no geometry"},
      {"material a s 1 1 1\nchassis\nbox 0 0 0 1 1 1 b\n", "line 3: unknown material b"},
      {"material a s 1 1 1\nkind Door\n", "line 2: unknown statement kind (or a part statement before any part)"},
      {"material a s 1 1 1\npart p\nparent q\n", "line 3: parent NAME of an earlier part"},
      {"material a s 1 1 1\npart p\ndamage_class 7\n", "line 3: damage_class 0..6"},
      {"material a s 1 1 1\nchassis\npoint x 0 0 0\n", "line 3: point NAME X Y Z after a group statement"},
      {"material a s 1 1 1\nchassis\ncylinder 0 0 0 1 0 0 0\n", "line 3: a cylinder's radius must be above 0"},
      {"material a s 1 1 1\nchassis\nprop_deform 0 0 0 0 0 0 1\n", "line 3: prop_deform after a prop of the chassis"},
      {"material a s 1 1 1\nchassis\nprop p 0 0 0\nprop_deform 0 0 0\n", "line 4: prop_deform X Y Z QX QY QZ QW"},
  };
  const std::string out = dir_.path + "bad.ccar_pc";
  for (const auto& t : cases) {
    const std::string desc = write("bad.txt", t.description);
    tool_result r = run_tool({"vehicle", "create", out, desc});
    EXPECT_EQ(r.code, 1) << t.description;
    EXPECT_NE(r.err.find(t.reason), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(out).good()) << "nothing is written";
  }
  const std::string torn = write("torn.ccar_pc", std::string(30, '\0'));
  tool_result r = run_tool({"vehicle", "info", torn});
  EXPECT_EQ(r.code, 1) << "a refused file is a failed run, not a usage error";
  EXPECT_NE(r.err.find("Vehicle mesh torn.ccar_pc: header truncated"), std::string::npos) << r.err;
  EXPECT_EQ(run_tool({"vehicle", "info", dir_.path + "x.sim_pc"}).code, 2);
}
