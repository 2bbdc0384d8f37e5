// The local avoidance of a walking human: the projectiles that count as obstacles and their radii,
// and the avoidance on a flat mesh (a human standing still, the step back after a long block, the
// push reflected off the mesh border).

#include "ai/human_avoidance.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "physics/physics_world.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/object_classes.h"

namespace {

TEST(human_avoidance, a_kind_three_projectile_counts_only_stuck_to_something_other_than_a_human_or_vehicle) {
  const struct {
    int32_t kind;
    bool attached;
    int parent_type;
    bool counts;
  } rows[] = {
      {3, false, -1, false},  // lying loose
      {3, true, 5, true},     // stuck to a wall piece
      {3, true, -1, true},    // stuck to the world
      {3, true, 0, false},    // stuck to a human
      {3, true, 3, false},    // stuck to a vehicle
      {4, false, -1, true},  {14, false, -1, true}, {7, true, 5, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(projectile_kind_is_obstacle(row.kind, row.attached, row.parent_type), row.counts) << row.kind;
  EXPECT_FLOAT_EQ(item_obstacle_radius_of(3, 2.5f, 0.0f), 1.5f);
  EXPECT_FLOAT_EQ(item_obstacle_radius_of(14, 0.0f, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(item_obstacle_radius_of(9, 3.0f, 3.0f), 0.0f);
}

// The avoidance of a human walking on a flat mesh (0..20 by 0..20).
class nav_avoid_human_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr); }
  void SetUp() override {
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    world_test::SetUp();
    random_seed(5);
    zone_ = zone("terr_07_07");
    mesh_ = std::make_unique<nav_test_zone>(nav_grid{0.0f, 0.0f, 20.0f, 20.0f, 2.0f, 0.0f});
  }
  void TearDown() override {
    mesh_.reset();
    world_test::TearDown();
  }
  human* walker(vector3 at, float speed) {
    auto* h = static_cast<human*>(create("npc", at, zone_));
    EXPECT_NE(h, nullptr);
    if (h) h->current_speed = h->desired_speed = speed;
    return h;
  }
  world_zone* zone_ = nullptr;
  std::unique_ptr<nav_test_zone> mesh_;
};

TEST_F(nav_avoid_human_test, a_human_standing_still_keeps_its_target_and_has_no_contacts) {
  human* h = walker({5.0f, 0.0f, 5.0f}, 0.0f);
  ASSERT_NE(h, nullptr);
  int count = -1;
  nav_avoid_contact contacts[NAV_AVOID_CONTACTS_MAX];
  const vector3 target = human_avoid_obstacles(h, {9.0f, 0.0f, 5.0f}, true, &count, contacts);
  EXPECT_EQ(count, 0);
  EXPECT_NEAR(target.x, 9.0f, 1e-5f);
  EXPECT_FALSE(timestamp_valid(h->avoid.requery_timer));
}

TEST_F(nav_avoid_human_test, a_blocked_move_steps_back_after_the_back_off_and_a_push_into_the_border_is_reflected) {
  human* h = walker({5.0f, 0.0f, 5.0f}, 2.0f);
  human* other = walker({5.0f, 0.0f, 5.9f}, 0.0f);
  ASSERT_TRUE(h && other);
  other->hit_points = 100.0f;
  // The look-ahead query's answer, kept for the whole test.
  auto obstacle_ahead = [h, other] {
    h->avoid.obstacles[0] = other->handle;
    h->avoid.obstacle_count = 1;
    timestamp_set(h->avoid.requery_timer, 60000);
  };
  obstacle_ahead();
  int count = 0;
  nav_avoid_contact contacts[NAV_AVOID_CONTACTS_MAX];
  vector3 target = human_avoid_obstacles(h, {5.0f, 0.0f, 9.0f}, true, &count, contacts);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(contacts[0].blocked);
  ASSERT_TRUE(timestamp_valid(h->avoid.object_backoff_timer));
  const int32_t left = timestamp_time_left(h->avoid.object_backoff_timer);
  EXPECT_GE(left, 6250);
  EXPECT_LE(left, 7750);
  // Still blocked once the back-off has run out: one unit back along the move.
  game_clock_advance(7800 * 1000, 7800 * 1000);
  target = human_avoid_obstacles(h, {5.0f, 0.0f, 9.0f}, true, &count, contacts);
  // (The start is moved into its cell first: the human stands on a cell corner.)
  EXPECT_NEAR(target.x, 5.0f, 0.02f);
  EXPECT_NEAR(target.z, 4.0f, 0.02f);

  // Next to the border x = 0 with the other human ahead and a little to the left: the push
  // toward the border comes back into the mesh.
  h->set_transform({0.05f, 0.0f, 5.0f}, h->orientation, false);
  other->set_transform({0.35f, 0.0f, 7.0f}, other->orientation, false);
  h->avoid = human_avoid_state{};
  obstacle_ahead();
  target = human_avoid_obstacles(h, {0.05f, 0.0f, 9.0f}, true, &count, contacts);
  ASSERT_EQ(count, 1);
  EXPECT_LT(contacts[0].push.x, 0.0f);  // the push points out of the mesh
  EXPECT_GT(target.x, 0.05f);           // the corrected target stays inside
}

}  // namespace
