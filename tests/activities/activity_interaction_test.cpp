// The interaction kinds of the activities: a kind answers through the entry its type fills, its
// candidate carries the kind and, without an action of its own, the kind's start for the player's
// slot; a kind no type fills, a kind that is not an activity's and a match answer false.
#include "activities/activity_interaction.h"

#include <gtest/gtest.h>

#include "app/match_state.h"
#include "characters/player.h"
#include "characters/player_interaction_state.h"
#include "characters/player_pool.h"

namespace {

constexpr object_handle TARGET = 0x1234;
object_handle g_started = OBJECT_HANDLE_NONE;
bool g_executed = false;

bool offers(player*, interaction_candidate* out) {
  out->target = TARGET;
  out->score = 0.5f;
  return true;
}
bool starts(player*, object_handle target, bool execute) {
  g_started = target;
  g_executed = execute;
  return true;
}

class activity_interaction_kinds : public ::testing::Test {
 protected:
  void SetUp() override {
    activity_interaction_reset();
    g_multi_match = multi_match_state{};
    g_started = OBJECT_HANDLE_NONE;
    g_executed = false;
    p_ = player_pool_alloc();
    ASSERT_NE(p_, nullptr);
  }
  void TearDown() override {
    activity_interaction_reset();
    g_multi_match = multi_match_state{};
    player_pool_free(p_);
  }
  player* p_ = nullptr;
};

TEST_F(activity_interaction_kinds, a_filled_kind_offers_its_candidate_whose_action_is_the_kinds_start) {
  EXPECT_FALSE(activity_interaction_set(INTERACTION_KIND_MISSION, {offers, starts})) << "not an activity's kind";
  ASSERT_TRUE(activity_interaction_set(INTERACTION_KIND_ACTIVITY_A, {offers, starts}));
  interaction_candidate c;
  ASSERT_TRUE(activity_interaction_candidate(p_, INTERACTION_KIND_ACTIVITY_A, &c));
  EXPECT_EQ(c.kind, INTERACTION_KIND_ACTIVITY_A);
  EXPECT_EQ(c.target, TARGET);
  ASSERT_NE(c.action, nullptr);
  // The action in the player's slot asks the kind's start about its target.
  p_->interaction = c;
  EXPECT_TRUE(c.action(p_, true));
  EXPECT_EQ(g_started, TARGET);
  EXPECT_TRUE(g_executed);
  // The kinds no type fills, and every kind in a match, offer and start nothing.
  const int32_t empty[] = {INTERACTION_KIND_ACTIVITY_B, INTERACTION_KIND_ACTIVITY_C, INTERACTION_KIND_ACTIVITY_D,
                           INTERACTION_KIND_ACTIVITY_E, INTERACTION_KIND_MISSION};
  for (int32_t kind : empty) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(activity_interaction_candidate(p_, kind, &c));
    EXPECT_FALSE(activity_interaction_start(p_, kind, TARGET, true));
  }
  g_multi_match.network_mode = 1;
  g_started = OBJECT_HANDLE_NONE;
  EXPECT_FALSE(activity_interaction_candidate(p_, INTERACTION_KIND_ACTIVITY_A, &c));
  EXPECT_FALSE(activity_interaction_start(p_, INTERACTION_KIND_ACTIVITY_A, TARGET, true));
  EXPECT_EQ(g_started, OBJECT_HANDLE_NONE);
}

}  // namespace
