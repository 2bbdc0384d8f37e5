// Follow-formation slots: kept behind the same leader, moved to a new leader, given back only by
// their holder, refused when the pool is full, and released when a leader dies.
#include "ai/squad_slots.h"

#include <gtest/gtest.h>

#include "tests/ai/awareness_fixture.h"

namespace squad_slots_cases {
namespace {

using awareness_testing::awareness_test;

// Takes and releases formation slots through the follower's AI record and directly in the pool,
// and checks the count in use after each step. A slot ties a holder to a leader, and the
// follower's record keeps its index, or -1 when it has none. The pool is global and is cleared on
// both sides of each test; slots of the dead are freed only by ai_squad_pools_update.
class squad_slots_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ai_squad_pools_clear();
    follower_ = thinker();
    leader_ = make_npc({2.0f, 0.0f, 0.0f});
    other_leader_ = make_npc({4.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    ai_squad_pools_clear();
    awareness_test::TearDown();
  }
  npc_ai_info* info() { return follower_->ai_info; }
  npc* follower_ = nullptr;
  npc* leader_ = nullptr;
  npc* other_leader_ = nullptr;
};

TEST_F(squad_slots_test, a_slot_is_kept_behind_its_leader_and_moves_with_a_new_one) {
  const int32_t first = ai_formation_slot_take(info(), leader_->handle, 1);
  ASSERT_GE(first, 0);
  EXPECT_EQ(ai_formation_slot_take(info(), leader_->handle, 1), first) << "kept";
  EXPECT_EQ(formation_slots_used(), 1);
  EXPECT_TRUE(ai_formation_slot_held_by(info(), leader_->handle));
  EXPECT_FALSE(ai_formation_slot_held_by(info(), other_leader_->handle));
  ai_formation_slot_take(info(), other_leader_->handle, 1);
  EXPECT_EQ(formation_slots_used(), 1) << "the old slot went back";
  EXPECT_TRUE(ai_formation_slot_held_by(info(), other_leader_->handle));
  // The leader's handle is passed where the holder's belongs, so the slot stays taken and the
  // follower can still release it below.
  EXPECT_FALSE(formation_slot_release(info()->formation_slot, leader_->handle)) << "only the holder gives it back";
  EXPECT_TRUE(ai_formation_slot_release(info()));
  EXPECT_EQ(info()->formation_slot, -1);
  EXPECT_FALSE(ai_formation_slot_release(info()));
  EXPECT_EQ(formation_slots_used(), 0);
}

TEST_F(squad_slots_test, a_full_pool_refuses_and_a_dead_leader_frees_its_slots) {
  // Each slot gets a different made-up holder, because a repeated holder and leader would keep one
  // slot and never fill the pool.
  for (int i = 0; i < AI_FORMATION_SLOTS_MAX; ++i)
    ASSERT_GE(formation_slot_take(0x7f000000u + static_cast<uint32_t>(i), leader_->handle, 0), 0) << i;
  EXPECT_EQ(ai_formation_slot_take(info(), other_leader_->handle, 0), -1);
  // All the slots follow one leader, so ranks count up from 0 and the last slot has the highest.
  EXPECT_EQ(formation_slot_rank(AI_FORMATION_SLOTS_MAX - 1), AI_FORMATION_SLOTS_MAX - 1);
  // The holders are no characters: the upkeep frees every slot.
  ai_squad_pools_update();
  EXPECT_EQ(formation_slots_used(), 0);
  ASSERT_GE(ai_formation_slot_take(info(), leader_->handle, 0), 0);
  // With holder and leader both alive the upkeep must leave the slot, which shows that the next
  // release is due to the death.
  ai_squad_pools_update();
  EXPECT_EQ(formation_slots_used(), 1) << "both live";
  leader_->hit_points = 0.0f;
  ai_squad_pools_update();
  EXPECT_EQ(formation_slots_used(), 0) << "the leader died";
  EXPECT_FALSE(ai_formation_slot_held_by(info(), leader_->handle));
}

}  // namespace
}  // namespace squad_slots_cases
