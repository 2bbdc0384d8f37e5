// The driving window: appending and dropping, route nodes reused while their segment drives on,
// the route walk past the end, the next-piece choice, and the record's speed cap and modes.
#include "ai/driving/route_segments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/driving/drive_record.h"
#include "ai/driving/route_nodes.h"
#include "base/random.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "vehicles/vehicle.h"

namespace {

class route_segments_test : public ::testing::Test {
 protected:
  void SetUp() override {
    route_node_pool_bind();
    route_node_pool_reset();
  }
  void TearDown() override { route_node_list_release(&record_.route_nodes); }
  ai_drive_record record_;
};

TEST_F(route_segments_test, a_sixth_piece_drops_the_first_and_a_duplicate_is_ignored) {
  route_node* nodes[6];
  for (int i = 0; i < 6; ++i) nodes[i] = route_node_straight({10.0f * i, 0, 0}, {10.0f * (i + 1), 0, 0}, false);
  drive_segment_list& list = record_.segments;
  for (int i = 0; i < 4; ++i) drive_segment_append(&list, nodes[i], false, true);
  drive_segment_append(&list, nodes[2], false, true);
  EXPECT_EQ(list.entry_count, 4);
  drive_segment_append(&list, nodes[4], false, true);
  EXPECT_EQ(list.entry_count, 5);
  drive_segment_append(&list, nodes[5], false, false);
  ASSERT_EQ(list.entry_count, 5);
  EXPECT_EQ(list.entries[0].source, nodes[1]);
  EXPECT_EQ(list.entries[4].source, nodes[5]);
  EXPECT_EQ(list.entries[0].segment_flags, DRIVE_SEGMENT_PLANNED);
  EXPECT_EQ(list.entries[4].speed_limit, DRIVE_FREE_SPEED_LIMIT);
  // The moved entries still run over their own copies.
  EXPECT_EQ(list.entries[0].spline.points, list.entries[0].points);
  EXPECT_NEAR(list.entries[0].spline.points[0].x, 10.0f, 1e-5f);
  for (route_node* n : nodes) route_node_release(n, nullptr);
}

TEST_F(route_segments_test, a_freed_node_reused_for_another_route_leaves_the_segment_curve_unchanged) {
  route_node* list = nullptr;
  for (int i = 0; i < 3; ++i)
    route_node_list_append(&list, route_node_straight({20.0f * i, 0, 0}, {20.0f * (i + 1), 0, 0}, false));
  ai_drive_set_route(&record_, list);
  ASSERT_EQ(record_.segments.entry_count, 2);
  EXPECT_EQ(route_node_list_count(record_.route_nodes), 1);
  const vector3 before = bezier_spline_evaluate(record_.segments.entries[0].spline, 0.5f);
  // Every free node is taken for another vehicle's route and moved far away.
  std::vector<route_node*> other;
  while (route_node* n = route_node_take()) {
    n->points[0] = n->points[1] = {999, 999, 999};
    other.push_back(n);
  }
  const vector3 after = bezier_spline_evaluate(record_.segments.entries[0].spline, 0.5f);
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
  for (route_node* n : other) route_node_release(n, nullptr);
  ai_drive_clear_route(&record_);
  EXPECT_EQ(route_node_free_count(), ROUTE_NODES);
}

TEST_F(route_segments_test, the_route_walk_stops_at_the_end_with_the_distance_left_over) {
  route_node* a = route_node_straight({0, 0, 0}, {10, 0, 0}, false);
  route_node* b = route_node_straight({10, 0, 0}, {20, 0, 0}, false);
  drive_segment_append(&record_.segments, a, false, true);
  drive_segment_append(&record_.segments, b, false, true);
  int index = -1;
  float param = 0.0f, leftover = 0.0f;
  vector3 point;
  EXPECT_TRUE(drive_route_advance(2, record_.segments.entries, 0.0f, 0.0f, 14.0f, &index, &param, &leftover, &point));
  EXPECT_EQ(index, 1);
  EXPECT_NEAR(point.x, 14.0f, 0.3f);
  EXPECT_FALSE(drive_route_advance(2, record_.segments.entries, 0.0f, 0.0f, 25.0f, &index, &param, &leftover, &point));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(param, 1.0f);
  EXPECT_NEAR(leftover, 5.0f, 0.1f);
  EXPECT_NEAR(point.x, 20.0f, 1e-4f);
  route_node_release(a, nullptr);
  route_node_release(b, nullptr);
}

TEST_F(route_segments_test, a_point_beyond_the_route_end_lies_along_the_end_tangent) {
  // 10 m east, then north: the window's last piece ends heading north.
  route_node* list = nullptr;
  route_node_list_append(&list, route_node_straight({0, 0, 0}, {10, 0, 0}, false));
  route_node_list_append(&list, route_node_straight({10, 0, 0}, {10, 0, 10}, false));
  route_node_list_append(&list, route_node_straight({10, 0, 10}, {10, 0, 20}, false));
  ai_drive_set_route(&record_, list);
  ASSERT_GE(record_.segments.entry_count, 2);
  // The car stands at the route's start: the whole first segment lies ahead of it.
  record_.segments.position_track = drive_track{0, 0.0f, record_.segments.entries[0].length};
  bare_vehicle_testing::bare_car car;
  car.position = {0, 0, 0};
  float total = 0.0f;
  for (int i = 0; i < record_.segments.entry_count; ++i) total += record_.segments.entries[i].length;
  const vector3 inside = drive_route_point_ahead(&car, &record_, 5.0f);
  EXPECT_NEAR(inside.x, 5.0f, 0.3f);
  EXPECT_NEAR(inside.z, 0.0f, 0.3f);
  const vector3 beyond = drive_route_point_ahead(&car, &record_, total + 7.0f);
  const bezier_spline& last = record_.segments.entries[record_.segments.entry_count - 1].spline;
  const vector3 end = last.points[last.count - 1];
  EXPECT_NEAR(beyond.x, end.x, 1e-3f) << "straight on along the last piece's tangent";
  EXPECT_NEAR(beyond.z, end.z + 7.0f, 0.1f);
  ai_drive_clear_route(&record_);
}

// A small road: a start piece with two links, one of which leads to a place to avoid two pieces on.
struct road_fixture {
  vector3 points[6][2];
  vector3 handles[6][2];
  curve_piece pieces[6];
  curve_piece* links[6][2] = {};
  road_fixture() {
    for (int i = 0; i < 6; ++i) {
      points[i][0] = {10.0f * i, 0, 0};
      points[i][1] = {10.0f * i + 10, 0, 0};
      handles[i][0] = points[i][0];
      handles[i][1] = points[i][1];
      pieces[i].points = points[i];
      pieces[i].out_handles = handles[i];
      pieces[i].in_handles = handles[i];
      pieces[i].count = 2;
      pieces[i].length = 10.0f;
      pieces[i].piece_flags = PIECE_DRIVABLE;
    }
    link(0, 1, 2);
    link(1, 3, -1);
    link(3, 4, -1);
    pieces[4].piece_flags |= PIECE_AVOID_LEAD;
  }
  void link(int from, int a, int b) {
    links[from][0] = &pieces[a];
    pieces[from].link_count = 1;
    if (b >= 0) {
      links[from][1] = &pieces[b];
      pieces[from].link_count = 2;
    }
    pieces[from].links = links[from];
  }
};

bool ground_everywhere(const vector3&) { return true; }
bool ground_nowhere(const vector3&) { return false; }
bool ground_east_of_15(const vector3& p) { return p.x > 15.0f; }

TEST_F(route_segments_test, the_next_piece_drops_a_lead_to_an_avoided_place_in_about_81_of_100_draws) {
  road_fixture road;
  record_.mode = AI_DRIVE_MODE_ON;
  random_seed(7);
  int away = 0;
  for (int i = 0; i < 100; ++i) {
    bool planned = true;
    const curve_piece* next = drive_choose_next_piece(&record_, &road.pieces[0], &planned, 0, ground_everywhere);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(planned);
    if (next == &road.pieces[2]) ++away;
  }
  // The avoided lead is dropped in 81 % of the draws, and otherwise half the time.
  EXPECT_GE(away, 80);
  EXPECT_LE(away, 98);
  // A piece whose ground ray misses is never taken (with no lead to drop, both are tried).
  road.pieces[4].piece_flags &= static_cast<uint16_t>(~PIECE_AVOID_LEAD);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(drive_choose_next_piece(&record_, &road.pieces[0], nullptr, 0, ground_east_of_15), &road.pieces[2]);
  }
  EXPECT_EQ(drive_choose_next_piece(&record_, &road.pieces[0], nullptr, 0, ground_nowhere), nullptr);
  // Off: no choice at all; a free piece has no road to follow.
  record_.mode = AI_DRIVE_MODE_OFF;
  EXPECT_EQ(drive_choose_next_piece(&record_, &road.pieces[0], nullptr, 0, ground_everywhere), nullptr);
  record_.mode = AI_DRIVE_MODE_ON;
  road.pieces[0].piece_flags |= PIECE_FREE;
  EXPECT_EQ(drive_choose_next_piece(&record_, &road.pieces[0], nullptr, 0, ground_everywhere), nullptr);
}

