// Vehicle routes over the road network: on- and off-road ends, the same-segment case, breaks,
// one-way roads, turns at junctions with their rounded corners, the segment cap and the map's
// route points.
#include <cmath>

#include <memory>

#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_waypoints.h"
#include "ai/road_path_search.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/vehicle.h"

namespace {

// A bare vehicle: the road lookup reads its heading.
class arc_car : public vehicle {
 public:
  const char* get_class_name() override { return "arc_car"; }
  void release() override {}
};

class road_path_search_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    vehicle_path_segments_reset();
    nav_waypoints_reset();
    nav_search_state_reset();
  }
  void TearDown() override {
    mesh_.reset();
    vehicle_path_ring_clear(&ring_);
    EXPECT_EQ(vehicle_path_segments_free_count(), VEHICLE_PATH_SEGMENTS_MAX);
    road_world::TearDown();
  }

  vehicle_path_segment* find(const vector3& from, const vector3& to, bool wide = false) {
    vehicle_path_ring_clear(&ring_);
    ends_[0] = road_endpoint{from, {-1, -1, -1}};
    ends_[1] = road_endpoint{to, {-1, -1, -1}};
    request_.points = ends_;
    state_ = vehicle_path_state{};
    if (wide) state_.flags = VEHICLE_PATH_WIDE;
    used_road_ = 9;
    ring_ = road_path_find(request_, &state_, &used_road_, nullptr);
    return ring_;
  }

  // Each segment starts where the one before it ends.
  void expect_joined() {
    const vehicle_path_segment* s = ring_;
    for (int i = 0; s && s->next != ring_ && i < VEHICLE_PATH_SEGMENTS_MAX; ++i, s = s->next)
      EXPECT_LT(vector3_distance(s->points[1], s->next->points[0]), 0.01f) << "after segment " << i;
  }

  road_path_request request_;
  road_endpoint ends_[2];
  vehicle_path_state state_;
  uint8_t used_road_ = 0;
  vehicle_path_segment* ring_ = nullptr;
  std::unique_ptr<nav_test_zone> mesh_;  // the vehicle mesh for the hand-overs
};

TEST_F(road_path_search_test, a_start_within_the_tolerance_is_on_the_road_and_beyond_it_goes_by_the_mesh) {
  mesh_ = std::make_unique<nav_test_zone>(nav_grid{-10, -10, 50, 10, 2, 0});
  ASSERT_NE(straight(0, 40, 0, 5, 1.0f), nullptr);
  const struct {
    vector3 start;
    uint8_t used_road;
  } cases[] = {
      {{12, 0, 3.0f}, 1}, {{12, 0, 3.6f}, 0}, {{-2, 0, 0}, 0},  // behind the first node
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.z + c.start.x);
    ASSERT_NE(find(c.start, {35, 0, 0}), nullptr) << thread_scratch_text();
    EXPECT_EQ(used_road_, c.used_road);
    // A road path sets bit 3 too (with bit 5); bit 4 only comes with a mesh path onto the road.
    EXPECT_EQ(state_.flags & (VEHICLE_PATH_MESH_TO_ROAD_B | VEHICLE_PATH_ROAD_IN_USE),
              c.used_road ? VEHICLE_PATH_ROAD_IN_USE : VEHICLE_PATH_MESH_TO_ROAD_B);
    EXPECT_NE(state_.flags & VEHICLE_PATH_MESH_TO_ROAD, 0);
    EXPECT_EQ((state_.flags2 & VEHICLE_PATH_ROAD_BUILT) != 0, c.used_road == 1);
  }
  // The mesh path leads to the road's nearest point.
  find({12, 0, 3.6f}, {35, 0, 0});
  ASSERT_NE(ring_, nullptr);
  EXPECT_LT(vector3_distance(ring_->prev->points[1], {12, 0, 0}), 0.1f);
}

// The demo's crossing: a road running north through the junction at its middle node, and a road
// leaving it westwards from its first node.
class road_corner_test : public road_path_search_test {
 protected:
  void make_corner(bool with_through_road) {
    object_handle through = OBJECT_HANDLE_NONE;
    if (with_through_road) {
      object_path_road* north = road(
          {{{125, 10.002f, -180}, {0, 0, 33}, 4}, {{125, 10, -110}, {0, 0, 33}, 4}, {{125, 10, -40}, {0, 0, 33}, 4}});
      ASSERT_NE(north, nullptr);
      through = north->handle;
    }
    west_ =
        road({{{125, 10, -110}, {-23.6f, 0, 0}, 3.5f},
              {{75, 10, -110}, {-24.7f, 0, 0}, 3.5f},
              {{20, 10, -110}, {-25.9f, 0, 0}, 3.5f}},
             with_through_road ? std::vector<road_junction_spec>{{through, 0, 1}} : std::vector<road_junction_spec>{});
    ASSERT_NE(west_, nullptr);
  }
  object_path_road* west_ = nullptr;
};

