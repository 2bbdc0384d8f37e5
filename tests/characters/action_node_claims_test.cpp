// Action-node claims: all-or-nothing claims of at most four nodes, the drawn variant, release from
// the front, the use timer, and the living-holder rule.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/object_classes.h"

namespace {

// The user the level objects see on one node (the others have none).
object_handle g_user_node = OBJECT_HANDLE_NONE;
object_handle g_user = OBJECT_HANDLE_NONE;
object_handle user_of(object_handle node) { return node == g_user_node ? g_user : OBJECT_HANDLE_NONE; }

// Six nodes in a row and a human filled in by hand. The tests hand h_ over by pointer without
// creating it in the world; its handle 0x7001 matters where a node's user is compared with it.
class action_node_claims_test : public world_test {
 protected:
  void SetUp() override {
    // The characters' pools go in before the world registers its classes.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    world_test::SetUp();
    game_clock_reset();
    // A claim draws its variant at random, so a fixed seed gives every run the same draws.
    random_seed(77);
    world_zone* z = zone("terr_07_07");
    // Node i sits at x = i, which puts node 0 at the origin; the reach test measures its positions
    // from there.
    for (int i = 0; i < 6; ++i) {
      object* obj = create("object_action_node", {float(i), 0.0f, 0.0f}, z);
      ASSERT_NE(obj, nullptr) << message();
      nodes_[i] = action_node_of(obj->handle);
      ASSERT_NE(nodes_[i], nullptr);
      handles_[i] = obj->handle;
    }
    h_.handle = 0x7001;
    h_.type = OBJECT_TYPE_HUMAN;
    h_.subtype = OBJECT_SUBTYPE_NPC;
    h_.hit_points = 100.0f;
    human_reset_action_nodes(&h_);
    level_node_hooks_get().action_node_user = user_of;
    g_user_node = handles_[3];
    g_user = OBJECT_HANDLE_NONE;
  }
  // The hooks outlive a single fixture, so user_of is taken out here and does not answer for the
  // next test.
  void TearDown() override {
    level_node_hooks_reset();
    world_test::TearDown();
  }

  action_node* nodes_[6] = {};
  object_handle handles_[6] = {};
  npc h_;
};

TEST_F(action_node_claims_test, a_claim_keeps_four_nodes_and_the_same_list_again_draws_no_new_variant) {
  // Six handles are offered and the claim still succeeds: the first four are kept, the last two
  // are dropped without a refusal.
  ASSERT_TRUE(human_claim_action_node(&h_, handles_, 6));
  ASSERT_EQ(h_.action_node_count, HUMAN_ACTION_NODES_MAX);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h_.action_node_list[i], handles_[i]);
  const int32_t variant = h_.action_node_variant;
  EXPECT_TRUE(human_claim_action_node(&h_, handles_, 4));
  EXPECT_EQ(h_.action_node_variant, variant);
  // The drawn variant belongs to the first node of the list; a node further back reports 0.
  EXPECT_EQ(human_action_node_variant(&h_, handles_[0]), variant);
  EXPECT_EQ(human_action_node_variant(&h_, handles_[1]), 0);
}

TEST_F(action_node_claims_test, a_busy_foreign_or_unknown_node_leaves_the_list_as_it_was) {
  ASSERT_TRUE(human_claim_action_node(&h_, handles_, 2));
  const object_handle other = 0x7002;
  struct refusal {
    const char* why;
    void (*prepare)(action_node* n, object_handle other);
    object_handle replace;  // replaces the third handle when not 0
  };
  const refusal cases[] = {
      {"disabled", [](action_node* n, object_handle) { n->disabled = ACTION_NODE_USED_UP; }, 0},
      {"foreign user", [](action_node*, object_handle o) { g_user = o; }, 0},
      {"unknown handle", [](action_node*, object_handle) {}, 0x12345u},
      {"no handle", [](action_node*, object_handle) {}, OBJECT_HANDLE_NONE},
  };
  for (const refusal& c : cases) {
    // The cases share node 3 and g_user, so both are put back first; otherwise the disabled mark
    // of the first case would refuse the later ones too.
    nodes_[3]->disabled = 0;
    g_user = OBJECT_HANDLE_NONE;
    c.prepare(nodes_[3], other);
    // The unusable node stands in the middle, after the free node 2. A claim that stored handles
    // while checking them would have put node 2 over entry 0 by the time it failed, which the
    // checks below would catch.
    object_handle list[3] = {handles_[2], c.replace ? c.replace : handles_[3], handles_[4]};
    EXPECT_FALSE(human_claim_action_node(&h_, list, 3)) << c.why;
    ASSERT_EQ(h_.action_node_count, 2) << c.why;
    EXPECT_EQ(h_.action_node_list[0], handles_[0]) << c.why;
    EXPECT_EQ(h_.action_node_list[1], handles_[1]) << c.why;
  }
  // Its own user mark does not refuse the human.
  nodes_[3]->disabled = 0;
  // The hook now names h_ itself as user of the node that was refused while 0x7002 had it.
  g_user = h_.handle;
  object_handle mine[1] = {handles_[3]};
  EXPECT_TRUE(human_claim_action_node(&h_, mine, 1));
}

