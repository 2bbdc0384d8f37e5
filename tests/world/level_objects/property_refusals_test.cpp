// Zone-object properties that are not finite: refused by the shared readers, and said with the zone
// file and the object while a zone loads (outside a load the reason stays in the buffer alone).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/region_shapes.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_load_source.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

std::vector<std::string> g_said;

struct said_lines {
  said_lines() {
    g_said.clear();
    debug_set_sink([](const char* line) { g_said.push_back(line); });
  }
  ~said_lines() { debug_set_sink(nullptr); }
};

TEST(property_refusals, a_value_that_is_not_finite_is_said_with_the_zone_file_and_the_object) {
  said_lines said;
  const float nan = std::nanf(""), inf = INFINITY;
  prop_block block;
  ASSERT_TRUE(prop_block_set_value(&block, pk_warning_radius.hash, &nan, 4));
  const float bb[6] = {0, 0, 0, inf, 1, 1};
  ASSERT_TRUE(prop_block_set_value(&block, pk_bb.hash, bb, 24));
  float radius = 7.0f, box[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(level_object_read_float(&block, pk_warning_radius, &radius));
  EXPECT_EQ(radius, 7.0f);
  EXPECT_TRUE(g_said.empty()) << "outside a load only the buffer holds it: " << g_said[0];
  {
    const object_load_source_scope loading("zone file \"demo_08_08.zvkzone_pc\"");
    object_load_source_set_object(0x880001c0u);
    EXPECT_FALSE(level_object_read_float(&block, pk_warning_radius, &radius));
    EXPECT_FALSE(level_object_read_finite(&block, pk_bb, box, 6));
  }
  EXPECT_EQ(box[3], 9.0f) << "a refused box is not written";
  ASSERT_EQ(g_said.size(), 2u);
  for (const std::string& line : g_said) {
    EXPECT_NE(line.find("zone file \"demo_08_08.zvkzone_pc\", object 0x880001c0"), std::string::npos) << line;
  }
  EXPECT_NE(g_said[0].find(std::string("\"") + pk_warning_radius.name + "\""), std::string::npos) << g_said[0];
  EXPECT_NE(g_said[1].find(std::string("\"") + pk_bb.name + "\": a value is not finite"), std::string::npos)
      << g_said[1];
  EXPECT_EQ(object_load_source_file(), nullptr) << "the scope ends with the load";
}

// A box that is there and not finite refuses a restricted area (it was taken as no box, and the
// area's polygons as none) and gives a region no box.
TEST(property_refusals, a_box_that_is_not_finite_refuses_the_area_and_the_region) {
  const float bb[6] = {0, 0, 0, std::nanf(""), 1, 1};
  prop_block block;
  ASSERT_TRUE(prop_block_set_value(&block, pk_bb.hash, bb, 24));
  EXPECT_EQ(restricted_area_block_check(&block), 0);
  EXPECT_NE(std::string(thread_scratch_text()).find("not finite"), std::string::npos) << thread_scratch_text();
  bbox out{{5, 5, 5}, {6, 6, 6}};
  EXPECT_FALSE(region_read_box(&block, &out, false));
  const float good[6] = {0, 0, 0, 2, 2, 2};
  ASSERT_TRUE(prop_block_set_value(&block, pk_bb.hash, good, 24));
  EXPECT_GT(restricted_area_block_check(&block), 0);
  EXPECT_TRUE(region_read_box(&block, &out, false));
  EXPECT_EQ(out.max.x, 2.0f);
}

}  // namespace
