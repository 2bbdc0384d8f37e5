/*
 * Runs the morph command from a text description to binary files and back: what create writes is
 * judged by the text that list prints, so the two are tested together. The fixture's scratch
 * folder holds inputs and outputs, and later steps take files made by earlier ones, so exit codes
 * are asserted before such a file is used. Refused input is checked by exit code, by reason and by
 * the absence of an output file. The last test calls the description parser directly, because the
 * ids it checks are fields of morph_desc.
 */
#include <fstream>
#include <string>

#include "tests/tools/tool_run.h"
#include "tools/morph_writer.h"

namespace {

class cmd_morph_test : public tool_dir_test {};

}  // namespace

TEST_F(cmd_morph_test, list_prints_what_create_writes_for_both_kinds) {
  const std::string offsets = write("dent.txt",
                                    "kind 0  # a static morph\n"
                                    "vertices 3\n"
                                    "target dent\n"
                                    "offset 0 -0.25 0\n"
                                    "vertex 2 1 0 0\n");
  const std::string out0 = dir_.path + "dent.cmorph_pc";
  tool_result r = run_tool({"morph", "create", out0, offsets});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(std::ifstream(dir_.path + "dent.gmorph_pc").good()) << "the GPU side beside it";
  r = run_tool({"morph", "list", out0});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("kind: 0 (static offsets)\ntargets: 1\n"), std::string::npos) << r.out;
  // The offset line fills all three vertices and the vertex line replaces what it left there:
  // vertex 2 reads (1 0 0), not (1 -0.25 0).
  EXPECT_NE(r.out.find("vertices 3\n  vertex 0: (0 -0.25 0)\n  vertex 1: (0 -0.25 0)\n  vertex 2: (1 0 0)\n"),
            std::string::npos)
      << r.out;
  // Stream containers pack morphs as type 15, the GPU side in the prim of its CPU side.
  r = run_tool({"str2", "create", dir_.path + "dent.str2_pc", out0, dir_.path + "dent.gmorph_pc"});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_tool({"str2", "list", dir_.path + "dent.str2_pc"});
  EXPECT_NE(r.out.find("1 prims\ndent.cmorph_pc type 15 cpu "), std::string::npos) << r.out;
  // Two files went in and one prim came out; "gpu 0" would mean that the gmorph file was not
  // joined to it.
  EXPECT_EQ(r.out.find(" gpu 0\n"), std::string::npos) << r.out;

  const std::string targets = write("smile.txt",
                                    "kind 1\nvertices 10\n"
                                    "target smile\nvertex 4 0 0.5 0 0 1 0\nvertex 9 0 -0.25 0\n"
                                    "target frown\nscale 2 2 2\nvertex 1 0 0 1\n");
  const std::string out1 = dir_.path + "smile.cmorph_pc";
  r = run_tool({"morph", "create", out1, targets});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_tool({"morph", "list", out1});
  ASSERT_EQ(r.code, 0) << r.output;
  // Deltas are stored as 16-bit fractions of a per-axis scale. The largest y of smile is 0.5, so
  // that is its y scale, and axes without movement take 1. Then 0.5 becomes 32767, and -0.25
  // becomes -16383.5, rounded to -16384. Frown states a scale of 2, so its z of 1 is half of it:
  // 16384.
  EXPECT_NE(r.out.find("entries 2 scale (1 0.5 1)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry 0: vertex 4 delta (0 32767 0) normal (128 255 128)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry 1: vertex 9 delta (0 -16384 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry 0: vertex 1 delta (0 0 16384)"), std::string::npos) << r.out;
}

TEST_F(cmd_morph_test, bad_descriptions_and_damaged_files_fail_with_a_reason) {
  // The range cases sit just past the edge: with four vertices the last index is 3, and 4294967296
  // is one more than 32 bits hold. A missing target is known only at the end of the text, so that
  // reason has no line number.
  struct {
    const char* description;
    const char* reason;
  } cases[] = {
      {"vertices 4\ntarget a\n", "line 2: target NAME after kind and vertices"},
      {"kind 2\n", "line 1: kind 0 or 1"},
      {"kind 1\nvertices 4\ntarget a\nvertex 4 0 1 0\n", "line 4: vertex index past the mesh's vertices"},
      {"kind 0\nvertices 4\ntarget a\nscale 1 1 1\n", "line 4: scale X Y Z (kind 1)"},
      {"kind 0\nvertices 4\n", "no target"},
      {"kind 0\nvertices 4\nwobble\n", "line 3: a target statement first"},
      {"kind 1\nvertices 4\ntarget_id blink\n", "line 3: target_id N (32-bit)"},
      {"kind 1\nvertices 4\ntarget_id -16\n", "line 3: target_id N (32-bit)"},
      {"kind 1\nvertices 4\ntarget_id 4294967296\n", "line 3: target_id N (32-bit)"},
  };
  const std::string out = dir_.path + "bad.cmorph_pc";
  for (const auto& t : cases) {
    const std::string desc = write("bad.txt", t.description);
    tool_result r = run_tool({"morph", "create", out, desc});
    EXPECT_EQ(r.code, 1) << t.description;
    EXPECT_NE(r.err.find(t.reason), std::string::npos) << r.err;
    // The cases share this output path, so a file left by one would fail the later ones too.
    EXPECT_FALSE(std::ifstream(out).good()) << "nothing is written";
  }
  const std::string torn = write("torn.cmorph_pc", std::string(30, '\0'));
  tool_result r = run_tool({"morph", "list", torn});
  EXPECT_EQ(r.code, 1) << "a refused file is a failed run, not a usage error";
  EXPECT_NE(r.err.find("torn.cmorph_pc"), std::string::npos) << r.err;
  EXPECT_EQ(run_tool({"morph", "list", dir_.path + "x.sim_pc"}).code, 2);
}

// A target given by number keeps that number as its id (the face poses look targets up by pose id),
// beside a named target whose id is its name's checksum.
TEST(morph_desc_test, target_id_keeps_the_number) {
  morph_desc desc;
  std::string error;
  ASSERT_TRUE(
      morph_desc_build_text("kind 1\nvertices 4\ntarget_id 16\nvertex 1 0 0.1 0\n"
                            "target_id 35\nvertex 2 0 0.1 0\ntarget smile\nvertex 3 0 0.1 0\n",
                            &desc, &error))
      << error;
  ASSERT_EQ(desc.targets.size(), 3u);
  EXPECT_EQ(desc.targets[0].name_checksum, 16u);
  EXPECT_EQ(desc.targets[1].name_checksum, 35u);
  // The checksum's value is left open; the test asks only that the name gave a non-zero id.
  EXPECT_NE(desc.targets[2].name_checksum, 0u);
}
