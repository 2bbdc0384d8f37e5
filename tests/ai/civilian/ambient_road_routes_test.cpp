// Routes of cruising traffic on small road networks: what a segment holds, the five ways a car finds
// where to go on, the far-point search's two distances and its retry without the driven roads, the
// placed traffic car's route toward the player, and a link to a node its road lacks.
#include "ai/civilian/ambient_road_routes.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/random.h"
#include "tests/world/level_objects/road_fixture.h"

namespace {

class ambient_road_routes_test : public road_world {
 protected:
  // A road along x at z through the given x positions (tangents along x).
  object_path_road* along_x(const std::vector<float>& xs, float z = 0.0f,
                            const std::vector<road_junction_spec>& links = {}, int32_t property_flags = -1) {
    std::vector<road_node_spec> nodes;
    for (float x : xs) nodes.push_back({{x, 0.0f, z}, {3.0f, 0.0f, 0.0f}, 4.0f});
    return road(nodes, links, property_flags);
  }
  // A plain object standing for the car: position and a forward direction.
  object* car(vector3 at, vector3 forward = {1, 0, 0}) {
    navpoint* p = point(at, NAVPOINT_GROUND);
    if (p) matrix33_from_forward(p->orientation, forward);
    return p;
  }
  road_route route(std::initializer_list<road_segment> segments) {
    items_.assign(segments);
    items_.resize(16);
    return road_route{items_.data(), 16, static_cast<int>(segments.size())};
  }
  road_route out() { return road_route{out_items_, 16, 0}; }

