#pragma once
// A VIZ rifleman thinking with the behaviour rows on, and a Korid guard he targets 20 m ahead
// (+z), for the tests of the combat behaviours' planner actions.

#include <gtest/gtest.h>

#include "ai/action_registry.h"
#include "ai/behaviour_rows.h"
#include "base/random.h"
#include "tests/ai/behaviour_bed.h"

namespace behaviour_bed {

class soldier_test : public armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    ASSERT_NE(arm(soldier_, "rifle"), nullptr);
    random_seed(3);
  }
  void TearDown() override {
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    armed_test::TearDown();
  }
  // The action in the registry row of the class.
  ai_action* row(const char* class_name) { return const_cast<ai_action*>(ai_row_action(class_name)); }

  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
};

}  // namespace behaviour_bed
