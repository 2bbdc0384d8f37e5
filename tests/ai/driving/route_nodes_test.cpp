// Route nodes: straight nodes, the B-spline to Bezier conversion, nodes from Bezier points, the pool
// running out part-way, routes from points, and the failed-route ring.
#include "ai/driving/route_nodes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "base/clock.h"

namespace {

// Checks routes from their smallest part upward: single nodes, curves cut into pieces, whole
// routes, then the record of failed routes and the queue that spreads planning over frames. Nodes
// come from one shared pool, which is reset before each test so that free counts start from a
// known value. What a test builds hangs on head_, and TearDown gives it back even when an
// assertion ends the test early.
class route_nodes_test : public ::testing::Test {
 protected:
  void SetUp() override {
    route_node_pool_bind();
    route_node_pool_reset();
  }
  void TearDown() override { route_node_list_release(&head_); }
  route_node* head_ = nullptr;
};

void expect_near(const vector3& a, const vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(route_nodes_test, two_waypoints_give_one_straight_node_with_handles_at_a_third_and_two_thirds) {
  head_ = route_node_straight({0, 0, 0}, {30, 0, 0}, false);
  ASSERT_NE(head_, nullptr);
  EXPECT_EQ(head_->count, 2);
  EXPECT_EQ(head_->piece_flags, ROUTE_NODE_FLAGS);
  // The handles sit at 0.33 and 0.67 of the leg: 30 x 0.33 = 9.9 and 30 x 0.67 = 20.1, not exact
  // thirds.
  expect_near(head_->out_handles[0], {9.9f, 0, 0});
  expect_near(head_->in_handles[1], {20.1f, 0, 0});
  EXPECT_NEAR(head_->length, 30.0f, 0.05f);
  EXPECT_NEAR(head_->first_half_length, 15.0f, 0.5f);
  // Ends within 0.1 horizontally: refused, unless a nudge is allowed.
  EXPECT_EQ(route_node_straight({0, 0, 0}, {0.05f, 3, 0}, false), nullptr);
  // The height difference of 3 does not count as distance. The nudge adds 0.1 on each axis, so
  // (0.05, 3, 0) becomes (0.15, 3.1, 0.1).
  route_node* nudged = route_node_straight({0, 0, 0}, {0.05f, 3, 0}, true);
  ASSERT_NE(nudged, nullptr);
  expect_near(nudged->points[1], {0.15f, 3.1f, 0.1f});
  // This node is not on head_, so TearDown would not return it to the pool.
  route_node_release(nudged, nullptr);
}

TEST_F(route_nodes_test, control_points_give_n_minus_three_bezier_pieces_whose_joints_are_shared) {
  struct row {
    int n;
    int pieces;
  };
  // The last row gives 10 pieces of 4 points, which fills the 40 entries of the output exactly.
  for (const row r : {row{4, 1}, row{5, 2}, row{7, 4}, row{13, 10}}) {
    std::vector<vector3> control;
    for (int i = 0; i < r.n; ++i) control.push_back({10.0f * i, 0, (i % 2) * 5.0f});
    vector3 out[40];
    ASSERT_EQ(bspline_to_bezier(control.data(), r.n, out, 40), 4 * r.pieces) << r.n;
    // A clamped curve starts and ends on the polygon's ends; pieces join end to start.
    expect_near(out[0], control.front());
    expect_near(out[4 * r.pieces - 1], control.back());
    // Each piece stores its own four points, so a joint appears twice: out[3] and out[4] are the
    // same place.
    for (int p = 0; p + 1 < r.pieces; ++p) expect_near(out[4 * p + 3], out[4 * (p + 1)]);
    head_ = route_nodes_from_bezier(out, 4 * r.pieces);
    EXPECT_EQ(route_node_list_count(head_), r.pieces) << r.n;
    // head_ is overwritten by the next row, so its nodes have to go back first.
    route_node_list_release(&head_);
  }
  // Four points are already one Bezier piece.
  const vector3 four[4] = {{0, 0, 0}, {1, 0, 2}, {2, 0, 2}, {3, 0, 0}};
  vector3 out[4];
  ASSERT_EQ(bspline_to_bezier(four, 4, out, 4), 4);
  for (int i = 0; i < 4; ++i) expect_near(out[i], four[i]);
  // A cubic piece needs four points; three give -1.
  EXPECT_EQ(bspline_to_bezier(four, 3, out, 4), -1);
}

TEST_F(route_nodes_test, a_pool_emptied_part_way_ends_the_route_with_the_pieces_it_could_build) {
  std::vector<route_node*> held;
  while (route_node_free_count() > 3) held.push_back(route_node_take());
  vector3 points[10];
  for (int i = 0; i < 10; ++i) points[i] = {12.0f * i, 0, (i % 3) * 4.0f};
  route_request request;
  // Ten points would make 7 pieces, but only 3 nodes are left.
  head_ = ai_drive_route_from_points(&request, points, 10);
  ASSERT_EQ(route_node_list_count(head_), 3);
  EXPECT_EQ(route_node_free_count(), 0);
  // The list is a ring, so the walk stops on coming back to head_ and not only at null.
  for (route_node* n = head_; n; n = n->next == head_ ? nullptr : n->next) EXPECT_GT(n->length, 0.0f);
  // The request keeps the full route's ends although the pieces stop short of the last point.
  expect_near(request.start, points[0]);
  expect_near(request.destination, points[9]);
  route_node_list_release(&head_);
  for (route_node* n : held) route_node_release(n, nullptr);
  // A full pool again shows that the shortened build lost no node.
  EXPECT_EQ(route_node_free_count(), ROUTE_NODES);
  // More than 13 points do not fit the conversion's working array.
  vector3 many[14] = {};
  EXPECT_EQ(ai_drive_route_from_points(&request, many, 14), nullptr);
}

TEST(failed_routes, the_sixth_failure_overwrites_the_oldest_and_matches_keep_their_radii) {
  ai_drive_record r;
  for (int i = 0; i < 6; ++i) failed_route_note(&r, {100.0f * i, 0, 0}, {0, 0, 500}, FAILED_NO_START);
  EXPECT_EQ(r.failed_route_count, FAILED_ROUTES);
  // Six notes wrap round the ring: the sixth, with start x 500, lands in slot 0 over the first.
  EXPECT_EQ(r.failed_route_newest, 0);
  EXPECT_NEAR(r.failed_routes[0].start.x, 500.0f, 1e-4f);
  failed_route_note(&r, {}, {}, 1);  // not a kind that is kept
  EXPECT_EQ(r.failed_route_newest, 0);
  struct row {
    float offset;
    bool matches;
  };
  for (const row c : {row{2.9f, true}, row{3.1f, false}}) {
    ai_drive_record one;
    failed_route_note(&one, {0, 0, 0}, {50, 0, 0}, FAILED_NO_START);
    // For FAILED_NO_START the goal is ignored, 900 against 50 here; only the start has to lie
    // within about 3.
    EXPECT_EQ(failed_route_find(&one, {c.offset, 0, 0}, {900, 0, 0}) != nullptr, c.matches) << c.offset;
  }
  ai_drive_record ends;
  failed_route_note(&ends, {0, 0, 0}, {50, 0, 0}, FAILED_NO_ROUTE);
  // FAILED_NO_ROUTE compares both ends with a wider radius: 4 off at each end matches, 6 off at
  // the goal does not.
  EXPECT_NE(failed_route_find(&ends, {4, 0, 0}, {54, 0, 0}), nullptr);
  EXPECT_EQ(failed_route_find(&ends, {4, 0, 0}, {56, 0, 0}), nullptr);
}

}  // namespace

namespace {

// Every handle counts as existing, so entries leave the queue only by being served or by growing
// stale.
bool queued_vehicle_exists(object_handle) { return true; }

class path_turn_queue_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    // Clock steps are in microseconds, so this is 1 s.
    game_clock_advance(1000000, 1000000);
    path_turn_queue_reset();
    path_turn_queue_set_check(queued_vehicle_exists);
  }
  void TearDown() override {
    path_turn_queue_reset();
    path_turn_queue_set_check(nullptr);
    game_clock_reset();
  }
  // One frame: the vehicles' pass updates the queue, then each asking vehicle plans when it heads it.
  object_handle frame(std::initializer_list<object_handle> asking) {
    path_turn_queue_update();
    object_handle planned = OBJECT_HANDLE_NONE;
    for (object_handle v : asking) {
      path_turn_queue_join(v, 0);
      if (path_turn_queue_head() == v) {
        ai_drive_record none;
        drive_path_request path;
        route_request request;
        // The empty path request yields no route, yet the turn is used up. The served vehicle
        // stays at the head until the next update, so no second one plans in the same frame.
        EXPECT_EQ(ai_drive_plan_route(&none, &path, &request), nullptr);  // marks the head served
        planned = v;
      }
    }
    game_clock_advance(33333, 33333);
    return planned;
  }
};

// Vehicles 2 and 3 join in the first frame and ask again later; joining twice must not add a
// second entry, or the count would not end at 0.
TEST_F(path_turn_queue_test, three_vehicles_asking_in_one_frame_plan_one_a_frame_and_a_stale_entry_goes) {
  EXPECT_EQ(frame({1, 2, 3}), 1);
  EXPECT_EQ(frame({2, 3}), 2);
  EXPECT_EQ(frame({3}), 3);
  EXPECT_EQ(frame({}), OBJECT_HANDLE_NONE);
  EXPECT_EQ(path_turn_queue_count(), 0);
  // A vehicle that joined and was never served goes round the queue and is dropped 2 s after.
  path_turn_queue_join(7, 0);
  path_turn_queue_join(8, 0);
  // At 1.9 s both entries are still held; the further 0.1 s brings them to the 2 s limit.
  game_clock_advance(1900000, 1900000);
  path_turn_queue_update();
  EXPECT_EQ(path_turn_queue_count(), 2);
  game_clock_advance(100000, 100000);
  path_turn_queue_update();
  EXPECT_EQ(path_turn_queue_count(), 0);
}

}  // namespace