  std::vector<road_segment> items_;
  road_segment out_items_[16];
};

TEST_F(ambient_road_routes_test, a_rising_segment_holds_its_nodes_below_the_end_and_a_falling_one_both_ends) {
  object_path_road* r = along_x({0, 10, 20, 30, 40, 50, 60});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  const struct {
    int16_t from, to;
    std::vector<int> held;
  } cases[] = {{2, 5, {2, 3, 4}}, {5, 2, {2, 3, 4, 5}}, {3, 3, {3}}};
  for (const auto& c : cases) {
    const road_route rt = route({{r->handle, c.from, c.to}});
    for (int node = 0; node < 7; ++node) {
      const bool expected = std::find(c.held.begin(), c.held.end(), node) != c.held.end();
      EXPECT_EQ(road_route_contains(&rt, {r, node}), expected) << c.from << "->" << c.to << " node " << node;
    }
  }
}

TEST_F(ambient_road_routes_test, the_start_rules_in_their_order) {
  object_path_road* side = along_x({0, 10, 20, 30}, 100.0f);
  ASSERT_NE(side, nullptr) << thread_scratch_text();
  object_path_road* main = along_x({0, 10, 20, 30, 40}, 0.0f, {{side->handle, 4, 2}});
  ASSERT_NE(main, nullptr) << thread_scratch_text();
  object* c = car({500, 0, 500});  // far from every road: only the driven route decides
  ASSERT_NE(c, nullptr);
  // Keep going: one node further in the segment's direction.
  road_route rising = route({{main->handle, 0, 2}});
  EXPECT_EQ(road_route_start_position(c, &rising).node, 3);
  road_route falling = route({{main->handle, 4, 2}});
  EXPECT_EQ(road_route_start_position(c, &falling).node, 1);
  // Turn at a junction: a single node on a new road, one node inward.
  road_route at_start = route({{main->handle, 2, 4}, {side->handle, 0, 0}});
  road_position p = road_route_start_position(c, &at_start);
  EXPECT_EQ(p.road, side);
  EXPECT_EQ(p.node, 1);
  road_route at_end = route({{main->handle, 2, 4}, {side->handle, 3, 3}});
  EXPECT_EQ(road_route_start_position(c, &at_end).node, 2);
  // Follow a link: the segment ends at the node the link leaves from (nothing lies beyond node 4).
  road_route to_link = route({{main->handle, 2, 4}});
  p = road_route_start_position(c, &to_link);
  EXPECT_EQ(p.road, side);
  EXPECT_EQ(p.node, 2);
  // A restriction on the next node stops keeping going: with no link there and nothing near, no
  // position.
  road_route short_of_it = route({{main->handle, 1, 2}});
  EXPECT_EQ(road_route_start_position(c, &short_of_it).node, 3);
  ASSERT_TRUE(path_road_set_link_kind(main, 3, ROAD_RESTRICT_LOWER)) << thread_scratch_text();
  EXPECT_EQ(road_route_start_position(c, &short_of_it).road, nullptr);
  // A link at the segment's end is still followed.
  road_route to_the_link = route({{main->handle, 3, 4}});
  EXPECT_EQ(road_route_start_position(c, &to_the_link).road, side);
}

TEST_F(ambient_road_routes_test, without_a_driven_route_the_nearby_road_within_40_m_then_the_nearest_within_60_m) {
  object_path_road* r = along_x({0, 20, 40, 60, 80});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  const struct {
    vector3 at, forward;
    int node;
  } cases[] = {
      {{41, 0, 10}, {1, 0, 0}, 3},   // nearest ahead is node 3 (node 2 lies behind)
      {{41, 0, 10}, {-1, 0, 0}, 2},  // facing back: node 2
      {{38, 0, 50}, {1, 0, 0}, 2},   // beyond 40 m: the nearest road within 60 at its nearest node
      {{38, 0, 70}, {1, 0, 0}, -1},  // nothing within 60 m
  };
  for (const auto& k : cases) {
    object* c = car(k.at, k.forward);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(road_route_start_position(c, nullptr).node, k.node) << k.at.x << "," << k.at.z;
  }
  // A node of the driven route is passed over while another one is ahead.
  object* c = car({41, 0, 10});
  road_route driven = route({{r->handle, 4, 3}});
  EXPECT_EQ(road_route_start_position(c, &driven).node, 2);
}

TEST_F(ambient_road_routes_test, the_far_point_lies_beyond_300_m_and_nothing_beyond_500_m_from_the_start_expands) {
  const struct {
    float last_near;  // the node before the far one, from the player at 0
    bool found;
  } cases[] = {{240.0f, true}, {260.0f, false}};
  for (const auto& k : cases) {
    object_path_road* r = along_x({-250, 0, k.last_near, 600});
    ASSERT_NE(r, nullptr) << thread_scratch_text();
    const road_position far = road_search_far_point({r, 0}, nullptr, {0, 0, 0});
    EXPECT_EQ(far.road != nullptr, k.found) << k.last_near;
    if (far.road) {
      EXPECT_EQ(far.node, 3);
    }
    r->flags &= ~ROAD_FLAG_AMBIENT;  // out of the next case's search
  }
}

TEST_F(ambient_road_routes_test, with_the_driven_roads_avoided_the_plan_fails_once_and_then_routes_back_along_them) {
  object_path_road* r = along_x({0, 50, 100, 150, 200, 400});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  object* c = car({0, 0, 30});
  road_route driven = route({{r->handle, 4, 1}});  // came down to node 1: keeps going to 0
  road_route current = out();
  ASSERT_TRUE(ambient_road_route_plan_for(c, &current, &driven, {0, 0, 0}));
  // The only way out passes the driven nodes again: the retry without the avoid list took it.
  ASSERT_EQ(current.count, 1);
  EXPECT_EQ(current.items[0].from, 0);
  EXPECT_EQ(current.items[0].to, 5);
  // The first search alone fails.
  EXPECT_EQ(road_search_far_point({r, 0}, &driven, {0, 0, 0}).road, nullptr);
}

TEST_F(ambient_road_routes_test, the_route_follows_links_road_by_road) {
  object_path_road* far = along_x({100, 200, 400}, 50.0f);
  ASSERT_NE(far, nullptr) << thread_scratch_text();
  object_path_road* near = along_x({0, 50, 100}, 0.0f, {{far->handle, 2, 0}});
  ASSERT_NE(near, nullptr) << thread_scratch_text();
  const road_position destination = road_search_far_point({near, 0}, nullptr, {0, 0, 0});
  ASSERT_EQ(destination.road, far);
  road_route rt = out();
  ASSERT_TRUE(road_route_from_search({near, 0}, destination, &rt));
  ASSERT_EQ(rt.count, 2);
  EXPECT_EQ(rt.items[0].road, near->handle);
  EXPECT_EQ(rt.items[0].from, 0);
  EXPECT_EQ(rt.items[0].to, 2);
  EXPECT_EQ(rt.items[1].road, far->handle);
  EXPECT_EQ(rt.items[1].from, 0);
  EXPECT_EQ(rt.items[1].to, 2);
}

TEST_F(ambient_road_routes_test, a_link_to_a_missing_node_is_skipped_and_the_road_keeps_it) {
  object_path_road* other = along_x({0, 100, 500}, 60.0f);
  ASSERT_NE(other, nullptr) << thread_scratch_text();
  object_path_road* r = along_x({0, 50}, 0.0f, {{other->handle, 1, 7}});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  EXPECT_EQ(road_search_far_point({r, 0}, nullptr, {0, 0, 0}).road, nullptr);
  EXPECT_FALSE(road_search_to_position({r, 0}, {other, 2}));
  ASSERT_EQ(r->junction_count, 1);
  EXPECT_EQ(r->junctions[0].node_b, 7);
}

TEST_F(ambient_road_routes_test, a_placed_traffic_car_heads_toward_the_player_and_gets_no_route_far_from_every_road) {
  object_path_road* r = along_x({-300, -200, -100, 0, 100});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  road_route rt = out();
  matrix33 heading;
  // The player stands by node 3. Nearest to the player: node 3 of the spawn road; toward the player:
  // no road comes nearer to him than the spawn point (the spawn road itself does not), no route.
  int routed = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    random_seed(seed);
    if (!ambient_traffic_route_toward_player_for(r, 0, &rt, &heading, {0, 0, 5})) continue;
    ++routed;
    ASSERT_EQ(rt.count, 1);
    EXPECT_EQ(rt.items[0].from, 0);
    EXPECT_EQ(rt.items[0].to, 3);
    EXPECT_NEAR(heading.forward.x, 1.0f, 1e-4f);
  }
  EXPECT_GT(routed, 0);
  EXPECT_LT(routed, 8);
  EXPECT_FALSE(ambient_traffic_route_toward_player_for(r, 0, &rt, &heading, {0, 0, 400}));
  EXPECT_EQ(rt.count, 0);
  EXPECT_FALSE(ambient_traffic_route_toward_player_for(r, 9, &rt, &heading, {0, 0, 5}));
}

TEST_F(ambient_road_routes_test, a_single_node_segment_faces_along_the_road_toward_the_player) {
  object_path_road* r = along_x({0, 50, 100});
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  matrix33 m;
  ASSERT_TRUE(road_route_heading({r->handle, 1, 1}, {0, 0, 0}, &m));
  EXPECT_NEAR(m.forward.x, -1.0f, 1e-4f);
  ASSERT_TRUE(road_route_heading({r->handle, 1, 1}, {200, 0, 0}, &m));
  EXPECT_NEAR(m.forward.x, 1.0f, 1e-4f);
  ASSERT_TRUE(road_route_heading({r->handle, 2, 0}, {200, 0, 0}, &m));
  EXPECT_NEAR(m.forward.x, -1.0f, 1e-4f);
}

}  // namespace
