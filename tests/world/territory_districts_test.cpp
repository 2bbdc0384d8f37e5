// A level's districts from the territory table: the default district outside the listed cells, and
// each of the territory's districts with the table's values over the cells of its grid items.
#include <gtest/gtest.h>

#include <string>

#include "base/mempool_registry.h"
#include "base/message.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/territories.h"
#include "world/zone_grid.h"

namespace {

// Harbour covers 0707 and 0708, hills 0807, and neither lists 0808, which leaves that cell to the
// default district. Hills has no Morale_max, so that the default maximum can be checked.
const char* const TABLE =
    "<root><Table><Territory><Name>coast</Name><Districts>"
    "<District><Name>harbour</Name><Control>20</Control><Control_max>100</Control_max><Morale>400</Morale>"
    "<Morale_max>800</Morale_max><District_Flags><Flag>allow_ambient_cough</Flag></District_Flags>"
    "<thumbnail><Filename>thumb_harbour.tga</Filename></thumbnail>"
    "<grid_index><Grid_item><index>0707</index></Grid_item><Grid_item><index>0708</index></Grid_item></grid_index>"
    "</District>"
    "<District><Name>hills</Name><Control>0</Control><Control_max>150</Control_max><Morale>50</Morale>"
    "<grid_index><Grid_item><index>0807</index></Grid_item></grid_index></District>"
    "</Districts></Territory></Table></root>";

// The centre of zone cell (column, row).
vector3 cell_centre(int column, int row) {
  bbox box;
  zone_cell_box(column, row, &box);
  // The midpoint keeps the position off the cell's borders, where it could count as a neighbour's.
  return (box.min + box.max) * 0.5f;
}

// These tests run on the program's own territory table. A main table that is already loaded isn't
// replaced by another load, so the reset has to come before the load or an earlier test's
// territories would stay.
class territory_districts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(named_pools_create()) << thread_scratch_text();
    territories_reset();
    ASSERT_TRUE(territories_load(-1, TABLE)) << thread_scratch_text();
  }
  void TearDown() override {
    district_stand_in_clear();
    territories_reset();
  }
};

TEST_F(territory_districts, the_districts_carry_the_tables_values_over_their_cells) {
  // The level's name is matched in any case; the table spells it "coast".
  ASSERT_TRUE(districts_level_start("COAST")) << thread_scratch_text();
  // The two listed districts and the default one.
  ASSERT_EQ(district_count(), 3);
  // Cells (7, 8) and (8, 7) belong to different districts, so swapping column and row anywhere on
  // the way would show here.
  const uint32_t harbour = district_handle_at(cell_centre(7, 8));
  const uint32_t hills = district_handle_at(cell_centre(8, 7));
  EXPECT_STREQ(district_name(harbour), "harbour");
  EXPECT_EQ(district_handle_at(cell_centre(7, 7)), harbour);
  EXPECT_STREQ(district_name(hills), "hills");
  EXPECT_EQ(district_handle_at(cell_centre(8, 8)), district_default_handle()) << "a cell no district lists";
  EXPECT_STREQ(district_name(district_default_handle()), "default");

  EXPECT_EQ(district_morale(harbour), 400.0f);
  EXPECT_EQ(district_morale_max(harbour), 800.0f);
  EXPECT_EQ(district_control(harbour), 20.0f);
  // Control 20 over a maximum of 100 gives 0.2.
  EXPECT_FLOAT_EQ(district_viz_control_ratio(harbour), 0.2f);
  EXPECT_EQ(district_morale(hills), 50.0f);
  EXPECT_EQ(district_morale_max(hills), 1000.0f) << "the table's default maximum";
  EXPECT_EQ(district_control_max(hills), 150.0f);
  EXPECT_TRUE(district_allows_ambient_cough(harbour));
  EXPECT_FALSE(district_allows_ambient_cough(hills));
  EXPECT_EQ(district_morale(district_default_handle()), 500.0f) << "the default district keeps the stand-in's";

  // The records are the level's own: writing them leaves the table alone, and they hold nothing of
  // the table's storage.
  const district_info* record = district_record(harbour);
  // In the table harbour is linked to hills and has a thumbnail. The level's copy clears both
  // pointers, so it can't lead back into the table's memory.
  EXPECT_EQ(record->next, nullptr);
  EXPECT_EQ(record->thumbnail, nullptr);
  ASSERT_TRUE(district_set_morale(harbour, 10.0f));
  // Districts keep file order, so the head of the list is harbour, the district just written.
  EXPECT_EQ(territory_from_name("coast")->districts->morale, 400.0f);
  EXPECT_EQ(district_morale(harbour), 10.0f);

  // A new level starts from the table again.
  ASSERT_TRUE(districts_level_start("coast"));
  // The handle is looked up again from the position instead of being kept across the level start.
  EXPECT_EQ(district_morale(district_handle_at(cell_centre(7, 8))), 400.0f);
}

// A false return doesn't mean there are no districts: the default one is still set up and covers
// the cells, so position lookups go on giving a valid handle. The message names the territory that
// wasn't found.
TEST_F(territory_districts, a_territory_not_in_the_table_keeps_the_default_district) {
  EXPECT_FALSE(districts_level_start("inland"));
  EXPECT_NE(std::string(thread_scratch_text()).find("inland"), std::string::npos) << thread_scratch_text();
  ASSERT_EQ(district_count(), 1);
  EXPECT_EQ(district_handle_at(cell_centre(7, 8)), district_default_handle());
  EXPECT_EQ(district_morale(district_default_handle()), 500.0f);
}

}  // namespace
