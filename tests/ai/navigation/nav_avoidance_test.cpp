// The geometry of local avoidance: the enclosing circle, merging of nearby boxes into contact
// groups, the push of a group and when it blocks, the player's group grown to a wall, the player's
// wall list, the re-query time and the collision pair test.

#include "ai/navigation/nav_avoidance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/human_avoidance.h"
#include "ai/navigation/nav_agent.h"
#include "ai/navigation/nav_helpers.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/nav_obstacle_fixture.h"

namespace {

TEST(nav_avoidance_shapes, an_enclosing_sphere_keeps_the_bigger_or_spans_both) {
  const struct {
    vector3 c;
    float r;
    vector3 d;
    float s;
    vector3 centre;
    float radius;
  } rows[] = {
      {{0, 0, 0}, 2.0f, {0.5f, 0, 0}, 1.0f, {0, 0, 0}, 2.0f},     // inside: unchanged
      {{0, 0, 0}, 0.5f, {0.5f, 0, 0}, 2.0f, {0.5f, 0, 0}, 2.0f},  // encloses the first
      {{0, 0, 0}, 1.0f, {4.0f, 0, 0}, 1.0f, {2.0f, 0, 0}, 3.0f},  // spans both
      {{1, 0, 1}, 1.0f, {1, 0, 1}, 1.5f, {1, 0, 1}, 1.5f},        // same centre
  };
  for (const auto& row : rows) {
    vector3 c = row.c;
    float r = row.r;
    sphere_enclose_sphere(&c, &r, row.d, row.s);
    EXPECT_NEAR(c.x, row.centre.x, 1e-5f);
    EXPECT_NEAR(c.z, row.centre.z, 1e-5f);
    EXPECT_NEAR(r, row.radius, 1e-5f);
  }
}

TEST(nav_avoidance_shapes, the_push_grows_as_the_gap_closes_and_only_a_group_ahead_pushes_or_blocks) {
  nav_agent h;
  h.speed = 2.0f;
  nav_contact_group g;
  g.count = 1;
  g.circle_radius = 1.0f;
  const vector3 start{0, 0, 0};
  const vector3 ahead{0, 0, 1};
  const struct {
    vector3 centre;
    vector3 u;
    float push;  // its length
    bool blocked;
  } rows[] = {
      {{0.3f, 0, 12.0f}, ahead, 0.0f, false},                      // gap above 10
      {{0.0f, 0, 1.2f}, ahead, 1000.0f, true},                     // touching ahead
      {{0.0f, 0, -1.2f}, ahead, 0.0f, false},                      // touching behind
      {{0.5f, 0, 4.5f}, ahead, 1.0f * 2.0f * 1.0f / 3.0f, false},  // ahead on the line: k = 1, gap 3
  };
  for (const auto& row : rows) {
    g.circle_centre = row.centre;
    vector3 push;
    EXPECT_EQ(nav_contact_push(start, row.u, &h, g, &push), row.blocked);
    const float gap = vector3_length(vector3{row.centre.x, 0, row.centre.z}) - 1.5f;
    const float expected = row.push == 0.0f || row.push == 1000.0f ? row.push : 2.0f / gap;
    EXPECT_NEAR(vector3_length(push), expected, 1e-3f);
    // Sideways, toward the side on which the move passes the group.
    EXPECT_NEAR(vector3_dot(push, vector3{row.centre.x, 0, row.centre.z}), 0.0f, 1e-2f);
  }
  // A group right of the line pushes left (negative x) and the other way round.
  g.circle_centre = {0.5f, 0, 4.0f};
  vector3 push;
  nav_contact_push(start, ahead, &h, g, &push);
  EXPECT_LT(push.x, 0.0f);
  g.circle_centre = {-0.5f, 0, 4.0f};
  nav_contact_push(start, ahead, &h, g, &push);
  EXPECT_GT(push.x, 0.0f);
}

TEST(nav_avoidance_shapes, a_group_grows_to_a_wall_within_reach_on_its_walkable_side_only) {
  // A wall along z = 0 whose walkable side is z > 0.
  nav_wall_edge edge{-5.0f, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  const struct {
    float centre_z;
    bool grows;
  } rows[] = {
      {1.3f, true},    // the player's circle 0.8 from the wall
      {2.6f, false},   // beyond the reach of 1.0
      {-1.0f, false},  // behind the wall
  };
  for (const auto& row : rows) {
    nav_contact_group g;
    g.count = 1;
    g.circle_centre = {1.0f, 0.0f, row.centre_z};
    g.circle_radius = 0.5f;
    EXPECT_EQ(nav_contact_group_extend_to_edge(&g, edge), row.grows);
    if (row.grows) {
      EXPECT_NEAR(g.circle_centre.z, 0.0f, 1e-5f);
      EXPECT_NEAR(g.circle_radius, 0.5f + row.centre_z, 1e-5f);
    } else {
      EXPECT_NEAR(g.circle_centre.z, row.centre_z, 1e-5f);
    }
  }
}

TEST(nav_avoidance_shapes, the_requery_time_shrinks_with_speed_between_its_bounds) {
  for (float spread : {1000.0f, 1250.0f, 1500.0f}) {
    const int32_t fast = nav_avoid_requery_ms(5.0f, spread);
    EXPECT_GE(fast, 200);
    EXPECT_LE(fast, 300);
    EXPECT_EQ(nav_avoid_requery_ms(0.5f, spread), 1500);
  }
}

TEST(nav_avoidance_shapes, the_collision_pair_test_follows_groups_then_the_layer_matrix) {
  physkit_game_filter filter;
  filter.disable_pair(7, 44);
  EXPECT_FALSE(collision_filter_pair_enabled(0x60007u, 0x6002Cu, &filter));  // one system group
  EXPECT_FALSE(collision_filter_pair_enabled(7, 44, &filter));
  EXPECT_TRUE(collision_filter_pair_enabled(7, 45, &filter));
  EXPECT_TRUE(collision_filter_pair_enabled(7, 44, nullptr));
}

// Contacts between objects in the world.
class nav_contacts_test : public nav_obstacle_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nav_test_class_register<2>());
    nav_obstacle_test::SetUp();
  }
  nav_contact_item item(nav_test_object* o) {
    nav_contact_item it;
    it.obj = o;
    EXPECT_TRUE(object_obstacle_box(o, &it.shape));
    it.radius = object_obstacle_radius(o, it.shape);
    return it;
  }
};

