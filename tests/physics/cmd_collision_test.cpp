// `zvktool collision`: a block written from a description loads into the shapes it describes.
#include <fstream>

#include "base/whole_file.h"
#include "physics/collision_model.h"
#include "physics/mesh_shape.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "tests/physics/collision_fixture.h"
#include "tests/tools/tool_run.h"

namespace {

// Five top-level shapes, one of each kind, in the order the test checks them: loaded index i is
// compared with entry i of the type and maxima tables, so moving or adding a shape here means
// changing those too. The sphere and box inside the list are its children and do not add to the
// count of five.
const char k_description[] = R"(<collision>
  <shape><kind>box</kind><half_extents>1 0.5 2</half_extents></shape>
  <shape><kind>capsule</kind><a>0 0 0</a><b>0 2 0</b><radius>0.25</radius></shape>
  <shape>
    <kind>mesh</kind>
    <vertices>-5 0 -5  5 0 -5  5 0 5  -5 0 5</vertices>
    <triangles>0 1 2  0 2 3</triangles>
  </shape>
  <shape><kind>height_field</kind><width>2</width><depth>2</depth><scale>4 1 4</scale><heights>0 1 1 2</heights></shape>
  <shape>
    <kind>list</kind>
    <child><position>0 1 0</position><filter_info>0x60016</filter_info>
      <shape><kind>sphere</kind><radius>0.5</radius></shape></child>
    <child><position>3 0 0</position><orientation>0 0 -1 0 1 0 1 0 0</orientation>
      <shape><kind>box</kind><half_extents>1 1 1</half_extents><convex_radius>0</convex_radius></shape></child>
  </shape>
</collision>
)";

using cmd_collision_test = physics_shape_test;

TEST_F(cmd_collision_test, created_block_loads_into_the_described_shapes) {
  scratch_dir dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the tool opens it.
  std::ofstream(dir.path + "desc.xml") << k_description;
  tool_result r = run_tool({"collision", "create", dir.path + "out.bin", dir.path + "desc.xml"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> block;
  ASSERT_TRUE(read_whole_file((dir.path + "out.bin").c_str(), block));
  int indices[8];
  uint32_t size = 0, count = 0;
  ASSERT_TRUE(physkit_packfile_load(block.data(), block.size(), indices, 8, &size, &count)) << thread_message();
  // An ASSERT, because the code below reads indices[0] to indices[4], and a short load would leave
  // some of them unset.
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(size, block.size());
  const int types[] = {KIT_SHAPE_BOX, KIT_SHAPE_CAPSULE, KIT_SHAPE_BV_TREE, KIT_SHAPE_HEIGHT_FIELD, KIT_SHAPE_LIST};
  // Upper corners worked out from the description. The capsule reaches 2 + 0.25 = 2.25 in y; the 2
  // x 2 height field spans one cell of 4 and rises to 2 x 1 = 2; the list gets x from its box (3 +
  // 1 = 4) and y from its sphere (1 + 0.5 = 1.5).
  const kit_vec3 maxima[] = {{1.01f, 0.51f, 2.01f}, {0.25f, 2.25f, 0.25f}, {5.0f, 0.0f, 5.0f}, {4.0f, 2.0f, 4.0f},
                             {4.0f, 1.5f, 1.0f}};
  for (int i = 0; i < 5; ++i) {
    kit_shape* shape = shape_registry_get(indices[i]);
    ASSERT_EQ(kit_shape_type(shape), types[i]) << i;
    kit_vec3 min, max;
    ASSERT_TRUE(kit_shape_get_aabb(shape, kit_transform{}, 0.0f, &min, &max));
    EXPECT_NEAR(max.x, maxima[i].x, 0.02f) << i;
    EXPECT_NEAR(max.y, maxima[i].y, 0.02f) << i;
    EXPECT_NEAR(max.z, maxima[i].z, 0.02f) << i;
  }
  EXPECT_EQ(kit_shape_list_child_filter_info(shape_registry_get(indices[4]), 0), 0x60016u);

  // A ray down onto the mesh hits its floor; one beside it misses.
  kit_body_info info;
  info.shape = shape_registry_get(indices[2]);
  info.motion_type = KIT_MOTION_FIXED;
  kit_object_id body = kit_body_create(info);
  ASSERT_NE(body, KIT_NO_OBJECT) << kit_last_error();
  // One ray over each triangle, (4, -4) in 0 1 2 and (-4.5, 4.5) in 0 2 3, so losing either one
  // fails the test; x = 5.5 lies just past the edge at 5.
  struct {
    kit_vec3 from;
    bool hits;
  } rays[] = {{{4.0f, 2.0f, -4.0f}, true}, {{-4.5f, 2.0f, 4.5f}, true}, {{5.5f, 2.0f, 0.0f}, false}};
  for (const auto& ray : rays) {
    kit_ray_input input;
    input.from = ray.from;
    input.to = {ray.from.x, -2.0f, ray.from.z};
    kit_closest_ray_collector hit;
    kit_body_ray_cast(body, input, &hit);
    ASSERT_EQ(hit.has_hit(), ray.hits);
    if (ray.hits) {
      // From y = 2 down to y = -2 the floor at y = 0 is half way: 2 / 4 = 0.5.
      EXPECT_NEAR(hit.hit.fraction, 0.5f, 0.01f);
    }
  }
  kit_object_remove_reference(body);

  r = run_tool({"collision", "info", dir.path + "out.bin"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("shape 2: mesh vertices 4 triangles 2 bbox"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("child 0: position 0 1 0 filter_info 0x00060016"), std::string::npos) << r.out;
}

TEST_F(cmd_collision_test, bad_descriptions_and_blocks_fail_without_output) {
  scratch_dir dir;
  // One reason to refuse in each: an unknown kind, two numbers where three are needed, a triangle
  // index of 3 when three vertices allow only 0 to 2, and a list without children.
  const char* bad[] = {
      "<collision><shape><kind>cone</kind></shape></collision>",
      "<collision><shape><kind>box</kind><half_extents>1 2</half_extents></shape></collision>",
      "<collision><shape><kind>mesh</kind><vertices>0 0 0 1 0 0 0 0 1</vertices><triangles>0 1 3</triangles>"
      "</shape></collision>",
      "<collision><shape><kind>list</kind></shape></collision>",
  };
  for (const char* text : bad) {
    std::ofstream(dir.path + "bad.xml") << text;
    tool_result r = run_tool({"collision", "create", dir.path + "bad.out", dir.path + "bad.xml"});
    EXPECT_EQ(r.code, 1) << text;
    EXPECT_FALSE(std::ifstream(dir.path + "bad.out").good()) << text;
  }
  std::ofstream(dir.path + "junk.bin") << "not a block at all";
  EXPECT_EQ(run_tool({"collision", "info", dir.path + "junk.bin"}).code, 1);
}

}  // namespace
