// The cover claim of a plan step: adopting a recorded node moves the NPC onto it and hands on the
// pose and step mode; re-adopting its own node keeps the per-node timestamp; the block rule.
#include "ai/combat/cover_claim.h"

#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/planner/planner_types.h"
#include "base/timestamp.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/combat/cover_scene.h"
#include "world/level_objects/cover_node.h"

namespace cover_claim_cases {
namespace {

using awareness_testing::advance_ms;

class cover_claim_test : public behaviour_bed::armed_test {
 protected:
  cover_node* place(vector3 offset) {
    cover_node* c = cover_scene_place(w_, zone_, origin_ + offset, 0.0f, 0, COVER_FIRE_LEFT | COVER_FIRE_RIGHT);
    EXPECT_NE(c, nullptr) << thread_scratch_text();
    return c;
  }
};

TEST_F(cover_claim_test, adopting_a_new_node_leaves_the_old_one_and_hands_on_pose_and_step_mode) {
  npc* n = thinker();
  ASSERT_NE(n, nullptr);
  cover_node* old_node = place({2.0f, 0.0f, 0.0f});
  cover_node* new_node = place({0.0f, 0.0f, 6.0f});
  ASSERT_TRUE(old_node && new_node);
  n->status.cover_node = old_node->handle;
  timestamp_set(n->ai_info->cover.node_time, 1000);

  ai_step_context step;
  EXPECT_EQ(cover_claim_step_mode(step), -1) << "a cleared record asks no step-out";
  cover_claim_record(step, new_node, 3, 1);
  EXPECT_EQ(cover_claim_step_mode(step), 1);
  cover_claim_adopt(n, step);
  EXPECT_EQ(n->status.cover_node, new_node->handle);
  EXPECT_FALSE(timestamp_valid(n->ai_info->cover.node_time));
  EXPECT_EQ(n->ai_info->goal_memory.cover_pose, 3);
  EXPECT_EQ(n->ai_info->cover.step_mode, 1);

  // The same node again: the node and its timestamp stay, the recorded values (none) are taken.
  timestamp_set(n->ai_info->cover.node_time, 1000);
  cover_claim_record(step, new_node, 0, -1);
  cover_claim_adopt(n, step);
  EXPECT_EQ(n->status.cover_node, new_node->handle);
  EXPECT_TRUE(timestamp_valid(n->ai_info->cover.node_time));
  EXPECT_EQ(n->ai_info->goal_memory.cover_pose, 0);
  EXPECT_EQ(n->ai_info->cover.step_mode, -1);
}

TEST_F(cover_claim_test, a_node_is_blocked_only_when_usable_or_blocked_for_less_time) {
  cover_node* c = place({0.0f, 0.0f, 4.0f});
  ASSERT_NE(c, nullptr);
  struct row {
    const char* name;
    int32_t set_ms;  // -1: unset (out of use for good); else the time left now (0: run out)
    bool blocked;
  };
  const row rows[] = {
      {"run out", 0, true},        {"less left", 11000, true},         {"as much left", 12000, false},
      {"more left", 15000, false}, {"out of use for good", -1, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    c->state_flags = static_cast<uint8_t>(COVER_NODE_LOW | 0x3);
    if (r.set_ms < 0) {
      c->available_from = timestamp{};
    } else {
      timestamp_set(c->available_from, r.set_ms);
    }
    EXPECT_EQ(cover_node_block_for(c, 12000, 5), r.blocked);
    if (r.blocked) {
      EXPECT_EQ(timestamp_time_left(c->available_from), 12000);
      EXPECT_EQ(c->state_flags, COVER_NODE_LOW | 0x5) << "only the reason bits change";
    } else {
      EXPECT_EQ(c->state_flags, COVER_NODE_LOW | 0x3);
    }
  }
  EXPECT_FALSE(cover_node_block_for(nullptr, 12000, 5));
}

}  // namespace
}  // namespace cover_claim_cases