// Near an end node the start is off the road only when it lies beyond that node: a start beside
// the road a little way in is on it, however the rounding of its nearest point falls.
TEST_F(road_corner_test, a_start_beside_a_road_near_its_end_node_is_on_the_road) {
  make_corner(false);
  const struct {
    vector3 start;
    uint8_t used_road;
  } cases[] = {
      {{122.92f, 10.0f, -111.64f}, 1}, {{122.5f, 10.0f, -111.4f}, 1}, {{123.3f, 10.0f, -108.2f}, 1},
      {{124.6f, 10.0f, -112.9f}, 1},   {{126.0f, 10.0f, -111.0f}, 0},  // behind the first node
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.x + c.start.z);
    // Off the road the request goes to the vehicle mesh, of which this world has none.
    EXPECT_EQ(find(c.start, {75, 10, -110}) != nullptr, c.used_road == 1) << thread_scratch_text();
    EXPECT_EQ(used_road_, c.used_road);
  }
}

// A vehicle halfway round the corner into the western road still heads up the northern one: a
// route planned afresh from there keeps the rounded corner instead of starting at the junction
// node, so the driver is not left steering at a straight it already points across. Once the car
// has turned further, the route starts on the western road.
TEST_F(road_corner_test, a_route_planned_in_a_corner_starts_on_the_road_the_vehicle_heads_along) {
  make_corner(true);
  arc_car car;
  const struct {
    vector3 position, forward;
    bool keeps_corner;
  } cases[] = {
      {{122.1f, 10, -111.0f}, {-0.57f, 0, 0.82f}, true},
      {{120.5f, 10, -108.9f}, {-0.82f, 0, 0.57f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forward.x);
    car.orientation.forward = vector3_normalized_safe(c.forward);
    car.position = c.position;
    vehicle_path_ring_clear(&ring_);
    ends_[0] = road_endpoint{c.position, {-1, -1, -1}};
    ends_[1] = road_endpoint{{75, 10, -110}, {-1, -1, -1}};
    request_.points = ends_;
    state_ = vehicle_path_state{};
    ring_ = road_path_find(request_, &state_, &used_road_, &car);
    ASSERT_NE(ring_, nullptr) << thread_scratch_text();
    EXPECT_EQ(used_road_, 1);
    expect_joined();
    EXPECT_EQ(ring_->points[0].z < -115.0f, c.keeps_corner);
    const vehicle_path_segment* s = ring_;
    bool at_junction = false;
    do {
      at_junction |= vector3_distance(s->points[0], {125, 10, -110}) < 1.0f;
      s = s->next;
    } while (s != ring_);
    EXPECT_EQ(at_junction, !c.keeps_corner);
  }
}

// A vehicle a little past the junction node, still heading up the northern road, whose route
// turns into the western road there: the route does not send it back up the northern road to the
// node first, it turns from where it is.
TEST_F(road_corner_test, a_vehicle_just_past_the_junction_node_is_not_sent_back_to_it) {
  make_corner(true);
  arc_car car;
  car.position = {124.6f, 10, -108.0f};
  car.orientation.forward = vector3_normalized_safe({-0.2f, 0, 0.98f});
  ends_[0] = road_endpoint{car.position, {-1, -1, -1}};
  ends_[1] = road_endpoint{{75, 10, -110}, {-1, -1, -1}};
  request_.points = ends_;
  ring_ = road_path_find(request_, &state_, &used_road_, &car);
  ASSERT_NE(ring_, nullptr) << thread_scratch_text();
  EXPECT_EQ(used_road_, 1);
  const vector3 start_direction = bezier_spline_tangent(vehicle_path_segment_curve(ring_), 0.0f);
  EXPECT_GT(vector3_dot(start_direction, car.orientation.forward), 0.0f) << "the route starts against the car";
  EXPECT_LT(vector3_distance(ring_->points[0], car.position), 5.0f) << "the route starts away from the car";
  expect_joined();
}

TEST_F(road_path_search_test, start_and_end_in_one_segment_give_one_segment_without_a_search) {
  ASSERT_NE(straight(0, 40, 0, 5), nullptr);
  ASSERT_NE(find({17, 0, 1}, {12, 0, -1}), nullptr) << thread_scratch_text();
  EXPECT_EQ(used_road_, 1);
  EXPECT_EQ(vehicle_path_ring_count(ring_), 1);
  EXPECT_LT(vector3_distance(ring_->points[0], {20, 0, 0}), 1e-4f);
  EXPECT_LT(vector3_distance(ring_->points[1], {10, 0, 0}), 1e-4f);
  EXPECT_EQ(state_.flags & VEHICLE_PATH_INCREASING, 0);
  EXPECT_NEAR(ring_->length, 10.0f, 0.05f);
  EXPECT_EQ(ring_->piece_flags, VEHICLE_SEGMENT_ROAD);
  ASSERT_NE(find({12, 0, 1}, {17, 0, -1}), nullptr);
  EXPECT_NE(state_.flags & VEHICLE_PATH_INCREASING, 0);
  EXPECT_LT(vector3_distance(ring_->points[0], {10, 0, 0}), 1e-4f);
}

TEST_F(road_path_search_test, a_one_way_road_is_searched_and_driven_only_upwards) {
  object_path_road* r = straight(0, 40, 0, 5, 4.0f, 0x10);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->flags & ROAD_FLAG_RESTRICTED_DIRECTION, 0u);
  // Backwards within one segment: the search runs and finds no way round.
  EXPECT_EQ(find({17, 0, 0}, {12, 0, 0}), nullptr);
  EXPECT_EQ(find({35, 0, 0}, {5, 0, 0}), nullptr);
  request_.ignore_one_way = 1;
  EXPECT_NE(find({35, 0, 0}, {5, 0, 0}), nullptr);
  request_.ignore_one_way = 0;
  ASSERT_NE(find({5, 0, 0}, {35, 0, 0}), nullptr) << thread_scratch_text();
  EXPECT_NE(state_.flags & VEHICLE_PATH_INCREASING, 0);
  // Start piece 0 -> 1, then 1 -> 2 -> 3, end piece 3 -> 4; never cut at the ends.
  EXPECT_EQ(vehicle_path_ring_count(ring_), 4);
  EXPECT_LT(vector3_distance(ring_->points[0], {0, 0, 0}), 1e-4f);
  EXPECT_LT(vector3_distance(ring_->prev->points[1], {40, 0, 0}), 1e-4f);
  expect_joined();
}

