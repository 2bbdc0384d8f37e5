// The elevated road segments of a loaded zone: with no terrain under it every segment of a road
// counts as elevated (the height query fails); the parameter test excludes a segment's first
// point and includes its second; the list follows the zone out when it unloads.
#include <gtest/gtest.h>

#include "ai/population/elevated_roads.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/world_zone.h"

namespace {

class elevated_roads_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    elevated_segments_clear();
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
  }
  void TearDown() override {
    elevated_segments_clear();
    road_world::TearDown();
  }
};

TEST_F(elevated_roads_test, segments_over_no_terrain_are_elevated_until_the_zone_unloads) {
  object_path_road* r = straight(10.0f, 40.0f, 5.0f, 4);
  ASSERT_NE(r, nullptr);
  elevated_segments_update();
  ASSERT_EQ(elevated_segment_count(), 3);
  const elevated_road_segment* s = elevated_segment_at(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first, 1);
  EXPECT_EQ(s->second, 2);
  EXPECT_NEAR(s->centre.x, 25.0f, 0.01f);
  // Half of the 10 m segment plus the 4 m half-width, squared.
  EXPECT_NEAR(s->radius_sq, 81.0f, 0.1f);
  EXPECT_TRUE(road_segment_is_elevated(r->handle, 0));
  EXPECT_FALSE(road_position_is_elevated(r->handle, 0.0f)) << "a segment's first point is not inside it";
  EXPECT_TRUE(road_position_is_elevated(r->handle, 0.5f));
  EXPECT_TRUE(road_position_is_elevated(r->handle, 3.0f));
  EXPECT_FALSE(road_position_is_elevated(r->handle, 3.5f));
  zone_->state = ZONE_STATE_NOT_LOADED;
  EXPECT_FALSE(road_position_is_elevated(r->handle, 0.5f)) << "the zone's segments left with it";
  EXPECT_EQ(elevated_segment_count(), 0);
}

}  // namespace
