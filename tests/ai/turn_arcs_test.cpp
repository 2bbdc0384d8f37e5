// Turn arcs: the two circles and the choice between them, the refusals (a target within a circle,
// an arc of more than 270 degrees), the vehicle's arc points and the human's arc on a foot mesh.
#include "ai/turn_arcs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/npc.h"
#include "tests/ai/nav_fixture.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float DEGREE = 3.14159265f / 180.0f;
const vector3 ORIGIN{0, 0, 0}, NORTH{0, 0, 1}, EAST{1, 0, 0};

vector3 bearing(float degrees, float distance) {
  return {std::sin(degrees * DEGREE) * distance, 0.0f, std::cos(degrees * DEGREE) * distance};
}

TEST(turn_arc_geometry, the_circles_touch_the_heading_and_the_cheaper_usable_one_wins) {
  const struct {
    const char* what;
    vector3 target;
    float radius;
    bool found;
    bool right;
  } cases[] = {
      {"straight ahead: equal costs take the left circle", {0, 0, 10}, 1.0f, true, false},
      {"to the right", {5, 0, 1}, 1.0f, true, true},
      {"to the left", {-5, 0, 1}, 1.0f, true, false},
      {"within the right circle, the left way round is too long", {0.5f, 0, 0.2f}, 1.0f, false, false},
      {"behind on the left", {-3, 0, -6}, 2.0f, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const turn_arc left = turn_arc_circle(ORIGIN, NORTH, EAST, c.radius, c.target, false);
    const turn_arc right = turn_arc_circle(ORIGIN, NORTH, EAST, c.radius, c.target, true);
    const turn_arc* best = turn_arc_choose(left, right, HUMAN_ARC_MAX);
    ASSERT_EQ(best != nullptr, c.found);
    if (!best) continue;
    EXPECT_EQ(best->right, c.right);
    // The tangent point lies on the circle and the path leaves it towards the target.
    EXPECT_NEAR(vector3_distance_xz(best->tangent_point, best->centre), c.radius, 1e-4f);
    const vector3 radial = best->tangent_point - best->centre, leave = c.target - best->tangent_point;
    EXPECT_NEAR(vector3_dot(radial, leave), 0.0f, 1e-3f);
    EXPECT_NEAR(best->length, best->angle * c.radius, 1e-5f);
  }
  // A target within the right circle leaves it unusable.
  EXPECT_FALSE(turn_arc_circle(ORIGIN, NORTH, EAST, 1.0f, {0.5f, 0, 0.2f}, true).usable);
  // The left way round to that target is longer than 270 degrees.
  const turn_arc long_way = turn_arc_circle(ORIGIN, NORTH, EAST, 1.0f, {0.5f, 0, 0.2f}, false);
  EXPECT_TRUE(long_way.usable);
  EXPECT_GT(long_way.angle, HUMAN_ARC_MAX);
}

// A bare vehicle: its position, orientation and velocity are all the arcs read.
class arc_vehicle : public vehicle {
 public:
  const char* get_class_name() override { return "arc_vehicle"; }
  void release() override {}
};

class vehicle_arc_test : public ::testing::Test {
 protected:
  arc_vehicle v_;
};

TEST_F(vehicle_arc_test, a_hundred_degree_turn_at_radius_twenty_gives_three_points_on_the_circle) {
  // The target leaves the right-hand circle (centre (20, 0, 0)) 100 degrees round from the start.
  const float theta = 80.0f * DEGREE;
  const vector3 centre{20, 0, 0};
  const vector3 tangent_point = centre + vector3{std::cos(theta), 0, std::sin(theta)} * 20.0f;
  const vector3 target = tangent_point + vector3{std::sin(theta), 0, -std::cos(theta)} * 50.0f;
  vector3 points[VEHICLE_ARC_POINTS_MAX];
  ASSERT_EQ(vehicle_turn_arc_points(&v_, target, points), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(vector3_distance_xz(points[i], centre), 20.0f, 1e-3f);
    const vector3 expected =
        centre + vector3{-std::cos((i + 1) * 30.0f * DEGREE), 0, std::sin((i + 1) * 30.0f * DEGREE)} * 20.0f;
    EXPECT_LT(vector3_distance_xz(points[i], expected), 0.01f) << i;
  }
  // 31 degrees to the side needs no vehicle arc; neither does a target on the vehicle.
  EXPECT_EQ(vehicle_turn_arc_points(&v_, bearing(31.0f, 30.0f), points), 0);
  EXPECT_EQ(vehicle_turn_arc_points(&v_, {0.1f, 0, 0.1f}, points), 0);
  // A fast vehicle turns from where it is going, not where it faces.
  v_.linear_velocity = {10, 0, 0};
  EXPECT_EQ(vehicle_turn_arc_points(&v_, {40, 0, 0.5f}, points), 0);
}

class human_arc_test : public ::testing::Test {
 protected:
  void SetUp() override {
    nav_waypoints_reset();
    h_.position = {10, 0, 10};
  }
  void TearDown() override { nav_zones_clear(); }

  void aim_at(const vector3& target) {
    h_.path = human_path_state{};
    h_.path.points[0].position = target;
    h_.path.count = 1;
  }

  npc h_;
};

TEST_F(human_arc_test, a_waypoint_thirty_one_degrees_aside_gets_an_arc_on_the_mesh_and_twenty_does_not) {
  nav_test_zone z(nav_grid{0, 0, 20, 20, 2, 0});
  const int free_before = nav_waypoints_free_count();
  aim_at(h_.position + bearing(20.0f, 5.0f));
  EXPECT_FALSE(human_plan_turn_arc(&h_));
  aim_at(h_.position + bearing(31.0f, 5.0f));
  ASSERT_TRUE(human_plan_turn_arc(&h_));
  const path_arc_turn& a = h_.path.arc_turn;
  EXPECT_EQ(a.radius, HUMAN_ARC_RADIUS);
  EXPECT_NE(h_.path.path_flags & PATH_FLAG_ARC_SIDE, 0);
  EXPECT_LT(vector3_distance_xz(a.centre, {11, 0, 10}), 1e-4f);
  EXPECT_GT(a.length, 0.0f);
  EXPECT_LT(vector3_distance(a.start, h_.position), 1e-6f);
  // The steering point lies pi/16 round the circle, ahead of the human and to its right.
  const vector3 ahead = human_turn_arc_lookahead(&h_);
  EXPECT_NEAR(vector3_distance_xz(ahead, a.centre), 1.0f, 1e-4f);
  EXPECT_GT(ahead.z, h_.position.z);
  EXPECT_GT(ahead.x, h_.position.x);
  EXPECT_NEAR(std::atan2(ahead.z - h_.position.z, ahead.x - h_.position.x), 90.0f * DEGREE - ARC_LOOKAHEAD / 2, 1e-3f);
  EXPECT_EQ(nav_waypoints_free_count(), free_before);
  // Off the mesh no arc can be walked.
  h_.position = {40, 0, 40};
  aim_at(h_.position + bearing(-60.0f, 5.0f));
  EXPECT_FALSE(human_plan_turn_arc(&h_));
  // Running, a target behind gets none.
  h_.position = {10, 0, 10};
  h_.current_speed = 5.0f;
  aim_at(h_.position + bearing(120.0f, 5.0f));
  EXPECT_FALSE(human_plan_turn_arc(&h_));
  h_.current_speed = 0.0f;
  EXPECT_TRUE(human_plan_turn_arc(&h_));
}

}  // namespace
