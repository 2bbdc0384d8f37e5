// Road routes over a small network of straight roads: one road's single segment either way, one-way
// and disabled roads, link kinds that close a direction, a link to a road that is gone, the 60 m
// reach of the end points, and a route longer than the rebuild's stack (cut at the start side);
// the bounded two-word array.
#include "ai/driving/road_routes.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/world/level_objects/road_fixture.h"

namespace {

class road_routes_test : public road_world {
 protected:
  // A straight road along x at z from x0 in `count` nodes `step` apart, with links at its nodes.
  object_path_road* line(float x0, float z, int count, float step, std::vector<road_junction_spec> links = {}) {
    std::vector<road_node_spec> nodes;
    for (int i = 0; i < count; ++i)
      nodes.push_back({{x0 + step * static_cast<float>(i), 0.0f, z}, {step / 3.0f / PATH_ROAD_TANGENT_SCALE, 0, 0}});
    object_path_road* r = road(nodes, links);
    EXPECT_NE(r, nullptr) << thread_scratch_text();
    return r;
  }
  std::vector<road_segment> find(object_path_road* a, int from, object_path_road* b, int to, bool* ok = nullptr) {
    road_segment items[16];
    road_route route{items, 16, 0};
    const bool found = road_route_find(&route, {a, from}, {b, to});
    if (ok) *ok = found;
    return {items, items + route.count};
  }
};

bool same(const std::vector<road_segment>& got, const std::vector<road_segment>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].road != want[i].road || got[i].from != want[i].from || got[i].to != want[i].to) return false;
  return true;
}

TEST_F(road_routes_test, routes_over_the_network_respect_one_way_disabled_and_closed_roads) {
  // B (one way when flagged) and the longer C lead from S's node 1 (B's node 1, C's node 0) to G's
  // node 0 (from B's node 3 and C's node 4).
  object_path_road* g = line(40, 0, 3, 10);
  object_path_road* b = line(0, 20, 4, 10, {{g->handle, 3, 0}});
  object_path_road* c = line(0, -40, 5, 10, {{g->handle, 4, 0}});
  object_path_road* s = line(-20, 0, 2, 10, {{0x7ffffff0u, 1, 0}, {b->handle, 1, 1}, {c->handle, 1, 0}});
  ASSERT_TRUE(g && b && c && s);
  const object_handle hs = s->handle, hb = b->handle, hc = c->handle, hg = g->handle;
  const struct {
    const char* what;
    uint32_t b_flags;
    int b_link1_kind;
    object_path_road* goal;
    int goal_node;
    std::vector<road_segment> route;
  } rows[] = {
      {"the nearer way, over B", 0, 0, g, 2, {{hs, 0, 1}, {hb, 1, 3}, {hg, 0, 2}}},
      {"B toward its lower nodes", 0, 0, b, 0, {{hs, 0, 1}, {hb, 1, 0}}},
      {"one-way B is not walked down", ROAD_FLAG_RESTRICTED_DIRECTION, 0, b, 0, {}},
      {"one-way B is walked up", ROAD_FLAG_RESTRICTED_DIRECTION, 0, g, 2, {{hs, 0, 1}, {hb, 1, 3}, {hg, 0, 2}}},
      {"disabled B is never entered", ROAD_FLAG_HIDDEN, 0, g, 2, {{hs, 0, 1}, {hc, 0, 4}, {hg, 0, 2}}},
      {"nor reached", ROAD_FLAG_HIDDEN, 0, b, 3, {}},
      {"B closed forward after node 1", 0, ROAD_BREAK_FORWARD, g, 2, {{hs, 0, 1}, {hc, 0, 4}, {hg, 0, 2}}},
      {"B closed both ways after node 1", 0, ROAD_BREAK_BOTH, b, 2, {}},
      {"B closed backward after node 1", 0, ROAD_BREAK_BACKWARD, b, 2, {{hs, 0, 1}, {hb, 1, 2}}},
  };
  for (const auto& r : rows) {
    b->flags = (b->flags & ~(ROAD_FLAG_RESTRICTED_DIRECTION | ROAD_FLAG_HIDDEN)) | r.b_flags;
    path_road_clear_link_kind(b, 1);
    if (r.b_link1_kind) {
      ASSERT_TRUE(path_road_set_link_kind(b, 1, r.b_link1_kind));
    }
    bool ok = false;
    const std::vector<road_segment> got = find(s, 0, r.goal, r.goal_node, &ok);
    EXPECT_EQ(ok, !r.route.empty()) << r.what;
    EXPECT_TRUE(same(got, r.route)) << r.what << ": " << got.size() << " segments";
  }
}