TEST_F(road_path_search_test, a_broken_segment_blocks_normal_requests_and_not_wide_ones) {
  object_path_road* r = straight(0, 40, 0, 5);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(path_road_close_link(r, 2));
  EXPECT_EQ(find({5, 0, 0}, {35, 0, 0}), nullptr);
  EXPECT_NE(find({5, 0, 0}, {35, 0, 0}, true), nullptr) << thread_scratch_text();
  // A segment closed both ways stops the wide request too.
  ASSERT_TRUE(path_road_set_link_kind(r, 2, ROAD_BREAK_BOTH));
  EXPECT_EQ(find({5, 0, 0}, {35, 0, 0}, true), nullptr);
}

TEST_F(road_path_search_test, a_junction_turn_is_noted_with_its_side_and_its_corner_rounded) {
  object_path_road* main_road = straight(0, 80, 0, 9);
  ASSERT_NE(main_road, nullptr);
  object_path_road* branch =
      road({{{40, 0, 40}, {0, 0, -4}, 4}, {{40, 0, 20}, {0, 0, -4}, 4}, {{40, 0, 0}, {0, 0, -4}, 4}},
           {{main_road->handle, 2, 4}});
  ASSERT_NE(branch, nullptr);
  // The search runs backwards from the branch, whose junction leads onto the main road. A start or
  // an end in the segment next to the junction turns right at the route's first or last node.
  const struct {
    vector3 start, end;
    bool left;
  } cases[] = {
      {{75, 0, 0}, {40, 0, 38}, true}, {{5, 0, 0}, {40, 0, 38}, false},  {{45, 0, 0}, {40, 0, 38}, true},
      {{75, 0, 0}, {40, 0, 14}, true}, {{35, 0, 0}, {40, 0, 14}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.x + c.end.z);
    ASSERT_NE(find(c.start, c.end), nullptr) << thread_scratch_text();
    EXPECT_EQ(used_road_, 1);
    EXPECT_NE(state_.flags2 & VEHICLE_PATH_TURNS, 0);
    EXPECT_EQ((state_.flags2 & VEHICLE_PATH_TURNS_LEFT) != 0, c.left);
    expect_joined();
    // The corner was cut: no segment ends at the junction itself.
    const vehicle_path_segment* s = ring_;
    do {
      EXPECT_GT(vector3_distance(s->points[0], {40, 0, 0}), 5.0f);
      EXPECT_GT(vector3_distance(s->points[1], {40, 0, 0}), 5.0f);
      s = s->next;
    } while (s != ring_);
  }
}

