// The glare table's radius and cone rules and its row limit, and the x-ray modes as the render world
// reads them.
#include <gtest/gtest.h>

#include <string>

#include "base/bitmap.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "effects/glares.h"
#include "effects/xray.h"
#include "render/scene/view_materials.h"

namespace {

// Builds one table row. `radius` goes inside the corona element and `extra` after it, directly
// under the glare. The red of 258 doesn't fit a byte on purpose: 258 - 256 = 2 is what the table
// should hold.
std::string glare(const std::string& name, const std::string& radius, const std::string& extra = "") {
  return "<Glare><Name>" + name +
         "</Name><Light_Color><R>258</R><G>1</G><B>2</B><A>3</A></Light_Color><Corona_Bitmap><Bitmap_File>"
         "<Filename>corona.tga</Filename></Bitmap_File><Rear_View>true</Rear_View><Intensity>0.75</Intensity>"
         "<Radius>" +
         radius + "</Radius></Corona_Bitmap>" + extra + "</Glare>";
}

// False means either that the text would not open as a table or that the reader reported a
// problem; in the second case the rows it accepted stay in the table. The document is closed on
// both results of the read.
bool read_glares(const std::string& rows) {
  xml_node* table = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
  if (!table) return false;
  const bool ok = glare_table_read(table, "glare test");
  xtbl_close(table);
  return ok;
}

class glare_test : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap_init();
    glare_table_reset();
  }
  void TearDown() override { glare_table_reset(); }
};

TEST_F(glare_test, a_fixed_radius_is_also_the_largest_and_the_cone_is_half_its_angle) {
  EXPECT_TRUE(read_glares(
      glare("fixed", "<Fixed_Radius>2.5</Fixed_Radius>") +
      glare("cone",
            "<Variable_Radius><Max>4</Max><Distance_Factor>0.1</Distance_Factor><Scale_Factor>2</Scale_Factor>"
            "<Diminish_Distance>50</Diminish_Distance></Variable_Radius>",
            "<Volumetric_Bitmap><Bitmap_File><Filename>cone.tga</Filename></Bitmap_File><Cone_Angle>60</Cone_Angle>"
            "<Volumetric_Height>3</Volumetric_Height></Volumetric_Bitmap>")))
      << thread_scratch_text();
  // Asserted, because the rows fetched below are dereferenced without a null check.
  ASSERT_EQ(glare_info_count(), 2);
  const glare_info* fixed = glare_info_from_index(0);
  EXPECT_FLOAT_EQ(fixed->fixed_radius, 2.5f);
  EXPECT_FLOAT_EQ(fixed->max_radius, 2.5f);
  EXPECT_FLOAT_EQ(fixed->scale_factor, 0.0f);
  // Without a volumetric element the row has bitmap -1 and a half angle of 180; the second row's
  // 60 degree cone is stored as 30.
  EXPECT_EQ(fixed->volumetric_bitmap, -1);
  EXPECT_FLOAT_EQ(fixed->cone_half_angle, 180.0f);
  EXPECT_EQ(fixed->light_color[0], 2);  // the low byte of 258
  EXPECT_EQ(fixed->rear_view, 1);       // read under "Corona_Bitmap"
  EXPECT_FLOAT_EQ(fixed->intensity, 0.75f);
  EXPECT_GE(fixed->corona_bitmap, 0);
  const glare_info* cone = glare_info_from_index(1);
  // A variable radius leaves the fixed one at 0 and takes its largest from Max.
  EXPECT_FLOAT_EQ(cone->fixed_radius, 0.0f);
  EXPECT_FLOAT_EQ(cone->max_radius, 4.0f);
  EXPECT_FLOAT_EQ(cone->diminish_distance, 50.0f);
  EXPECT_GE(cone->volumetric_bitmap, 0);
  EXPECT_FLOAT_EQ(cone->cone_half_angle, 30.0f);
  EXPECT_FLOAT_EQ(cone->volumetric_scale, 1.0f);
  glare_spare_list_reset();
  EXPECT_EQ(glare_spare_count(), GLARE_SPARE_RECORDS);
}

TEST_F(glare_test, more_than_64_rows_keep_the_first_64_and_report_the_rest) {
  std::string rows;
  // Makes 66 rows, g0 to g65. The read returns false because of the last two, yet g63 is kept as
  // the final row.
  for (int i = 0; i < GLARE_INFO_MAX + 2; ++i) rows += glare("g" + std::to_string(i), "<Fixed_Radius>1</Fixed_Radius>");
  EXPECT_FALSE(read_glares(rows));
  EXPECT_NE(std::string(thread_scratch_text()).find("64 rows"), std::string::npos) << thread_scratch_text();
  ASSERT_EQ(glare_info_count(), GLARE_INFO_MAX);
  EXPECT_STREQ(glare_info_from_index(GLARE_INFO_MAX - 1)->name, "g63");
}

TEST(xray, the_highest_active_mode_is_published_and_none_gives_the_plain_values) {
  rl_view_materials_clear();
  xray_init();  // no "xray_effect" material file: every slot stays 255
  for (int m = 0; m < XRAY_MODES; ++m) {
    EXPECT_EQ(xray_mode_get(m)->slot_a, XRAY_SLOT_NONE);
    EXPECT_EQ(xray_mode_get(m)->material_a, 0u);
  }
  xray_reset();
  EXPECT_EQ(xray_slot(0), XRAY_SLOT_NONE);
  EXPECT_EQ(rl_xray_values_get().enabled, 0);
  EXPECT_FLOAT_EQ(rl_xray_values_get().strength, 1.0f);
  EXPECT_EQ(rl_xray_values_get().show_friendly, 1);
  // The higher index wins, so mode 1 is published while mode 0 is active too. Setting the fields
  // changes nothing the render world sees until xray_select runs. With mode 1 switched off, the
  // next select falls back to mode 0 and its strength of 1.5.
  xray_mode_get(0)->active = 1;
  xray_mode_get(1)->active = 1;
  // Set by hand, since no material file filled the slots; xray_slot(1) must then return it for the
  // published mode.
  xray_mode_get(1)->slot_b = 7;
  xray_select();
  EXPECT_EQ(rl_xray_values_get().mode, 1);
  EXPECT_EQ(rl_xray_values_get().enabled, 1);
  EXPECT_FLOAT_EQ(rl_xray_values_get().strength, 0.3f);
  EXPECT_EQ(rl_xray_values_get().show_friendly, 1);
  EXPECT_EQ(xray_slot(1), 7);
  xray_mode_get(1)->active = 0;
  xray_select();
  EXPECT_FLOAT_EQ(rl_xray_values_get().strength, 1.5f);
  EXPECT_EQ(rl_xray_values_get().show_friendly, 0);
  xray_reset();
  EXPECT_EQ(rl_xray_values_get().mode, -1);
  // The view-material table refuses a 33rd entry.
  for (int i = 0; i < RL_VIEW_MATERIALS_MAX; ++i) EXPECT_EQ(rl_view_material_add(100u + i), i);
  // The adds before this returned 0 upwards, which also shows that the table was still empty after
  // the x-ray calls. This one finds it full and gets the none value instead of an index.
  EXPECT_EQ(rl_view_material_add(999u), RL_VIEW_MATERIAL_NONE);
  rl_view_materials_clear();
}

}  // namespace