// A straight route of `count` 10 m pieces east from the origin.
route_node* straight_route(int count) {
  route_node* list = nullptr;
  for (int i = 0; i < count; ++i)
    route_node_list_append(&list, route_node_straight({10.0f * i, 0, 0}, {10.0f * (i + 1), 0, 0}, false));
  return list;
}

vehicle_drive_state state_at(float x) {
  vehicle_drive_state s;
  s.position = {x, 0, 0};
  s.orientation.forward = {1, 0, 0};
  s.orientation.right = {0, 0, -1};
  s.box_max = {1, 1, 2};
  return s;
}

TEST_F(route_segments_test, the_window_extends_once_within_5_m_of_a_segment_end_and_tracks_skip_the_joints) {
  ai_drive_set_route(&record_, straight_route(4));
  record_.mode = AI_DRIVE_MODE_ON;
  drive_segment_list& list = record_.segments;
  ASSERT_EQ(list.entry_count, 2);
  ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(4.9f)));
  EXPECT_EQ(list.entry_count, 2);  // 5.1 m before the end: not yet
  ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(5.1f)));
  EXPECT_EQ(list.entry_count, 3);  // 4.9 m before: the third piece comes in
  EXPECT_EQ(route_node_list_count(record_.route_nodes), 1);
  for (float x : {5.5f, 7.0f, 9.0f}) ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(x)));
  EXPECT_EQ(list.entry_count, 3);  // and only once on that segment
  // At the joint the candidates stand at the end of the first piece and the start of the second:
  // neither qualifies, and the track stays where it was.
  ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(10.0f)));
  EXPECT_EQ(list.position_track.index, 0);
  ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(10.5f)));
  EXPECT_EQ(list.position_track.index, 1);
  EXPECT_EQ(list.front_track.index, 1);
  EXPECT_NEAR(list.front_track.distance, 7.5f, 0.1f);
  ASSERT_TRUE(ai_drive_route_progress(&record_, state_at(15.2f)));
  EXPECT_EQ(list.entry_count, 4);
  EXPECT_EQ(record_.route_nodes, nullptr);
  ai_drive_clear_route(&record_);
  EXPECT_EQ(route_node_free_count(), ROUTE_NODES);
}

