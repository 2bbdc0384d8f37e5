// zvktool demo info reads the demo scene's records the game's way and prints them, names given
// where the writer's names are known; a damaged record is refused with exit code 1.
#include <fstream>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "tests/tools/tool_run.h"

namespace {

class cmd_demo_test : public tool_dir_test {
 protected:
  // Adds no separator, so dir_.path has to end in one for the file to land inside the directory.
  std::string path(const std::string& name) const { return dir_.path + name; }
};

TEST_F(cmd_demo_test, info_prints_the_scene_records_and_refuses_damaged_ones) {
  // Writes the files that the rows name and the cut copies start from, so it has to succeed before
  // anything else runs.
  ASSERT_EQ(run_command(tool_demo_main, {"scene", dir_.path}).code, 0);
  struct {
    const char* file;
    int code;
    const char* found;  // in stdout (code 0) or stderr
  } rows[] = {
      {"demo_box.cmrec", 0,
       "24 vertices of 24 bytes, 36 indices, 1 lods\n  lod 0: 1 sub-meshes, box -1 -1 -1 .. 1 1 1"},
      {"demo_ground.cmrec", 0, "box -40 -0.2 -40 .. 40 0 40"},
      {"demo_materials.matrec", 0, "4 materials\n  material 0: name \"demo_material_0\", shader \"mat_rigid\""},
      {"demo_materials.matrec", 0, "    vector \"Tint\": 0.85 0.2 0.15 1\n"},
      {"demo_box.gmrec", 2, "\n       zvktool demo info FILE"},
      {"cut.cmrec", 1, "cut.cmrec: "},
      {"cut.matrec", 1, "cut.matrec: material 0: "},
  };
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file(path("demo_box.cmrec").c_str(), bytes));
  std::ofstream(path("cut.cmrec"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 20);
  // With an empty cut.gmrec in place, the refusal of cut.cmrec can't be put down to that file
  // being absent.
  std::ofstream(path("cut.gmrec"), std::ios::binary) << "";
  // The buffer is used again, so cut.cmrec has to be written before this read.
  ASSERT_TRUE(read_whole_file(path("demo_materials.matrec").c_str(), bytes));
  // Twelve bytes are enough for the reader to get as far as the first material, which is why the
  // expected reason names material 0.
  std::ofstream(path("cut.matrec"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 12);
  for (const auto& row : rows) {
    tool_result r = run_command(tool_demo_main, {"info", path(row.file)});
    EXPECT_EQ(r.code, row.code) << row.file << "\n" << r.output;
    EXPECT_NE((row.code == 0 ? r.out : r.err).find(row.found), std::string::npos) << row.file << "\n" << r.output;
    // A refused file must leave stdout empty, with no half-printed record before the error.
    if (row.code != 0) {
      EXPECT_EQ(r.out, "") << row.file;
    }
  }
}

}  // namespace
