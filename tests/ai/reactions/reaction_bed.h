#pragma once
// The reaction and investigation scenes: the behaviour bed with a walkable square, the goal table
// built and the planner's rows started; the sound queue, the path request queue and the goal
// hooks left empty after each case.

#include <gtest/gtest.h>

#include "ai/navigation/ai_queue.h"
#include "ai/planner/goal_table.h"
#include "characters/stimuli.h"
#include "tests/ai/behaviour_bed.h"

namespace reaction_testing {

class reaction_bed : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    walkable();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    start_planner();
  }
  void TearDown() override {
    ai_queue_clear(ai_path_request_queue());  // no request of a case's characters waits on
    npc_sound_info_queue_clear();
    ai_goal_hooks_clear();
    armed_test::TearDown();
    ai_goal_table_release();
  }
  static const ai_goal* goal(const char* class_name) {
    const int i = ai_goal_row_find(class_name);
    return i >= 0 && i < ai_goals().count ? ai_goals().goals[i] : nullptr;
  }
  static ai_action* act(const char* class_name) { return const_cast<ai_action*>(action_named(class_name)); }
};

}  // namespace reaction_testing
