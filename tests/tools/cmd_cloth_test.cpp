/*
 * Runs the cloth tool's create and list commands on small XML descriptions, one table of cases to
 * a test. In the first test each description goes through create into a .sim_pc file, and list
 * then has to print the expected counts and particle lines from it. In the second, create has to
 * refuse each description with exit code 1, a reason on stderr and no output file. Descriptions
 * and results lie in the fixture's directory, so a file made in one step can be read in a later
 * one.
 */
#include <fstream>
#include <string>

#include "tests/tools/tool_run.h"

namespace {

class cmd_cloth_test : public tool_dir_test {};

}  // namespace

TEST_F(cmd_cloth_test, list_shows_the_counts_of_every_description_create_writes) {
  struct {
    const char* description;
    const char* counts[4];  // particles, constraints, capsules, and one more line
  } cases[] = {
      // A strip of 4: 3 edges down it.
      {"<cloth><grid><rows>4</rows></grid></cloth>",
       {"particles: 4 (pinned 0, free 4)\n", "constraints: 3\n", "capsules: 0\n",
        "particle 1: bone -1 link 0 primary 0"}},
      // A 3 x 3 grid pinned at the top on a bone, with diagonals and two capsules: 6 vertical, 4
      // horizontal below the top row and 8 diagonal edges.
      {"<cloth><name>sail</name><substeps>3</substeps><bone><name>mast</name><position>0 2 0</position></bone>"
       "<grid><columns>3</columns><rows>3</rows><origin>0 2 0</origin><pin><row>0</row><bone>mast</bone></pin>"
       "<shear>yes</shear><collide>1</collide></grid>"
       "<capsule><bone>mast</bone><radius>0.3</radius></capsule><capsule><unbounded>yes</unbounded></capsule></cloth>",
       {"particles: 9 (pinned 3, free 6)\n", "constraints: 18\n", "capsules: 2\n", "capsule 1: bone -1 unbounded"}},
  };
  int n = 0;
  for (const auto& t : cases) {
    const std::string desc = write("d" + std::to_string(n) + ".xml", t.description);
    // The number goes up only here, after the description's name has used it, so d0.xml pairs with
    // c0.sim_pc and d1.xml with c1.sim_pc. The checks after the loop rely on those names.
    const std::string out = dir_.path + "c" + std::to_string(n++) + ".sim_pc";
    tool_result r = run_tool({"cloth", "create", out, desc});
    ASSERT_EQ(r.code, 0) << r.output;
    r = run_tool({"cloth", "list", out});
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line : t.counts) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  tool_result r = run_tool({"cloth", "list", dir_.path + "c1.sim_pc"});
  EXPECT_NE(r.out.find("name: sail\nsub-steps: 3\n"), std::string::npos) << r.out;
  // Particle 0 is in the pinned top row, so it hangs on bone 0 (mast) and has no link. The mask is
  // 1 << 1 = 0x2, from <collide>1</collide>.
  EXPECT_NE(r.out.find("particle 0: bone 0 link -1 primary -1 mask 0x2"), std::string::npos) << r.out;
  r = run_tool({"cloth", "list", dir_.path + "c0.sim_pc"});
  EXPECT_NE(r.out.find("name: c0\n"), std::string::npos) << "the name defaults to the file's";
}

// The size case asks for 20 x 20 = 400 particles against the limit of 128. The last capsule case
// sets bit 1 with one capsule, whose only number is 0.
TEST_F(cmd_cloth_test, bad_descriptions_and_damaged_files_fail_with_a_reason) {
  struct {
    const char* description;
    const char* reason;
  } cases[] = {
      {"<sheet/>", "root is not <cloth>"},
      {"<cloth/>", "no <grid>"},
      {"<cloth><grid><pin><row>0</row><bone>arm</bone></pin></grid></cloth>", "no <bone> named arm"},
      {"<cloth><grid><columns>20</columns><rows>20</rows></grid></cloth>", "more than 128 particles"},
      {"<cloth><grid><collide>40</collide></grid></cloth>", "capsule numbers"},
      {"<cloth><grid><collide>1</collide></grid><capsule/></cloth>", "capsule bit past"},
      {"<cloth><substeps>0</substeps><grid/></cloth>", "<substeps>"},
      {"<cloth><grid><origin>1 2</origin></grid></cloth>", "<origin> needs three numbers"},
  };
  const std::string out = dir_.path + "bad.sim_pc";
  for (const auto& t : cases) {
    const std::string desc = write("bad.xml", t.description);
    tool_result r = run_tool({"cloth", "create", out, desc});
    EXPECT_EQ(r.code, 1) << t.description;
    EXPECT_NE(r.err.find(t.reason), std::string::npos) << r.err;
    // All cases share this output path and nothing deletes it, so a file left by one case fails
    // this check in the later ones too.
    EXPECT_FALSE(std::ifstream(out).good()) << "nothing is written";
  }
  const std::string torn = write("torn.sim_pc", std::string(90, '\0'));
  tool_result r = run_tool({"cloth", "list", torn});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("torn.sim_pc"), std::string::npos) << r.err;
  // An unknown subcommand is a usage error and gives 2, where refused content gives 1.
  EXPECT_EQ(run_tool({"cloth", "fold", out}).code, 2);
}
