// Pedestrian routes: the start navpoint (the last walked one within 4 m, else the regions around the
// walker), the three styles over a small network with walking distances from the player, the
// failures that leave the record as it was, and the eight-navpoint limit.
#include "ai/population/ped_routes.h"

#include "ai/population/navpoint_regions.h"
#include "base/random.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/ambient_population.h"

namespace {

class ped_routes_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    navpoint_regions_clear();
    walk_distances_clear();
    random_seed(11);
  }
  void TearDown() override {
    navpoint_regions_clear();
    walk_distances_clear();
    road_world::TearDown();
  }
  // A line of pedestrian navpoints along +x, `step` apart from x0, each linked to the one before.
  std::vector<navpoint*> line(int count, float x0 = 0.0f, float step = 10.0f, float z = 0.0f) {
    std::vector<navpoint*> points;
    for (int i = 0; i < count; ++i) {
      std::vector<object_handle> links;
      if (!points.empty()) links.push_back(points.back()->handle);
      points.push_back(point({x0 + step * static_cast<float>(i), 0, z}, NAVPOINT_PEDESTRIAN, links));
    }
    navpoint_regions_zone_loaded(zone_);
    return points;
  }
  static ambient_route walked_at(const navpoint* n) {
    ambient_route r;
    r.visited[0] = n->handle;
    r.visited_count = 1;
    return r;
  }
  static bool same(const ambient_route& a, const ambient_route& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
      if (a.points[i] != b.points[i]) return false;
    return true;
  }
};

TEST_F(ped_routes_test, the_start_is_the_last_walked_navpoint_within_4_m_else_the_nearest_of_the_regions) {
  const std::vector<navpoint*> p = line(4);
  const ambient_route walked = walked_at(p[1]);
  // 3 m from the last walked navpoint: taken without a region query.
  EXPECT_EQ(ped_route_nearest_navpoint(&walked, {10, 0, 3}), p[1]);
  EXPECT_EQ(ped_route_last_queries(), 0);
  // 5 m from it and nearer to another: the regions are asked.
  EXPECT_EQ(ped_route_nearest_navpoint(&walked, {16, 0, 0}), p[2]);
  EXPECT_EQ(ped_route_last_queries(), 1);
  // With nothing walked the nearest navpoint of the network.
  const ambient_route fresh;
  EXPECT_EQ(ped_route_nearest_navpoint(&fresh, {29, 0, 1}), p[3]);
  // 50 m off the network the third, widest box finds it; 70 m off nothing does.
  EXPECT_EQ(ped_route_nearest_navpoint(&fresh, {0, 0, 50}), p[0]);
  EXPECT_EQ(ped_route_last_queries(), 3);
  EXPECT_EQ(ped_route_nearest_navpoint(&fresh, {0, 0, 70}), nullptr);
  // ... and a walker 70 m away still has no start even with a last walked navpoint farther than 4 m.
  EXPECT_EQ(ped_route_nearest_navpoint(&walked, {0, 0, 70}), nullptr);
}

TEST_F(ped_routes_test, an_unknown_style_or_no_start_fails_and_leaves_the_record_as_it_was) {
  const std::vector<navpoint*> p = line(3);
  ambient_route record = walked_at(p[0]);
  record.points[0] = p[2]->handle;
  record.count = 1;
  const ambient_route before = record;
  const struct {
    vector3 at;
    int style;
  } cases[] = {{{0, 0, 1}, 3}, {{0, 0, 1}, -1}, {{0, 0, 200}, PED_ROUTE_RANDOM}, {{0, 0, 200}, PED_ROUTE_DOWN}};
  for (const auto& c : cases) {
    EXPECT_FALSE(ped_route_build_at(c.at, {100, 0, 0}, &record, c.style)) << c.style;
    EXPECT_TRUE(same(record, before)) << c.style;
  }
}

TEST_F(ped_routes_test, a_random_route_into_a_navpoint_without_links_fails_and_leaves_the_record) {
  const std::vector<navpoint*> p = line(3);
  // The last navpoint links back nowhere: a walk that reaches it cannot go on.
  p[2]->link_count = 0;
  p[0]->link_count = 0;  // the start leads only on to p[1]
  p[0]->links[0] = p[1];
  p[0]->link_count = 1;
  p[1]->links[0] = p[2];
  p[1]->link_count = 1;
  ambient_route record = walked_at(p[0]);
  const ambient_route before = record;
  EXPECT_FALSE(ped_route_build_at({0, 0, 1}, {100, 0, 0}, &record, PED_ROUTE_RANDOM));
  EXPECT_TRUE(same(record, before));
}

TEST_F(ped_routes_test, routes_hold_at_most_eight_navpoints_and_a_random_one_is_full) {
  const std::vector<navpoint*> p = line(20);
  walk_distances_update_at({190, 0, 0});
  for (int style : {PED_ROUTE_DOWN, PED_ROUTE_UP, PED_ROUTE_RANDOM}) {
    ambient_route record;
    ASSERT_TRUE(ped_route_build_at({0, 0, 1}, {190, 0, 0}, &record, style)) << style;
    EXPECT_LE(record.count, PED_ROUTE_MAX) << style;
    if (style == PED_ROUTE_RANDOM) {
      EXPECT_EQ(record.count, PED_ROUTE_MAX);
    }
  }
}

TEST_F(ped_routes_test, down_the_field_walks_towards_the_player_and_up_the_field_away_from_him) {
  const std::vector<navpoint*> p = line(20);
  const vector3 player{150, 0, 0};
  walk_distances_update_at(player);
  ambient_route down;
  ASSERT_TRUE(ped_route_build_at({40, 0, 1}, player, &down, PED_ROUTE_DOWN));
  ASSERT_EQ(down.points[0], p[4]->handle) << "the start, not walked yet, leads the route";
  for (int i = 1; i < down.count; ++i)
    EXPECT_GT(object_from_handle(down.points[i])->position.x, object_from_handle(down.points[i - 1])->position.x);
  ambient_route up;
  ASSERT_TRUE(ped_route_build_at({100, 0, 1}, player, &up, PED_ROUTE_UP));
  EXPECT_EQ(up.points[0], p[10]->handle);
  for (int i = 1; i < up.count; ++i)
    EXPECT_LT(object_from_handle(up.points[i])->position.x, object_from_handle(up.points[i - 1])->position.x);
  // A walker 20 m from the player goes straight on towards him, whatever the field says.
  ambient_route close;
  const ambient_route walked = walked_at(p[13]);
  close = walked;
  ASSERT_TRUE(ped_route_build_at({130, 0, 1}, player, &close, PED_ROUTE_DOWN));
  EXPECT_EQ(close.points[0], p[14]->handle) << "the last walked start is not repeated";
  EXPECT_EQ(close.points[1], p[15]->handle);
}

TEST_F(ped_routes_test, a_navpoint_whose_links_all_lie_behind_the_direction_still_gives_one) {
  // The walker stands at the east end of a line with the player 15 m further east: the end's only
  // link points back west, away from him.
  const std::vector<navpoint*> p = line(3);
  const vector3 player{35, 0, 0};
  ambient_route record = walked_at(p[2]);
  ASSERT_TRUE(ped_route_build_at({20, 0, 1}, player, &record, PED_ROUTE_DOWN));
  ASSERT_GE(record.count, 1);
  EXPECT_EQ(record.points[0], p[1]->handle);
}

}  // namespace
