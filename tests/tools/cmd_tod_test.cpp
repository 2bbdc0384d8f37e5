#include <fstream>
#include <string>

#include "tests/tools/tool_run.h"

namespace {

class cmd_tod_test : public tool_dir_test {};

}  // namespace

TEST_F(cmd_tod_test, check_and_sample_a_district_file) {
  std::string file = write("t.dtodx",
                           "<r><fog_ground><key><time>10</time><value>1</value></key>"
                           "<key><time>30</time><value>3</value></key><key><time>48</time><value>9</value></key>"
                           "</fog_ground></r>");
  tool_result r = run_tool({"tod", "check", file});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("fog_ground keys: 10=1 30=3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ldr_max slots: 32 32"), std::string::npos);
  EXPECT_NE(r.err.find("\"fog_ground\""), std::string::npos) << r.err;  // the skipped key

  r = run_tool({"tod", "sample", file, "10"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("fog_ground: 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zenith: (0.858 0.819 0.658 3)\n"), std::string::npos);
}

TEST_F(cmd_tod_test, global_file_and_bad_arguments) {
  std::string file = write("g.gtodx", "<r><orbitals><orbital><name>sun</name></orbital></orbitals></r>");
  tool_result r = run_tool({"tod", "check", file});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("orbitals: 1\norbital 0: name \"sun\" map \"missing\""), std::string::npos) << r.out;
  r = run_tool({"tod", "sample", file, "6"});
  EXPECT_NE(r.out.find("orbital 0 \"sun\": direction ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" scale 0.1 colour (1 1 1) opacity 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(run_tool({"tod", "sample", file, "25"}).code, 2);
  EXPECT_EQ(run_tool({"tod", "check", write("bad.dtodx", "<r><unclosed></r>")}).code, 1);
  EXPECT_EQ(run_tool({"tod", "check", dir_.path + "none.dtodx"}).code, 2);
}