TEST_F(road_path_search_test, the_segment_cap_keeps_twenty_segments_plus_the_end_pieces) {
  ASSERT_NE(straight(0, 300, 0, 31), nullptr);
  ASSERT_NE(find({5, 0, 0}, {295, 0, 0}), nullptr);
  EXPECT_EQ(vehicle_path_ring_count(ring_), 30);
  request_.segment_cap = 1;
  ASSERT_NE(find({5, 0, 0}, {295, 0, 0}), nullptr);
  EXPECT_LE(vehicle_path_ring_count(ring_), ROAD_PATH_SEGMENT_CAP + 2);
  EXPECT_GE(vehicle_path_ring_count(ring_), ROAD_PATH_SEGMENT_CAP);
}

TEST_F(road_path_search_test, no_road_near_either_end_gives_nothing) {
  ASSERT_NE(straight(0, 40, 0, 5), nullptr);
  EXPECT_EQ(find({5, 0, 0}, {500, 0, 500}), nullptr);
  EXPECT_EQ(state_.flags2 & VEHICLE_PATH_ROAD_BUILT, 0);
  // A request without its points is refused.
  road_path_request empty;
  EXPECT_EQ(road_path_find(empty, &state_, &used_road_, nullptr), nullptr);
}

TEST_F(road_path_search_test, advancing_along_a_curve_moves_by_the_distance_and_stops_at_the_limit) {
  const vector3 points[2] = {{0, 0, 0}, {30, 0, 0}};
  const vector3 out_handles[2] = {{10, 0, 0}, {40, 0, 0}};
  const vector3 in_handles[2] = {{-10, 0, 0}, {20, 0, 0}};
  bezier_spline curve;
  bezier_spline_set(curve, points, out_handles, in_handles, 2);
  EXPECT_NEAR(bezier_advance_parameter(curve, 30.0f, 0.0f, 1.0f, 10.0f), 1.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(bezier_advance_parameter(curve, 30.0f, 1.0f, 0.0f, 7.5f), 0.75f, 1e-3f);
  EXPECT_EQ(bezier_advance_parameter(curve, 30.0f, 0.0f, 0.6f, 31.0f), 0.6f);
  EXPECT_EQ(bezier_advance_parameter(curve, 30.0f, 0.0f, 0.2f, 20.0f), 0.2f);
}

TEST_F(road_path_search_test, the_route_guide_lists_the_start_and_segment_ends_up_to_its_capacity) {
  object_path_road* main_road = straight(0, 80, 0, 9);
  ASSERT_NE(main_road, nullptr);
  vector3 points[32];
  int count = -1;
  ASSERT_TRUE(road_route_points({75, 0, 0}, {5, 0, 1}, points, 32, &count));
  EXPECT_EQ(count, 1 + 8);
  EXPECT_LT(vector3_distance(points[0], {5, 0, 0}), 0.1f);
  EXPECT_LT(vector3_distance(points[count - 1], {80, 0, 0}), 1e-3f);
  ASSERT_TRUE(road_route_points({75, 0, 0}, {5, 0, 1}, points, 3, &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(road_route_points({575, 0, 0}, {5, 0, 1}, points, 3, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vehicle_path_segments_free_count(), VEHICLE_PATH_SEGMENTS_MAX);
}

TEST_F(road_path_search_test, a_drive_along_the_roads_passes_their_nodes_and_keeps_to_one_way_roads) {
  ASSERT_NE(straight(0, 40, 0, 5, 4.0f, 0x10), nullptr);
  vector3 points[16];
  const int n = road_drive_points({0, 0, 0}, {40, 0, 0}, points, 16);
  ASSERT_GE(n, 5) << thread_scratch_text();
  for (int i = 1; i < n; ++i) EXPECT_GE(points[i].x, points[i - 1].x) << i;
  EXPECT_LT(vector3_distance(points[n - 1], {40, 0, 0}), 1e-3f);
  EXPECT_EQ(road_drive_points({40, 0, 0}, {0, 0, 0}, points, 16), -1);    // against the one-way road
  EXPECT_EQ(road_drive_points({12, 0, 30}, {40, 0, 0}, points, 16), -1);  // off the roads: a mesh path
  EXPECT_EQ(vehicle_path_segments_free_count(), VEHICLE_PATH_SEGMENTS_MAX);
}

}  // namespace