TEST_F(road_routes_test, one_road_gives_one_segment_either_way) {
  object_path_road* a = line(0, 0, 5, 10);
  for (auto [from, to] : {std::pair{1, 3}, std::pair{3, 1}, std::pair{2, 2}}) {
    bool ok = false;
    EXPECT_TRUE(same(find(a, from, a, to, &ok), {{a->handle, static_cast<int16_t>(from), static_cast<int16_t>(to)}}));
    EXPECT_TRUE(ok);
  }
  road_route none{nullptr, 0, 0};
  EXPECT_FALSE(road_route_find(&none, {a, 1}, {a, 3})) << "a route without room holds nothing";
  EXPECT_FALSE(road_route_find(&none, {a, 1}, {a, 9})) << "a node the road lacks";
}

TEST_F(road_routes_test, the_end_points_take_the_nearest_road_within_60_m) {
  object_path_road* g = line(100, 0, 3, 10);
  object_path_road* s = line(0, 0, 3, 10, {{g->handle, 2, 0}});
  ASSERT_TRUE(g && s);
  road_segment items[8];
  road_route route{items, 8, 0};
  ASSERT_TRUE(road_route_between_points({1, 0, 50}, {121, 0, -30}, &route));
  ASSERT_EQ(route.count, 2);
  EXPECT_EQ(items[0].road, s->handle);
  EXPECT_EQ(items[0].from, 0);
  EXPECT_EQ(items[1].road, g->handle);
  EXPECT_EQ(items[1].to, 2);
  EXPECT_FALSE(road_route_between_points({1, 0, 61}, {121, 0, 0}, &route)) << "no road within 60 m of the start";
  EXPECT_EQ(route.count, 0);
  EXPECT_FALSE(road_route_between_points({1, 0, 0}, {121, 0, 65}, &route)) << "nor of the goal";
}

TEST_F(road_routes_test, a_route_beyond_512_pairs_keeps_the_pairs_nearest_the_goal) {
  object_path_road* l = line(0, 0, 700, 1.0f);
  object_path_road* s = line(-20, 0, 2, 10, {{l->handle, 1, 0}});
  ASSERT_TRUE(l && s);
  bool ok = false;
  const std::vector<road_segment> got = find(s, 0, l, 699, &ok);
  EXPECT_TRUE(ok);
  // 702 pairs: the start road and the first 188 nodes of the long one are cut away.
  EXPECT_TRUE(same(got, {{l->handle, 188, 699}})) << got.size();
}

TEST(array8, pushes_until_full_and_removes_by_swapping_in_the_last) {
  array8_entry items[3];
  array8 a{items, 3, 0};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(array8_push(&a, {i, i * 10}), static_cast<int>(i));
  EXPECT_EQ(array8_push(&a, {9, 9}), -1);
  EXPECT_EQ(a.count, 3);
  array8_remove_swap(&a, 0);
  ASSERT_EQ(a.count, 2);
  EXPECT_EQ(items[0].a, 2u);
  EXPECT_EQ(items[0].b, 20u);
  array8_remove_swap(&a, 5);
  array8_remove_swap(&a, -1);
  EXPECT_EQ(a.count, 2);
}

}  // namespace
