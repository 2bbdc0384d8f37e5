// zvktool mesh, material and rig: what create writes, list reads back with the game's readers;
// damaged files are refused with one line naming the file and exit code 1.
#include <fstream>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "characters/anim_rig_registry.h"
#include "tests/tools/tool_run.h"
#include "tools/mesh_writer.h"

namespace {

class cmd_mesh_test : public tool_dir_test {
 protected:
  std::string path(const std::string& name) const { return dir_.path + name; }
  // Looks for each text anywhere in stdout, so neither order nor whole lines are checked. A text
  // that ends in a space or newline also fixes where its number ends: "lods: 2\n" does not match
  // "lods: 20". Failures don't stop the loop, so all missing texts are reported at once.
  void expect_lines(const tool_result& r, const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
};

}  // namespace

TEST_F(cmd_mesh_test, list_shows_the_counts_of_every_kind_create_writes) {
  // The crate description pulls this file in by its bare name, so it must exist before the loop.
  // Its one four-cornered face becomes two triangles, which makes 4 vertices and 6 indices.
  write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  // The crate's totals add up from its shapes. The box has 8 vertices and 36 indices, the quad 4
  // and 6, and the triangle of lod 1 uses vertices already there and adds 3 indices: 8 + 4 = 12
  // and 36 + 6 + 3 = 45. In "36+6" the first number is the start and the second the count. Both
  // tags are called top, and both are kept.
  struct {
    // The extension has to suit the kind in the description, or create stops with a usage error.
    const char* file;
    std::string description;
    std::vector<std::string> lines;
  } cases[] = {
      {"crate.csmesh_pc",
       "kind static\nmaterial wood standard\ntexture wood_d.tga Diffuse_map\nvector Tint 1 1 1 1\n"
       "material iron standard\nsubmesh wood\nbox 0 0 0 1 1 1\nsubmesh iron\nobj quad.obj\n"
       "lod 0 1 0\nsubmesh wood\ntriangle 0 1 2\ntag top 0 1 0\ntag top 0 2 0 1 0 0 0 1 0 0 0 1\n",
       {"static mesh, magic 0xc0ffee11, version 4", "vertices: 12 ", "indices: 45 ", "lods: 2\n",
        "  sub-mesh 1: material 1 indices 36+6 vertices 8+4\n", "lod 1: centre (0 1 0)", "materials: 2\n",
        "  texture 0: wood_d.tga", "tags: 2\n", "tag 1: 0x", "at (0 2 0)"}},
      {"guy.ccmesh_pc",
       "kind character\nmaterial skin standard\nbox 0 0 0 1 2 1\nbone_map 0 1 2\nrecord24 0 0 0 0 0 10\n"
       "record40 0 0 0 0 0 0 0 0 1 1\nrecord40 0 0 0 0 0 0 0 0 1 1\n",
       {"character mesh, magic 0xfac351a9, version 3", "lods: 1\n", "materials: 1\n", "bone map: 3 entries\n",
        "24-byte records: 1, 40-byte records: 2\n"}},
      {"fern.cfmesh_pc",
       "kind foliage\nmaterial leaf foliage\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 0 1 2\n",
       {"foliage mesh, magic 0x0ff1c1a1, version 4", "vertices: 3 ", "indices: 3 ", "materials: 1\n"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string desc = write("d" + std::to_string(n++) + ".txt", c.description);
    tool_result r = run_tool({"mesh", "create", path(c.file), desc});
    ASSERT_EQ(r.code, 0) << r.output;
    r = run_tool({"mesh", "list", path(c.file)});
    ASSERT_EQ(r.code, 0) << r.output;
    expect_lines(r, c.lines);
  }
}

TEST_F(cmd_mesh_test, bad_descriptions_and_damaged_files_are_refused) {
  std::string desc = write("d.txt", "kind static\nsubmesh nothing\nbox 0 0 0 1 1 1\n");
  tool_result r = run_tool({"mesh", "create", path("x.csmesh_pc"), desc});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2: no material named nothing"), std::string::npos) << r.err;
  // A number that is not finite would become an unknown texture coordinate.
  desc = write("n.txt", "kind static\nlit\nvertex nan 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 0 1 2\n");
  r = run_tool({"mesh", "create", path("x.csmesh_pc"), desc});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 3: expected: vertex X Y Z"), std::string::npos) << r.err;
  // The description itself is good. Only the .ccmesh_pc extension is wrong for a static mesh,
  // which is why the code is 2, and the same text then succeeds as .csmesh_pc.
  desc = write("e.txt", "kind static\nbox 0 0 0 1 1 1\n");
  r = run_tool({"mesh", "create", path("x.ccmesh_pc"), desc});
  EXPECT_EQ(r.code, 2) << "the extension must be the kind's";
  ASSERT_EQ(run_tool({"mesh", "create", path("x.csmesh_pc"), desc}).code, 0);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file(path("x.csmesh_pc").c_str(), bytes));
  bytes.resize(bytes.size() - 20);
  std::ofstream(path("cut.csmesh_pc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // x.gsmesh_pc is the GPU half that belongs to x.csmesh_pc. With it gone, the uncut x.csmesh_pc
  // has to be refused too.
  std::remove(path("x.gsmesh_pc").c_str());
  for (const char* file : {"cut.csmesh_pc", "x.csmesh_pc"}) {
    r = run_tool({"mesh", "list", path(file)});
    EXPECT_EQ(r.code, 1) << file << ": a refused file is a failed run, not a usage error";
    EXPECT_EQ(r.out, "") << file;
    // Exactly one newline means that the whole refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The tool puts the full path in front, and the reader's own message after it has only the
    // bare file name.
    EXPECT_NE(r.err.find(path(file) + ": Failed to load rl data for " + file + ": its GPU half is missing"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(cmd_mesh_test, material_files_round_trip) {
  // A material file's description has no kind and no shapes, only material statements. The second
  // material has neither texture nor vector, so bare materials are covered as well.
  std::string desc = write("m.txt",
                           "material blood decal\ntexture blood_d.tga Diffuse_map 3\nvector Tint 1 0 0 1\n"
                           "material scorch decal\n");
  tool_result r = run_tool({"material", "create", path("blood.mat_pc"), desc});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_tool({"material", "list", path("blood.mat_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  expect_lines(r, {"magic 0xb01dface, version 1", "materials: 2\n", "  texture 0: blood_d.tga", "(1 0 0 1)"});
  write("bad.mat_pc", "not a material file at all, just text");
  r = run_tool({"material", "list", path("bad.mat_pc")});
  EXPECT_EQ(r.code, 1) << "a refused file is a failed run, not a usage error";
  EXPECT_NE(r.err.find("bad.mat_pc: Failed to load rl data for bad.mat_pc: not a material file"), std::string::npos)
      << r.err;
}

TEST_F(cmd_mesh_test, a_written_rig_registers_with_its_bone_count) {
  // A dash marks a bone without a parent. Each other bone names one declared above it, and the
  // bones are numbered in that order: root 0, spine 1, head 2.
  std::string desc = write("r.txt",
                           "bone root - 0 0 0\nbone spine root 0 1 0\nbone head spine 0 0.5 0\n"
                           "tag hat head 0 0.2 0\n");
  tool_result r = run_tool({"rig", "create", path("human.rig_pc"), desc});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_tool({"rig", "list", path("human.rig_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  // The offset is relative to the parent and the bind position adds up the chain: 0 for root, 1
  // for spine and 0.5 for head give a height of 1.5.
  expect_lines(r, {"name: human\n", "bones: 3 (base 3)\n", "bone 2: head parent 1 offset (0 0.5 0) bind (0 1.5 0)",
                   "tag 0: hat bone 2"});
  std::vector<uint8_t> image;
  ASSERT_TRUE(read_whole_file(path("human.rig_pc").c_str(), image));
  // The registry is shared by the whole process, so it is emptied first; otherwise the rig might
  // not get index 0, which is checked below.
  anim_rigs_clear();
  anim_rig* rig = anim_rig_register("human", image.data(), static_cast<uint32_t>(image.size()), true);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->bone_count, 3u);
  EXPECT_EQ(rig->bones[2].parent, 1);
  EXPECT_STREQ(rig->bones[1].name, "spine");
  // Registered as "human" and found as "HUMAN", so the lookup ignores case.
  EXPECT_EQ(anim_rig_index("HUMAN"), 0);
  // Leaves no rig behind for other tests, and none registered when image is shortened below.
  anim_rigs_clear();

  write("b.txt", "bone a - 0 0 0\nbone b c 0 0 0\n");
  r = run_tool({"rig", "create", path("x.rig_pc"), path("b.txt")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2: no bone named c before this one"), std::string::npos) << r.err;
  // Keeps the first 80 bytes of the good image, so the file begins correctly and then breaks off.
  image.resize(0x50);
  std::ofstream(path("cut.rig_pc"), std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 0x50);
  r = run_tool({"rig", "list", path("cut.rig_pc")});
  EXPECT_EQ(r.code, 1) << "a refused file is a failed run, not a usage error";
  EXPECT_NE(r.err.find("cut.rig_pc"), std::string::npos) << r.err;
}

TEST_F(cmd_mesh_test, skinned_vertices_carry_their_bones_and_list_prints_them) {
  // The bones get the numbers 0, 1 and 2 in this order. The weights statements below may use
  // either the name or the number, so "arm" and "1" are the same bone.
  write("rig.txt", "bone root - 0 0 0\nbone arm root 1 0 0\nbone hand arm 1 0 0\n");
  const std::string head = "kind character\nrig rig.txt\nmaterial skin standard\n";
  // Lit and shared vertices: both of vertex format 1, every vertex with its weights.
  for (const char* lit : {"", "lit\n"}) {
    std::string desc = write("s.txt", head + lit +
                                          "vertex 0 0 0\nweights root 1\nvertex 1 0 0\nweights 1 0.25 hand 0.75\n"
                                          "vertex 0 1 0\nweights arm 0.5 hand 0.3 0 0.2\ntriangle 0 1 2\n");
    tool_result r = run_tool({"mesh", "create", path("s.ccmesh_pc"), desc});
    ASSERT_EQ(r.code, 0) << r.output;
    r = run_tool({"mesh", "list", path("s.ccmesh_pc")});
    ASSERT_EQ(r.code, 0) << r.output;
    // The printed weights are steps of 1/255, not the numbers written. 0.25 and 0.75 become 64/255
    // = 0.251 and 191/255 = 0.749; 0.5, 0.3 and 0.2 become 128, 76 and 51. Each vertex's steps
    // still add up to 255. The bones stay in the order of the statement, so vertex 2 ends with
    // bone 0.
    expect_lines(r, {"vertices: 3 (stride 40, format 1)\n", "vertex 0: 0 1.000\n", "vertex 1: 1 0.251 2 0.749\n",
                     "vertex 2: 1 0.502 2 0.298 0 0.200\n"});
  }
  // A box's eight corners share the statement's weights.
  std::string desc = write("b.txt", head + "box 0 0 0 1 1 1\nweights hand 1\n");
  ASSERT_EQ(run_tool({"mesh", "create", path("b.ccmesh_pc"), desc}).code, 0);
  tool_result r = run_tool({"mesh", "list", path("b.ccmesh_pc")});
  // The first and last of the box's eight vertices stand for all of them; hand is bone 2.
  expect_lines(r, {"vertex 0: 2 1.000\n", "vertex 7: 2 1.000\n"});
}

TEST_F(cmd_mesh_test, bad_bone_weights_are_refused_with_their_line) {
  write("rig.txt", "bone root - 0 0 0\nbone arm root 1 0 0\n");
  const std::string head = "kind character\nrig rig.txt\nmaterial skin standard\nvertex 0 0 0\n";
  // Completes the mesh with two properly weighted vertices and a triangle, so that the line under
  // test is the only thing wrong.
  const std::string tail = "vertex 1 0 0\nweights 0 1\nvertex 0 1 0\nweights 0 1\ntriangle 0 1 2\n";
  // A sum may be off by 0.01: 0.5 + 0.48 = 0.98 and 0.6 + 0.415 = 1.015 are both too far out. Five
  // bone and weight pairs are refused as a malformed statement before the repeated bones are
  // noticed. A vertex without weights is found only once the text has been read, so that error has
  // no line number. The capsule fails on its radius of 0.
  struct {
    std::string text;
    const char* error;
  } cases[] = {
      {head + "weights 0 0.5 1 0.48\n" + tail, "line 5: the weights sum to 0.98, not 1"},
      {head + "weights 0 0.6 1 0.415\n" + tail, "line 5: the weights sum to 1.015, not 1"},
      {head + "weights 2 1\n" + tail, "line 5: bone 2 is past the rig's 2 bones"},
      {head + "weights leg 1\n" + tail, "line 5: no bone named leg in the rig"},
      {head + "weights 0 1.5 1 -0.5\n" + tail, "line 5: a weight is a number from 0 to 1: 1.5"},
      {head + "weights arm 0.5 1 0.5\n" + tail, "line 5: bone 1 is named twice"},
      {head + "weights 0 0.2 1 0.2 0 0.2 1 0.2 0 0.2\n" + tail, "line 5: expected: weights BONE WEIGHT"},
      {head + "weights 0 1\nweights 0 1\n" + tail, "line 6: the vertices have their weights already"},
      {head + "triangle 0 0 0\nweights 0 1\n" + tail, "line 6: weights must follow"},
      {"kind character\nvertex 0 0 0\nweights 0 1\n", "line 3: weights before any rig statement"},
      {"kind character\nrig missing.txt\n", "line 2: cannot read missing.txt"},
      {head + tail, "vertex 0 has no weights"},
      {"kind static\nrig rig.txt\nbox 0 0 0 1 1 1\nweights 0 1\n", "bone weights are for character meshes"},
      {"capsule 0 0 0 0 1 0 0\n", "line 1: expected: capsule X0 Y0 Z0 X1 Y1 Z1 RADIUS"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string desc = write("d" + std::to_string(n++) + ".txt", c.text);
    // The same extension serves the static case too. Its weights are refused while the description
    // is handled, so the result is 1 and not the 2 of a wrong extension.
    tool_result r = run_tool({"mesh", "create", path("x.ccmesh_pc"), desc});
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\n" << r.err;
  }
  // Within 0.01 of 1 is accepted, and the bone map's further bones extend the skeleton.
  std::string desc = write("ok.txt",
                           "kind character\nrig rig.txt\nbone_map 0 1 0 0\nbox 0 0 0 1 1 1\n"
                           "weights 0 0.5 3 0.495\n");
  tool_result r = run_tool({"mesh", "create", path("ok.ccmesh_pc"), desc});
  EXPECT_EQ(r.code, 0) << r.output;
}

// A variant of a mesh reads its base in place and changes a material's tint: the base's vertices,
// its other materials as they were; bad includes and tints are refused with their line.
TEST_F(cmd_mesh_test, a_variant_includes_its_base_and_changes_one_tint) {
  write("base.txt",
        "kind static\nmaterial shirt standard\nvector Tint 1 0 0 1\nmaterial skin standard\n"
        "submesh shirt\nbox 0 0 0 1 1 1\nsubmesh skin\nbox 0 1 0 1 2 1\n");
  // Covers both uses of tint: shirt already has a Tint of 1 0 0 1 that must be replaced, and skin
  // has none, so it gets a new one.
  std::string desc = write("variant.txt", "include base.txt\ntint shirt 0 0 1 1\ntint skin 1 0.5 0 1\n");
  tool_result r = run_tool({"mesh", "create", path("v.csmesh_pc"), desc});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_tool({"mesh", "list", path("v.csmesh_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  // Two boxes of 8 vertices each give the 16, so the include brought in both shapes once.
  expect_lines(r, {"vertices: 16 ", "materials: 2\n", "(0 0 1 1)", "(1 0.5 0 1)"});
  EXPECT_EQ(r.out.find("(1 0 0 1)"), std::string::npos) << "the base's tint is replaced\n" << r.out;
  // Includes itself, so only the limit on nesting ends the reading.
  write("loop.txt", "include loop.txt\n");
  write("broken.txt", "kind static\nbox 0 0 0 1 1\n");
  write("rig.txt", "bone root - 0 0 0\n");
  write("skinned.txt", "kind character\nrig rig.txt\nmaterial skin standard\nbox 0 0 0 1 1 1\nweights 0 1\n");
  // An error inside an included file gives both places: the line of the include, then the file and
  // its own line. "../base.txt" is refused because of its form, before any look for the file. The
  // last case shows that weights can't reach back to a box that came from an include.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"include base.txt\ntint hat 0 0 1 1\n", "line 2: no material named hat"},
      {"include base.txt\ntint shirt 0 0 1\n", "line 2: expected: tint MATERIAL X Y Z W"},
      {"tint shirt 0 0 1 1\n", "line 1: no material named shirt"},
      {"include missing.txt\n", "line 1: cannot read missing.txt"},
      {"include ../base.txt\n", "line 1: include names a file beside the description: ../base.txt"},
      {"include loop.txt\n", "includes nest more than 4 deep at loop.txt"},
      {"include broken.txt\n", "line 1: broken.txt: line 2: expected: box X0 Y0 Z0 X1 Y1 Z1"},
      {"include skinned.txt\nweights 0 1\n", "line 2: weights must follow"},
  };
  int n = 0;
  for (const auto& c : cases) {
    desc = write("bad" + std::to_string(n++) + ".txt", c.text);
    r = run_tool({"mesh", "create", path("x.csmesh_pc"), desc});
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\n" << r.err;
  }
}

// Sky shapes: every triangle of a dome, a bowl and a ridge faces the centre (the viewer inside
// sees them all), the ridge's tops stay between its two heights and the same seed draws the same
// skyline; bad counts are refused with their line.
TEST(mesh_geometry_sky, domes_bowls_and_ridges_face_the_centre) {
  // A dome or bowl of 8 sides and 3 rings has 8 * 3 vertices and one more at the tip, 25 in all. A
  // ridge has a bottom and a top vertex for each side, 16. The height isn't used for the ridge,
  // which takes its own two below.
  struct {
    const char* shape;
    float height;
    size_t vertices;
  } cases[] = {{"dome", 100.0f, 8 * 3 + 1}, {"bowl", -30.0f, 8 * 3 + 1}, {"ridge", 0.0f, 2 * 8}};
  // Away from the origin on all three axes, so a shape that leaves out the centre, or mixes up its
  // axes, fails the checks.
  const vector3 centre{5.0f, 2.0f, -3.0f};
  for (const auto& c : cases) {
    mesh_geometry g;
    const bool ridge = std::string(c.shape) == "ridge";
    ASSERT_TRUE(ridge ? g.add_ridge(centre, 50.0f, -10.0f, 4.0f, 12.0f, 8, 7)
                      : g.add_dome(centre, 50.0f, c.height, 8, 3))
        << c.shape;
    EXPECT_EQ(g.positions.size(), c.vertices) << c.shape;
    ASSERT_FALSE(g.indices.empty());
    // Written as t + 2 < size because size() is unsigned: with fewer than two indices, size() - 2
    // would wrap to a huge number.
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
      const vector3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]], d = g.positions[g.indices[t + 2]];
      const vector3 to_centre = centre - (a + b + d) * (1.0f / 3.0f);
      // The cross product gives the side the triangle faces, and a positive dot product means that
      // side is towards the centre. Zero fails as well, so a triangle without area is caught.
      EXPECT_GT(vector3_dot(vector3_cross(b - a, d - a), to_centre), 0.0f) << c.shape << " triangle " << t / 3;
    }
    if (!ridge) continue;
    mesh_geometry again;
    ASSERT_TRUE(again.add_ridge(centre, 50.0f, -10.0f, 4.0f, 12.0f, 8, 7));
    for (size_t v = 0; v < g.positions.size(); ++v) {
      EXPECT_FLOAT_EQ(g.positions[v].y, again.positions[v].y);
      // Bottom and top vertices alternate, and the odd ones are the tops. Their heights count from
      // the centre, so with centre.y = 2 they must lie between 6 and 14.
      if (v % 2 == 1) {
        EXPECT_TRUE(g.positions[v].y >= centre.y + 4.0f && g.positions[v].y <= centre.y + 12.0f);
      }
    }
  }
  mesh_geometry g;
  EXPECT_FALSE(g.add_dome(centre, 50.0f, 10.0f, 2, 3));  // fewer than three sides
  EXPECT_FALSE(g.add_ridge(centre, 50.0f, 0.0f, 1.0f, 2.0f, 2, 1));
}

TEST_F(cmd_mesh_test, sky_shapes_are_written_and_bad_ones_refused) {
  // The second dome has a height of -100 and so is a bowl below the first. There is no kind line,
  // and the text is still accepted for a .csmesh_pc file.
  std::string desc = write("sky.txt",
                           "lit\nmaterial sky zvk-skybox\ndome 0 0 0 500 100 16 4\ndome 0 0 0 500 -100 16 2\n"
                           "ridge 0 0 0 480 -100 4 12 32 9\n");
  ASSERT_EQ(run_tool({"mesh", "create", path("sky.csmesh_pc"), desc}).code, 0);
  // The cases are two sides where three are needed, a dome without its RINGS number, and a seed
  // below zero. All of them get the statement's usage as the reason.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"dome 0 0 0 500 100 2 4\n", "line 1: expected: dome X Y Z RADIUS HEIGHT SIDES RINGS"},
      {"dome 0 0 0 500 100 16\n", "line 1: expected: dome X Y Z RADIUS HEIGHT SIDES RINGS"},
      {"ridge 0 0 0 480 -100 4 12 32 -1\n", "line 1: expected: ridge X Y Z RADIUS BOTTOM LOW HIGH SIDES SEED"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string bad = write("s" + std::to_string(n++) + ".txt", c.text);
    tool_result r = run_tool({"mesh", "create", path("x.csmesh_pc"), bad});
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\n" << r.err;
  }
}

// The files keep only their materials' and shaders' hashes: "list" names those that the names list
// beside the file holds (written by the content build from the descriptions) and leaves the others
// as hashes; the material files are named alike.
TEST_F(cmd_mesh_test, list_names_materials_and_shaders_from_the_names_list_beside_the_file) {
  // crate_iron and its shader mat_odd are left out of the names list below on purpose, to show
  // what happens to a name the list lacks.
  const std::string desc = write("crate.txt",
                                 "kind static\nmaterial crate_wood mat_rigid\nmaterial crate_iron mat_odd\n"
                                 "submesh crate_wood\nbox 0 0 0 1 1 1\nsubmesh crate_iron\nbox 0 1 0 1 2 1\n");
  const std::string decal = write("scorch.txt", "material scorch mat_decal\ntexture scorch_d.tga Diffuse_map\n");
  ASSERT_EQ(run_tool({"mesh", "create", path("crate.csmesh_pc"), desc}).code, 0);
  ASSERT_EQ(run_tool({"material", "create", path("scorch.mat_pc"), decal}).code, 0);
  // Has to run before the names list is written: it shows that the mesh file alone gives only
  // hashes.
  tool_result before = run_tool({"mesh", "list", path("crate.csmesh_pc")});
  EXPECT_NE(before.out.find("material 0: name 0x"), std::string::npos) << before.out;
  // Each line pairs a material with its shader. The one list serves both the mesh and the material
  // file, since they lie in the same directory.
  write("zvk_material_names.txt", "crate_wood mat_rigid\nscorch mat_decal\n");
  tool_result r = run_tool({"mesh", "list", path("crate.csmesh_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  // A known name is printed with its hash still behind it in brackets, while material 1 shows the
  // hash alone.
  expect_lines(r, {"material 0: name \"crate_wood\" (0x", ") shader \"mat_rigid\" (0x", "material 1: name 0x"});
  EXPECT_EQ(r.out.find("mat_odd"), std::string::npos) << r.out;
  r = run_tool({"material", "list", path("scorch.mat_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  expect_lines(r, {"material 0: name \"scorch\" (0x", ") shader \"mat_decal\" (0x"});
}
