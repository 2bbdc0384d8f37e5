// What the map shows besides the icons: the GPS target set and cleared, the patrols' paths with
// their styles in a list that refuses when full, the minimap's static zone, and the full-screen
// map's opening with its tool tip; a new world clears them all.
#include <gtest/gtest.h>

#include <cstring>

#include "ui/map_overlays.h"

namespace {

// Each test starts and ends with the overlays cleared, because the code under test keeps its state
// outside the fixture. A GPS target or patrol path left behind would otherwise still be there for
// the next test in the same process.
class map_overlays_test : public ::testing::Test {
 protected:
  void SetUp() override { map_overlays_clear(); }
  void TearDown() override { map_overlays_clear(); }
};

TEST_F(map_overlays_test, the_gps_target_is_the_last_point_set_until_cleared) {
  vector3 at{1.0f, 2.0f, 3.0f};
  EXPECT_FALSE(gps_target_is(&at));
  EXPECT_EQ(at.x, 1.0f) << "no target leaves the point alone";
  gps_marker_set({60.0f, 10.0f, -54.0f});
  gps_marker_set({95.0f, 10.0f, -85.0f});
  ASSERT_TRUE(gps_target_is(&at));
  EXPECT_EQ(at.x, 95.0f);
  EXPECT_EQ(at.z, -85.0f);
  // One clear after two sets must leave no target, so the second point replaced the first instead
  // of being stacked on it.
  gps_marker_clear();
  EXPECT_FALSE(gps_target_is(nullptr));
}

TEST_F(map_overlays_test, patrol_paths_keep_their_style_and_a_full_list_refuses) {
  EXPECT_TRUE(map_patrol_path_add(0x88000058, MAP_PATROL_STYLE_VIZ));
  EXPECT_TRUE(map_patrol_path_add(0x88000058, MAP_PATROL_STYLE_KORRID));
  EXPECT_EQ(map_patrol_path_style(0x88000058), MAP_PATROL_STYLE_KORRID) << "one path, its style changed";
  EXPECT_FALSE(map_patrol_path_add(0x78000018, 2)) << "no such style";
  EXPECT_FALSE(map_patrol_path_add(OBJECT_HANDLE_NONE, 0));
  // The count starts at 1 because 0x88000058 already holds a place; its second add took no other,
  // so MAP_PATROL_PATHS_MAX - 1 more paths fill the list exactly.
  for (int i = 1; i < MAP_PATROL_PATHS_MAX; ++i) ASSERT_TRUE(map_patrol_path_add(0x1000 + i, 0)) << i;
  EXPECT_FALSE(map_patrol_path_add(0x78000018, 0)) << "the list is full";
  map_patrol_path_remove(0x88000058);
  // No path reads as -1, since 0 is a valid style.
  EXPECT_EQ(map_patrol_path_style(0x88000058), -1);
  EXPECT_TRUE(map_patrol_path_add(0x78000018, 0));
  // This is the last path of the filling loop, so it shows that the removal and the add after it
  // did not cost the list its tail.
  EXPECT_EQ(map_patrol_path_style(0x1000 + MAP_PATROL_PATHS_MAX - 1), 0) << "the others stay";
}

TEST_F(map_overlays_test, the_static_zone_the_switch_and_the_full_screen_map_are_kept_until_a_new_world) {
  // Starts at -1 so that the 0 below proves the call writes the radius even when there is no zone.
  float radius = -1.0f;
  EXPECT_EQ(minimap_static_zone(&radius), OBJECT_HANDLE_NONE);
  EXPECT_EQ(radius, 0.0f);
  minimap_static_zone_set(0x88000010, 40.0f);
  EXPECT_EQ(minimap_static_zone(&radius), 0x88000010u);
  EXPECT_EQ(radius, 40.0f);
  minimap_static_zone_set(OBJECT_HANDLE_NONE, 40.0f);
  EXPECT_EQ(minimap_static_zone(&radius), OBJECT_HANDLE_NONE);
  EXPECT_EQ(radius, 0.0f) << "no zone has no radius";
  important_buildings_show(true);
  map_fullscreen_open("GPS_Path");
  // The same tip again still counts as another opening.
  map_fullscreen_open("GPS_Path");
  const char* tip = nullptr;
  EXPECT_EQ(map_fullscreen_opened(&tip), 2);
  EXPECT_STREQ(tip, "GPS_Path");
  // The zone was taken away above, so it is set again to give the clear something to remove.
  minimap_static_zone_set(0x88000010, 40.0f);
  gps_marker_set({1.0f, 2.0f, 3.0f});
  map_patrol_path_add(0x88000058, 0);
  map_overlays_clear();
  EXPECT_FALSE(important_buildings_shown());
  EXPECT_EQ(map_fullscreen_opened(&tip), 0);
  EXPECT_STREQ(tip, "");
  EXPECT_EQ(minimap_static_zone(nullptr), OBJECT_HANDLE_NONE);
  EXPECT_FALSE(gps_target_is(nullptr));
  EXPECT_EQ(map_patrol_path_style(0x88000058), -1);
}

}  // namespace