TEST_F(action_node_claims_test, release_works_from_the_front_only) {
  ASSERT_TRUE(human_claim_action_node(&h_, handles_, 3));
  human_release_action_node(&h_, handles_[1]);
  EXPECT_EQ(h_.action_node_count, 3);
  human_release_action_node(&h_, handles_[0]);
  ASSERT_EQ(h_.action_node_count, 2);
  EXPECT_EQ(h_.action_node_list[0], handles_[1]);
  EXPECT_EQ(human_first_action_node(&h_), nodes_[1]);
  // Each handle is at the front when its turn comes. Released the other way round, node 2 would be
  // ignored behind node 1 and stay claimed.
  human_release_action_node(&h_, handles_[1]);
  human_release_action_node(&h_, handles_[2]);
  EXPECT_EQ(h_.action_node_count, 0);
  EXPECT_EQ(human_first_action_node(&h_), nullptr);
}

TEST_F(action_node_claims_test, a_dead_human_holds_nothing_and_the_use_ends_after_its_time_unless_held) {
  ASSERT_TRUE(human_claim_action_node(&h_, handles_, 2));
  EXPECT_TRUE(human_holds_action_node(&h_, handles_[1]));
  EXPECT_FALSE(human_holds_action_node(&h_, OBJECT_HANDLE_NONE));
  ASSERT_TRUE(human_begin_action_node_use(&h_, handles_[0], 500));
  EXPECT_TRUE(human_at_first_action_node(&h_));
  EXPECT_TRUE(human_is_using_action_node(&h_, handles_[0]));
  EXPECT_FALSE(human_action_node_use_done(&h_, handles_[0]));
  // Enough time for the use of 500 to run out, so from here on the hold flag alone decides the
  // answer.
  game_clock_advance(500000, 500000);
  nodes_[0]->node_flags = ACTION_NODE_HOLD;
  EXPECT_FALSE(human_action_node_use_done(&h_, handles_[0]));
  nodes_[0]->node_flags = 0;
  EXPECT_TRUE(human_action_node_use_done(&h_, handles_[0]));
  // Nothing is released here. Zero hit points alone make the holding queries answer false,
  // although the claim was not given up.
  h_.hit_points = 0.0f;
  EXPECT_FALSE(human_holds_action_node(&h_, handles_[1]));
  EXPECT_FALSE(human_holds_action_node(&h_, handles_[0]));
  EXPECT_FALSE(human_begin_action_node_use(&h_, handles_[1], 0));
  EXPECT_FALSE(human_holds_action_node_list(&h_, handles_, 2));
}

TEST_F(action_node_claims_test, only_characters_in_reach_may_use_a_node) {
  h_.position = {0.5f, 0.0f, 0.0f};
  EXPECT_TRUE(human_can_use_action_node(handles_[0], &h_));
  h_.position = {0.0f, 0.0f, 1.2f};
  EXPECT_FALSE(human_can_use_action_node(handles_[0], &h_));
  player p;
  p.type = OBJECT_TYPE_HUMAN;
  p.subtype = OBJECT_SUBTYPE_PLAYER;
  p.position = {0.0f, 0.0f, 1.2f};
  // The spot 1.2 away that was too far for the npc is within a player's reach.
  EXPECT_TRUE(human_can_use_action_node(handles_[0], &p));
  EXPECT_FALSE(human_can_use_action_node(0x12345u, &p));
  EXPECT_FALSE(human_can_use_action_node(handles_[0], nullptr));
}

}  // namespace
