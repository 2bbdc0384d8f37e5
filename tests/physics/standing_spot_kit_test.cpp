// The standing-spot search over kit scenes: a free start is taken at once on the ground under it,
// failures push the search away from their neighbourhood, and the search is bounded by its
// candidates and its 32 tests.
#include <cmath>

#include "base/random.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/standing_spot.h"
#include "tests/physics/query_fixture.h"

namespace {

class standing_spot_kit_test : public query_test {
 protected:
  void SetUp() override {
    query_test::SetUp();
    random_seed(1234);
    h_.handle = 0x01030001;
    h_.type = OBJECT_TYPE_HUMAN;
    h_.subtype = OBJECT_SUBTYPE_NPC;
  }

  // A floor whose top is at `top`, 40 m wide around (x, z).
  void floor(float x, float z, float top) { box({x, top - 0.5f, z}, {20.0f, 0.5f, 20.0f}); }
  // An owned box standing on the floor: a wall or a crate.
  owner_object* block(vector3 centre, vector3 half, object_handle handle) {
    owner_object* o = owner(handle, centre, half);
    box(centre, half, o);
    return o;
  }

  npc h_;
};

TEST_F(standing_spot_kit_test, a_free_start_is_taken_at_once_on_the_ground_under_it) {
  floor(300.0f, 300.0f, 10.0f);
  h_.position = {300.0f, 10.3f, 300.0f};
  const int64_t tests = standing_candidate_tests_run();
  vector3 spot;
  ASSERT_TRUE(human_find_standing_spot(&spot, &h_, 5.0f, nullptr));
  EXPECT_EQ(standing_candidate_tests_run() - tests, 1);
  EXPECT_NEAR(spot.x, 300.0f, 1e-4f);
  EXPECT_NEAR(spot.z, 300.0f, 1e-4f);
  EXPECT_NEAR(spot.y, 10.0f, 0.02f);
}

TEST_F(standing_spot_kit_test, the_search_is_bounded_by_its_candidates_and_by_thirty_two_tests) {
  // No ground anywhere: every candidate fails with no ground below it.
  struct bound_case {
    float radius;
    bool ring_written;
    int64_t tests;  // the start's own test included
  };
  const bound_case cases[] = {
      {0.0f, false, 1 + 10},  // the ten ring points only
      {0.0f, true, 1 + 11},   // and the latest standing position
      {5.0f, true, 1 + STANDING_SEARCH_TESTS},
  };
  for (const bound_case& c : cases) {
    h_.position = {320.0f, 50.0f, 320.0f};
    h_.standing_ring_index = c.ring_written ? 0 : -1;
    h_.standing_ring[0] = {324.0f, 50.0f, 320.0f};
    const int64_t before = standing_candidate_tests_run();
    vector3 spot;
    EXPECT_FALSE(human_find_standing_spot(&spot, &h_, c.radius, nullptr)) << c.radius;
    EXPECT_EQ(standing_candidate_tests_run() - before, c.tests) << c.radius << " " << c.ring_written;
  }
}

TEST_F(standing_spot_kit_test, a_human_inside_a_wall_is_put_down_on_free_ground_beside_it) {
  floor(340.0f, 340.0f, 0.0f);
  block({340.0f, 1.5f, 340.0f}, {0.3f, 1.5f, 3.0f}, 0x01030101);
  h_.position = {340.0f, 0.0f, 340.0f};
  vector3 spot;
  ASSERT_TRUE(human_find_standing_spot(&spot, &h_, 0.0f, nullptr));
  EXPECT_GT(std::fabs(spot.x - 340.0f), 0.3f + 0.35f - 1e-3f);
  EXPECT_NEAR(spot.y, 0.0f, 0.02f);
  // The spot is free: testing it again from itself passes.
  standing_candidate again;
  again.point = spot;
  standing_candidate_test(&again, spot);
  EXPECT_EQ(again.status, STANDING_FREE);
}

TEST_F(standing_spot_kit_test, a_failure_penalises_its_neighbours_so_farther_candidates_are_preferred) {
  floor(360.0f, 360.0f, 0.0f);
  block({360.0f, 1.0f, 362.0f}, {0.4f, 1.0f, 0.4f}, 0x01030201);
  standing_candidate c[3];
  c[0].point = {360.0f, 0.0f, 362.0f};  // inside the crate
  c[0].score = 0.0f;
  c[1].point = {360.3f, 0.0f, 362.0f};  // beside the failure
  c[1].score = 1.0f;
  c[2].point = {356.0f, 0.0f, 360.0f};  // far off and free
  c[2].score = 3.0f;
  vector3 spot;
  ASSERT_TRUE(standing_search_best_first({360.0f, 0.0f, 360.0f}, c, 3, &spot));
  EXPECT_NE(c[0].status, STANDING_FREE);
  EXPECT_EQ(c[1].status, STANDING_UNTESTED);
  EXPECT_FLOAT_EQ(c[1].score, 6.0f);
  EXPECT_EQ(c[2].status, STANDING_FREE);
  EXPECT_NEAR(spot.x, 356.0f, 1e-3f);
}

TEST_F(standing_spot_kit_test, candidates_among_given_points_take_the_nearest_free_one) {
  floor(380.0f, 380.0f, 0.0f);
  block({381.0f, 1.0f, 380.0f}, {0.4f, 1.0f, 0.4f}, 0x01030301);
  const vector3 points[3] = {{381.0f, 0.0f, 380.0f}, {383.0f, 0.0f, 383.0f}, {379.0f, 0.0f, 381.0f}};
  vector3 spot;
  ASSERT_TRUE(find_standing_spot_among({380.0f, 0.0f, 380.0f}, points, 3, &spot));
  EXPECT_NEAR(spot.x, 379.0f, 1e-3f);
  EXPECT_NEAR(spot.z, 381.0f, 1e-3f);
  EXPECT_FALSE(find_standing_spot_among({380.0f, 0.0f, 380.0f}, points, 0, &spot));
}

TEST_F(standing_spot_kit_test, a_teleport_that_needs_a_spot_and_finds_none_leaves_the_human_where_it_was) {
  // No ground at the far point: no spot there.
  h_.hit_points = 100.0f;
  h_.position = {1.0f, 2.0f, 3.0f};
  human_teleport(&h_, {400.0f, 50.0f, 400.0f}, matrix33{}, 0.0f, true);
  EXPECT_FLOAT_EQ(h_.position.x, 1.0f);
  EXPECT_FLOAT_EQ(h_.position.z, 3.0f);
  // Without the need it is put at the point itself; with ground it stands on it.
  human_teleport(&h_, {400.0f, 50.0f, 400.0f}, matrix33{}, 0.0f, false);
  EXPECT_FLOAT_EQ(h_.position.x, 400.0f);
  floor(420.0f, 420.0f, 5.0f);
  human_teleport(&h_, {420.0f, 5.2f, 420.0f}, matrix33{}, 2.0f, true);
  EXPECT_FLOAT_EQ(h_.position.x, 420.0f);
  EXPECT_NEAR(h_.position.y, 5.0f, 0.02f);
}

TEST_F(standing_spot_kit_test, the_ring_advances_only_past_five_metres_and_only_while_walking_upright) {
  h_.desired_speed = 1.0f;
  h_.position = {1.0f, 0.0f, 0.0f};
  human_record_standing_position(&h_);
  EXPECT_EQ(h_.standing_ring_index, 0);
  h_.position = {5.5f, 0.0f, 0.0f};  // 4.5 m from slot 0: the same slot
  human_record_standing_position(&h_);
  EXPECT_EQ(h_.standing_ring_index, 0);
  h_.position = {11.0f, 0.0f, 0.0f};
  human_record_standing_position(&h_);
  EXPECT_EQ(h_.standing_ring_index, 1);
  h_.position = {20.0f, 0.0f, 0.0f};
  human_record_standing_position(&h_);
  h_.position = {30.0f, 0.0f, 0.0f};
  human_record_standing_position(&h_);
  EXPECT_EQ(h_.standing_ring_index, 0);  // wrapped after slot 2
  vector3 latest;
  ASSERT_TRUE(human_latest_standing_position(&h_, &latest));
  EXPECT_FLOAT_EQ(latest.x, 30.0f);
  // Crouched, slow, or airborne: nothing is written.
  struct skip_case {
    int crouch;
    float speed;
    int mode;
  };
  const skip_case skips[] = {{1, 1.0f, 0}, {0, 0.4f, 0}, {0, 1.0f, HUMAN_MODE_AIRBORNE}, {0, 1.0f, HUMAN_MODE_RAGDOLL}};
  for (const skip_case& s : skips) {
    h_.crouch_state = s.crouch;
    h_.desired_speed = s.speed;
    h_.move_mode = s.mode;
    h_.position = {100.0f, 0.0f, 0.0f};
    human_record_standing_position(&h_);
    ASSERT_TRUE(human_latest_standing_position(&h_, &latest));
    EXPECT_FLOAT_EQ(latest.x, 30.0f);
  }
}

}  // namespace
