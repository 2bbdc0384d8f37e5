// Working free: the attempt order, the shift of an NPC that stands inside its own cell, and the
// attempts that move straight without a request.
#include "ai/civilian/unstick_action.h"

#include <gtest/gtest.h>

namespace {

TEST(unstick_attempts, an_npc_inside_its_own_cell_starts_at_random_points_and_goes_straight_from_6) {
  EXPECT_EQ(unstick_attempt_index(0, false), 0);
  EXPECT_EQ(unstick_attempt_index(0, true), 3) << "inside its own cell";
  EXPECT_EQ(unstick_attempt_index(2, true), 5);
  struct cases {
    int k;
    int kind;
    bool snap;
    bool skip;
    bool straight;
  };
  const cases rows[] = {
      {0, UNSTICK_BACK, false, false, false},       {1, UNSTICK_NEAREST_CELL, false, false, true},
      {2, UNSTICK_CELL_CENTRE, false, false, true}, {3, UNSTICK_RANDOM_POINT, true, false, false},
      {5, UNSTICK_RANDOM_POINT, true, false, true}, {6, UNSTICK_RANDOM_POINT, false, true, true},
      {9, UNSTICK_RANDOM_POINT, false, true, true},
  };
  for (const cases& c : rows) {
    const unstick_plan p = unstick_attempt_plan(c.k);
    EXPECT_EQ(p.kind, c.kind) << c.k;
    EXPECT_EQ(p.snap_to_mesh, c.snap) << c.k;
    EXPECT_EQ(p.skip_request, c.skip) << c.k;
    EXPECT_EQ(p.allow_straight, c.straight) << c.k;
  }
}

}  // namespace
