// The contact skip test for humans: an NPC at grips with the human of its plan parameters (melee,
// confronting or oppressing it) does not avoid that human; any other goal, or another human, is
// avoided as usual.
#include <gtest/gtest.h>

#include "ai/human_avoidance.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "tests/ai/awareness_fixture.h"

namespace {

class nav_contact_skip : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  }
  void TearDown() override {
    ai_goal_table_release();
    awareness_test::TearDown();
  }
};

TEST_F(nav_contact_skip, an_npc_at_grips_with_its_plan_human_does_not_avoid_it) {
  npc* walker = thinker({0, 0, 0});
  human* other = make_npc({0, 0, 2}, "guard");
  human* third = make_npc({3, 0, 0}, "guard");
  ASSERT_TRUE(walker && other && third);
  // The other stands between the walker and its target, so the plain test never skips it.
  const vector3 start = walker->position, target = walker->position + vector3{0, 0, 5};
  obstacle_shape shape;
  ASSERT_TRUE(object_obstacle_box(other, &shape));
  const struct {
    const char* goal;  // null: no current goal
    bool plan_names_other;
    bool skipped;
  } rows[] = {
      {"melee_goal", true, true},
      {"confront_civilian_goal", true, true},
      {"oppress_civilian_goal", true, true},
      {"melee_goal", false, false},  // at grips with somebody else
      {"confront_civilian_goal", false, false},
      {nullptr, true, false},  // no goal that grips
  };
  for (const auto& row : rows) {
    npc_ai_info* info = walker->ai_info;
    info->planner.current_goal = row.goal ? ai_goals().goals[ai_goal_row_find(row.goal)] : nullptr;
    if (row.goal) {
      ASSERT_NE(info->planner.current_goal, nullptr) << row.goal;
    }
    info->plan_objects[0] = row.plan_names_other ? other->handle : third->handle;
    EXPECT_EQ(nav_contact_skip_test(other, walker, target, start, shape), row.skipped)
        << (row.goal ? row.goal : "no goal") << (row.plan_names_other ? " on the other" : " on a third");
  }
}

}  // namespace
