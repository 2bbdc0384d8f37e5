// Patrols: reading, the route walk with its branches, and the targets handed out forwards,
// backwards and around a loop.
#include "tests/world/level_objects/road_fixture.h"

namespace {

class patrol_test : public road_world {
 protected:
  object_patrol* patrol(vector3 at, object_handle start, bool looping) {
    prop_block block;
    place(&block, at);
    prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
    const uint8_t loop = looping ? 1 : 0;
    prop_block_set_value(&block, pk_looping_patrol.hash, &loop, 1);
    return patrol_from_object(make("object_patrol", &block));
  }
  // A straight line of patrol navpoints A-B-C along x, 10 m apart.
  void line() {
    a_ = point({0, 0, 0}, NAVPOINT_PATROL);
    b_ = point({10, 0, 0}, NAVPOINT_PATROL, {a_->handle});
    c_ = point({20, 0, 0}, NAVPOINT_PATROL, {b_->handle});
    ASSERT_TRUE(a_ && b_ && c_);
    // A's flag was read before its link existed: an end point lists one link.
    a_->navpoint_flags |= NAVPOINT_END;
  }
  navpoint *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(patrol_test, targets_walk_a_line_forwards_and_back_or_around_a_loop) {
  line();
  const struct {
    bool looping;
    std::vector<std::pair<navpoint**, uint8_t>> steps;
  } cases[] = {
      {false,
       {{&b_, 0},
        {&c_, PATROL_TARGET_LAST},
        {&b_, PATROL_TARGET_BACKWARDS},
        {&a_, PATROL_TARGET_BACKWARDS | PATROL_TARGET_LAST},
        {&b_, 0},
        {&c_, PATROL_TARGET_LAST}}},
      {true, {{&b_, 0}, {&c_, PATROL_TARGET_LAST}, {&a_, 0}, {&b_, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.looping);
    object_patrol* p = patrol({-30, 0, 0}, a_->handle, c.looping);
    ASSERT_NE(p, nullptr) << thread_scratch_text();
    patrol_target at;
    patrol_target_make(false, false, &at, p->handle, a_->handle);
    for (const auto& [to, flags] : c.steps) {
      patrol_target next;
      patrol_advance(p, &next, at, {});
      EXPECT_EQ(next.to, (*to)->handle);
      EXPECT_EQ(next.flags, flags);
      at = next;
    }
  }
}

TEST_F(patrol_test, the_route_of_a_line_ends_at_its_end_point_and_names_its_final_target) {
  line();
  patrol_route route;
  EXPECT_TRUE(patrol_build_route(a_, &route));
  ASSERT_EQ(route.count, 3);
  EXPECT_EQ(route.points[2], c_);
  object_patrol* p = patrol({-30, 0, 0}, a_->handle, false);
  patrol_target last;
  ASSERT_TRUE(patrol_final_target(p, &last));
  EXPECT_EQ(last.to, c_->handle);
  EXPECT_EQ(last.flags, PATROL_TARGET_LAST | PATROL_TARGET_BACKWARDS);
  // A newcomer beside B joins at C, the route point after the one it stands by.
  patrol_target join;
  patrol_join_target(p, &join, {10, 0, 1});
  EXPECT_EQ(join.to, c_->handle);
  EXPECT_EQ(join.flags, PATROL_TARGET_LAST);
  // One within 3 m of the patrol object is sent home, to the start.
  patrol_join_target(p, &join, {-29, 0, 1});
  EXPECT_EQ(join.to, a_->handle);
  EXPECT_EQ(join.from, p->handle);
}

TEST_F(patrol_test, a_start_whose_links_are_not_all_branches_is_a_route_of_itself) {
  navpoint* start = point({0, 0, 0}, NAVPOINT_PATROL);
  navpoint* plain = point({10, 0, 0}, NAVPOINT_PATROL, {start->handle});
  navpoint* branch = point({0, 0, 10}, NAVPOINT_PATROL, {start->handle}, 1);
  ASSERT_TRUE(plain && branch);
  patrol_route route;
  EXPECT_FALSE(patrol_build_route(start, &route));
  ASSERT_EQ(route.count, 1);
  EXPECT_EQ(route.points[0], start);
}

TEST_F(patrol_test, a_fork_takes_its_preferred_branch_and_the_other_once_it_goes) {
  // S-P, and off P a branch Q and a preferred branch R, both end points.
  navpoint* s = point({0, 0, 0}, NAVPOINT_PATROL);
  navpoint* p = point({10, 0, 0}, NAVPOINT_PATROL, {s->handle});
  navpoint* q = point({10, 0, 10}, NAVPOINT_PATROL, {p->handle}, 1);
  navpoint* r = point({20, 0, 0}, NAVPOINT_PATROL, {p->handle}, 2);
  ASSERT_TRUE(q && r);
  patrol_route route;
  EXPECT_TRUE(patrol_build_route(s, &route));
  ASSERT_EQ(route.count, 3);
  EXPECT_EQ(route.points[1], p);
  EXPECT_EQ(route.points[2], r);
  EXPECT_EQ(p->route_next, r);
  object_destroy(r, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_TRUE(patrol_build_route(s, &route));
  ASSERT_EQ(route.count, 3);
  EXPECT_EQ(route.points[2], q);
}

TEST_F(patrol_test, a_patrol_without_a_start_is_not_created) {
  prop_block block;
  place(&block, {});
  msg_clear();
  EXPECT_EQ(make("object_patrol", &block), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "patrol_start"), nullptr) << thread_scratch_text();
}

}  // namespace