TEST_F(route_segments_test, a_route_starting_140_degrees_behind_starts_turning_round_and_130_does_not) {
  route_node* head = straight_route(1);
  const float degrees[] = {130.0f, 140.0f, 180.0f, 0.0f};
  const bool turns[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) {
    ai_drive_record r;
    r.control_flags = AI_CONTROL_TURN_REVERSE;
    const float a = degrees[i] * 3.14159265f / 180.0f;
    const vector3 forward{std::cos(a), 0, std::sin(a)};
    EXPECT_EQ(ai_drive_turn_round_check(&r, head, {5, 0, 0}, forward), turns[i]) << degrees[i];
    const uint8_t want = turns[i] ? AI_MANOEUVRE_TURNING | AI_MANOEUVRE_TURN_SLOWING : 0;
    EXPECT_EQ(r.manoeuvre_flags, want) << degrees[i];
    EXPECT_EQ(r.control_flags & AI_CONTROL_TURN_REVERSE, turns[i] ? 0 : AI_CONTROL_TURN_REVERSE);
    // A vehicle that turns round already is left alone.
    EXPECT_FALSE(ai_drive_turn_round_check(&r, head, {5, 0, 0}, forward) && turns[i]);
  }
  route_node_list_release(&head);
}

TEST(drive_record, the_speed_cap_limits_only_while_driving_and_a_mode_change_clears_hold_and_swerve) {
  ai_drive_record r;
  float speed = 30.0f, decel = 4.0f;
  r.drive_flags = AI_DRIVE_CAP_ON | AI_DRIVE_HELD | AI_DRIVE_SWERVE;
  r.speed_cap = 12.0f;
  ai_drive_apply_speed_cap(&r, &speed, &decel);
  EXPECT_EQ(speed, 30.0f);
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  EXPECT_EQ(r.drive_flags, AI_DRIVE_CAP_ON);
  EXPECT_EQ(r.previous_mode, AI_DRIVE_MODE_OFF);
  ai_drive_apply_speed_cap(&r, &speed, &decel);
  EXPECT_EQ(speed, 12.0f);
  EXPECT_EQ(decel, 4.0f);
  r.request_flags = AI_REQUEST_NO_LATERAL_OFFSET;
  ai_drive_set_lateral_offset(&r, 2.0f);
  EXPECT_EQ(r.drive_flags & AI_DRIVE_LATERAL_OFFSET, 0);
  r.request_flags = 0;
  ai_drive_set_lateral_offset(&r, 2.0f);
  EXPECT_EQ(r.lateral_offset, 2.0f);
  EXPECT_FALSE(ai_drive_is_backing_up(&r));
  timestamp_set(r.backup_since, 0);
  EXPECT_TRUE(ai_drive_is_backing_up(&r));
}

}  // namespace
