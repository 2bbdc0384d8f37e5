// The walk, retreat and flee probes over a walkable square of the bed, and the step checks against
// the physics world: a ledge with no floor under it and a sweep that starts inside a box.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/combat/combat_probes.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "base/mempool_virtual.h"
#include "base/random.h"
#include "tests/ai/behaviour_bed.h"

namespace combat_walks_cases {
namespace {

constexpr float HALF = 10.0f;  // the walkable square is 20 m across

class walks_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    walkable(HALF);
    random_seed(11);
    mark_ = common_mempool()->available();
  }
  void TearDown() override {
    EXPECT_EQ(nav_search_scratch_get().active, 0) << "a search kept the scratch";
    EXPECT_EQ(common_mempool()->available(), mark_) << "the scratch went back to its start count";
    armed_test::TearDown();
  }
  nav_cell* cell_under(const vector3& p) {
    return nav_find_nearest_cell(p, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr);
  }
  size_t mark_ = 0;
};

TEST_F(walks_test, the_fan_keeps_the_straight_direction_on_a_tie_and_fails_when_every_walk_is_short) {
  const vector3 start = origin_;
  vector3 direction, point;
  uint64_t cell = NAV_HANDLE_NONE;
  // Every candidate reaches 5 m in the open: the straight one wins the tie.
  ASSERT_TRUE(nav_probe_fan(start, cell_under(start), {0.0f, 0.0f, 1.0f}, 2.0f, 5.0f, &direction, &point, &cell));
  EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(direction.z, 1.0f, 1e-6f);
  // 0.25 short of the reach, then into the cell where the walk (started a step ahead) stopped.
  EXPECT_GE(point.z - start.z, 5.0f - PROBE_FAN_SHORTFALL - 0.01f);
  EXPECT_LE(point.z - start.z, 6.01f);
  ASSERT_NE(cell, NAV_HANDLE_NONE);
  EXPECT_TRUE(nav_cell_contains_point(nav_cell_from_handle(cell), point));
  // 0.5 m from the rim, facing it: the widest pair meets the rim within 0.5 / cos 78.75 < 2.6 m.
  const vector3 near_rim = origin_ + vector3{0.0f, 0.0f, HALF - 0.5f};
  EXPECT_FALSE(
      nav_probe_fan(near_rim, cell_under(near_rim), {0.0f, 0.0f, 1.0f}, 2.6f, 6.0f, &direction, &point, nullptr));
  // Turned round it walks back into the square.
  EXPECT_TRUE(
      nav_probe_fan(near_rim, cell_under(near_rim), {0.0f, 0.0f, -1.0f}, 2.6f, 6.0f, &direction, &point, nullptr));
}

TEST_F(walks_test, retreat_candidates_end_after_the_fifth_and_need_a_start_on_or_near_the_mesh) {
  npc* n = thinker({});
  ASSERT_NE(n, nullptr);
  vector3 direction, point;
  EXPECT_EQ(ai_retreat_candidate(n, {0.0f, 0.0f, -1.0f}, 6, 2.0f, 5.0f, &direction, &point, nullptr), PROBE_NONE);
  EXPECT_EQ(ai_retreat_candidate(n, {0.0f, 0.0f, -1.0f}, 0, 2.0f, 5.0f, &direction, &point, nullptr), PROBE_FOUND);
  uint64_t cell = NAV_HANDLE_NONE;
  // Straight back, then 40 and 75 degrees to each side: points a step away on the mesh.
  for (int k = 1; k < RETREAT_CANDIDATES; ++k) {
    EXPECT_EQ(ai_retreat_candidate(n, {0.0f, 0.0f, -1.0f}, k, 2.0f, 5.0f, &direction, &point, &cell), PROBE_FOUND) << k;
    EXPECT_NEAR(vector3_distance(point, n->position), 2.0f, 1e-4f) << k;
    EXPECT_LT(direction.z, 0.0f) << k;
  }
  // 0.7 m beyond the rim, farther than the 0.65 border reach: no start.
  n->position = origin_ + vector3{HALF + 0.7f, 0.0f, 0.0f};
  EXPECT_EQ(ai_retreat_candidate(n, {-1.0f, 0.0f, 0.0f}, 0, 2.0f, 5.0f, &direction, &point, nullptr), PROBE_NONE);
  n->position = origin_ + vector3{HALF + 0.4f, 0.0f, 0.0f};
  EXPECT_EQ(ai_retreat_candidate(n, {-1.0f, 0.0f, 0.0f}, 0, 2.0f, 5.0f, &direction, &point, nullptr), PROBE_FOUND)
      << "0.4 m off, the border point starts the fan";
}

TEST_F(walks_test, the_flee_point_lies_away_from_the_threat_and_fails_short_of_the_minimum) {
  npc* n = thinker({0.0f, 0.0f, -HALF + 1.0f});
  npc* threat = make_npc({0.0f, 0.0f, -HALF - 5.0f});
  ASSERT_TRUE(n && threat);
  vector3 point;
  ASSERT_TRUE(ai_find_flee_point(&point, n, threat, 5.0f, 12.0f));
  EXPECT_GT(point.z - n->position.z, 5.0f) << "away from the threat";
  EXPECT_GE(vector3_distance(point, n->position), 5.0f);
  // The farthest cell of the square lies under 20 m from the NPC: a minimum of 25 fails.
  EXPECT_FALSE(ai_find_flee_point(&point, n, threat, 25.0f, 40.0f));
  // The best cell met is taken when none lies as far as wanted.
  ASSERT_TRUE(ai_find_flee_point(&point, n, threat, 5.0f, 40.0f));
  EXPECT_GT(point.z - n->position.z, 10.0f);
}

TEST_F(walks_test, a_step_needs_floor_below_the_sweep_and_a_sweep_that_starts_clear) {
  npc* n = thinker({});
  ASSERT_NE(n, nullptr);
  vector3 ground;
  ASSERT_TRUE(ai_check_step_destination(n, origin_ + vector3{2.0f, 0.0f, 0.0f}, &ground));
  EXPECT_NEAR(ground.y, origin_.y, 0.05f);
  // On a platform 2 m up: a step along it is fine, a step off its edge finds no floor within 1.8 m
  // below the sweep height though the sweep itself is clear.
  box({0.0f, 1.0f, 6.0f}, {1.5f, 1.0f, 1.5f});
  n->position = origin_ + vector3{0.0f, 2.0f, 5.0f};
  EXPECT_TRUE(ai_check_step_destination(n, origin_ + vector3{0.0f, 2.0f, 6.5f}, nullptr));
  EXPECT_FALSE(ai_check_step_destination(n, origin_ + vector3{3.0f, 2.0f, 5.0f}, nullptr)) << "off the ledge";
  // Standing inside a crate: the sweep starts in it and is refused.
  box({-6.0f, 0.8f, 0.0f}, {1.0f, 1.0f, 1.0f});
  n->position = origin_ + vector3{-6.0f, 0.0f, 0.0f};
  EXPECT_FALSE(ai_check_step_destination(n, origin_ + vector3{-6.0f, 0.0f, -3.0f}, nullptr));
}

}  // namespace
}  // namespace combat_walks_cases