TEST_F(nav_contacts_test, general_movers_nine_tenths_apart_form_one_group_and_eleven_tenths_apart_two) {
  for (auto [gap, groups] : {std::pair{0.9f, 1}, std::pair{1.1f, 2}}) {
    nav_test_object* a = make(OBJECT_TYPE_MOVER, {0.0f, 0.0f, 0.0f});
    nav_test_object* b = make(OBJECT_TYPE_MOVER, {1.0f + gap, 0.0f, 0.0f});
    ASSERT_TRUE(a && b);
    a->subtype = b->subtype = 0;  // general movers
    nav_contact_group g[NAV_CONTACT_GROUPS_MAX];
    g[0].count = g[1].count = 1;
    g[0].items[0] = item(a);
    g[1].items[0] = item(b);
    EXPECT_EQ(nav_contact_groups_merge(g, 2, nullptr), groups) << gap;
    if (groups == 1) {
      // One circle round both boxes.
      EXPECT_NEAR(g[0].circle_centre.x, (1.0f + gap) * 0.5f, 1e-4f);
      EXPECT_GT(g[0].circle_radius, (1.0f + gap) * 0.5f);
    }
  }
}

// The local player's walls over a flat mesh (0..20 by 0..20).
class nav_player_walls_test : public ::testing::Test {
 protected:
  void SetUp() override { mesh_ = std::make_unique<nav_test_zone>(nav_grid{0.0f, 0.0f, 20.0f, 20.0f, 2.0f, 0.0f}); }
  void TearDown() override { mesh_.reset(); }
  std::unique_ptr<nav_test_zone> mesh_;
};

}  // namespace

// The local player's wall list: refilled from the cell under him (the border x = 0 lies 0.8 from
// him, and none within 1.0 of the middle), and kept as it was where no cell lies under him.
TEST_F(nav_player_walls_test, the_players_wall_list_is_refilled_on_the_mesh_and_kept_off_it) {
  nav_frame_remembered_cell() = NAV_HANDLE_NONE;
  nav_player_walls& walls = nav_player_wall_list();
  nav_player_walls_update({10.0f, 0.0f, 10.0f});
  EXPECT_EQ(walls.count, 0);
  nav_player_walls_update({0.8f, 1.5f, 10.0f});
  ASSERT_GE(walls.count, 1);
  EXPECT_NEAR(walls.mesh_point.x, 0.8f, 0.01f);  // put into its cell
  EXPECT_NEAR(walls.mesh_point.y, 1.5f, 1e-4f) << "the player's own height";
  for (int i = 0; i < walls.count; ++i) {
    EXPECT_NEAR(walls.edges[i].start_x, 0.0f, 1e-4f) << "only the border x = 0 is within reach";
    EXPECT_NEAR(walls.edges[i].end_x, 0.0f, 1e-4f);
  }
  const int count = walls.count;
  const uint64_t cell = nav_frame_remembered_cell();
  EXPECT_NE(cell, NAV_HANDLE_NONE);
  nav_player_walls_update({900.0f, 0.0f, 900.0f});
  EXPECT_EQ(walls.count, count);
  EXPECT_NEAR(walls.mesh_point.x, 0.8f, 0.01f);  // put into its cell
  EXPECT_EQ(nav_frame_remembered_cell(), cell);
}
