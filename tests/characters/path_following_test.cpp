// Path following: paths that finish at once, the arrival radius, the detour's near flag, the pass
// rules of a waypoint behind the human, and arc turns that hold every waypoint.
#include "characters/path_following.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"

namespace {

vector3 g_side_point;

class path_following_test : public testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    character_ai_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
    // No short cuts: each test walks the waypoints it lays.
    character_ai_services_get().nav_straight_reachable = [](const human*, const vector3&, const vector3&) {
      return false;
    };
    h_.type = OBJECT_TYPE_HUMAN;
    h_.subtype = OBJECT_SUBTYPE_NPC;
    h_.handle = 0x7201;
    h_.hit_points = 100.0f;
  }
  void TearDown() override {
    character_ai_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
  }

  // Two waypoints straight ahead along +z from the origin.
  void two_ahead(float first, float second) {
    h_.position = {};
    path_waypoint w[2];
    w[0].position = {0.0f, 0.0f, first};
    w[1].position = {0.0f, 0.0f, second};
    w[0].cell.words[0] = w[1].cell.words[0] = 1;
    human_set_path(&h_, w, 2);
  }

  npc h_;
};

TEST_F(path_following_test, a_move_to_a_point_closer_than_thirty_centimetres_finishes_at_once) {
  h_.position = {};
  human_move_to_point(&h_, {0.0f, 0.0f, 0.29f}, HUMAN_SUB_WALK, nav_cell_handle{});
  EXPECT_FALSE(human_has_path(&h_));
  human_move_to_point(&h_, {0.0f, 0.0f, 0.31f}, HUMAN_SUB_WALK, nav_cell_handle{});
  EXPECT_TRUE(human_has_path(&h_));
  EXPECT_EQ(h_.path.phase, PATH_PHASE_START);
  EXPECT_EQ(h_.move_mode, HUMAN_MODE_PATH);
}

TEST_F(path_following_test, the_arrival_radius_grows_with_speed_above_a_floor_of_thirty_centimetres) {
  const float cases[][2] = {{10.0f, 0.8f}, {3.74f, 0.3f}, {3.75f, 0.3f}, {0.0f, 0.3f}, {5.0f, 0.4f}};
  for (const auto& c : cases) {
    h_.current_speed = c[0];
    EXPECT_FLOAT_EQ(human_path_arrival_radius(&h_), c[1]) << c[0];
  }
}

TEST_F(path_following_test, a_detour_side_point_within_two_metres_sets_the_near_flag) {
  character_ai_services_get().nav_detour_at = [](const human*, const path_waypoint&, vector3* side) {
    *side = g_side_point;
    return true;
  };
  two_ahead(5.0f, 10.0f);
  const float cases[][2] = {{2.5f, 0.0f}, {1.5f, 1.0f}, {2.0f, 1.0f}};
  for (const auto& c : cases) {
    g_side_point = {c[0], 7.0f, 0.0f};  // its height does not count
    h_.path.detour_timer = timestamp{};
    EXPECT_EQ(human_path_needs_detour(&h_), c[1] != 0.0f) << c[0];
  }
  // Within the 200 ms the last answer stands.
  g_side_point = {5.0f, 0.0f, 0.0f};
  EXPECT_TRUE(human_path_needs_detour(&h_));
}

TEST_F(path_following_test, a_waypoint_behind_the_human_is_passed_only_within_ten_centimetres_unless_near) {
  two_ahead(0.5f, 5.0f);
  EXPECT_TRUE(human_update_path(&h_));  // the start phase becomes the walk
  EXPECT_EQ(h_.path.first, 0);
  // Past the waypoint by 15 cm: inside the arrival radius, but behind.
  h_.position = {0.0f, 0.0f, 0.65f};
  EXPECT_TRUE(human_update_path(&h_));
  EXPECT_EQ(h_.path.first, 0);
  h_.position = {0.0f, 0.0f, 0.59f};
  EXPECT_TRUE(human_update_path(&h_));
  EXPECT_EQ(h_.path.first, 1);
  // The near flag passes one at any distance, but never the last.
  character_ai_services_get().nav_detour_at = [](const human* h, const path_waypoint&, vector3* side) {
    *side = h->position;
    return true;
  };
  two_ahead(3.0f, 6.0f);
  human_update_path(&h_);
  EXPECT_EQ(h_.path.first, 1);
  h_.path.detour_timer = timestamp{};
  human_update_path(&h_);
  EXPECT_EQ(h_.path.first, 1);
  EXPECT_TRUE(human_has_path(&h_));
}

TEST_F(path_following_test, while_an_arc_turn_runs_no_waypoint_is_passed) {
  character_ai_services_get().nav_lay_arc_turn = [](human* h) {
    path_arc_turn& a = h->path.arc_turn;
    a.start = h->position;
    a.centre = h->position + vector3{2.0f, 0.0f, 0.0f};
    a.radius = 2.0f;
    a.length = 3.0f;
    a.end = {2.0f, 0.0f, 2.0f};
    a.side = {0.0f, 0.0f, 1.0f};
    return true;
  };
  two_ahead(1.0f, 4.0f);
  ASSERT_TRUE(h_.path.path_flags & PATH_FLAG_ARC);
  h_.position = {0.26795f, 0.0f, 1.0f};  // a twelfth of the way round, beside the waypoint
  EXPECT_TRUE(human_update_path(&h_));
  EXPECT_EQ(h_.path.first, 0);
  EXPECT_TRUE(h_.path.path_flags & PATH_FLAG_ARC);
  EXPECT_NEAR(h_.path.arc_travelled, 2.0f * 0.5235988f, 1e-3f);
  // At the arc's end the turn is over and the waypoints are passed again.
  h_.position = {2.0f, 0.0f, 2.0f};
  EXPECT_TRUE(human_update_path(&h_));
  EXPECT_FALSE(h_.path.path_flags & PATH_FLAG_ARC);
}

TEST_F(path_following_test, the_last_waypoint_ends_the_path_and_one_without_a_cell_asks_again) {
  two_ahead(0.5f, 1.0f);
  human_update_path(&h_);
  h_.position = {0.0f, 0.0f, 0.5f};
  EXPECT_TRUE(human_update_path(&h_));
  EXPECT_EQ(h_.path.first, 1);
  h_.position = {0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(human_update_path(&h_));
  EXPECT_FALSE(human_has_path(&h_));
  // Without a cell the move is requested again: no path is found, so the target stays pending.
  h_.position = {};
  path_waypoint w;
  w.position = {0.0f, 0.0f, 0.5f};
  human_set_path(&h_, &w, 1);
  h_.move_target = {0.0f, 0.0f, 9.0f};
  human_update_path(&h_);
  h_.position = {0.0f, 0.0f, 0.5f};
  EXPECT_FALSE(human_update_path(&h_));
  EXPECT_TRUE(h_.human_flags[3] & HUMAN_F3_PATH_REQUEST_PENDING);
}

}  // namespace
