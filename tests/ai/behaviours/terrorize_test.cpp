// Terrorize: the attack chance clamped and its roll (at 0 about one roll in a hundred still
// prefers enemies), the goal's rating and destination, the guard node drawn inside the place's box
// (never one a friendly character holds or within 2 m of the attacker), the approach that turns
// into Attack orders on the player after 20 s, and the nearest victim.
#include "ai/behaviours/terrorize.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/squad_scene.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace terrorize_cases {
namespace {

// Terrorize is tested from its parts up to its orders: the chance and its roll, the goal's rating
// and planning hooks, the choice of guard node and victim, and the approach that runs out of time.
// The scene is one attacker and one box-shaped place; the squad is added by the tests that need
// orders. The attack chance and the tweak table are global, so the tests that write them put them
// back.
TEST(terrorize_chance, the_attack_chance_is_clamped_and_at_0_one_roll_in_a_hundred_prefers_enemies) {
  struct clamp_case {
    int32_t written, stored;
  };
  for (const clamp_case& c : {clamp_case{150, 100}, {-5, 0}, {37, 37}, {0, 0}}) {
    terrorize_set_attack_chance(c.written);
    EXPECT_EQ(terrorize_attack_chance(), c.stored) << c.written;
  }
  // The results fit a roll taken modulo 100 that passes when it is not above the chance: 300
  // counts as 0 and passes at chance 0, while 1 fails. This is why a chance of 0 still lets about
  // one roll in a hundred through.
  EXPECT_TRUE(terrorize_roll_prefer_enemies(0));
  EXPECT_TRUE(terrorize_roll_prefer_enemies(300));
  EXPECT_FALSE(terrorize_roll_prefer_enemies(1));
  // A fixed seed makes the sequence repeatable. Of 10000 rolls about 100 should pass, and the
  // limits of 60 and 140 leave room on both sides of that.
  random_seed(1234);
  int preferred = 0;
  for (int i = 0; i < 10000; ++i) preferred += terrorize_roll_prefer_enemies(random_uint());
  EXPECT_GT(preferred, 60);
  EXPECT_LT(preferred, 140) << "about 1 %";
  terrorize_set_attack_chance(100);
  EXPECT_TRUE(terrorize_roll_prefer_enemies(99));
  terrorize_set_attack_chance(0);
}

class terrorize_test : public behaviour_bed::thinker_test {
 protected:
  void SetUp() override {
    thinker_test::SetUp();
    // Must succeed before goal() is used, which looks the goal's row up by name in the shared
    // table.
    ASSERT_TRUE(terrorize_goal_install());
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    // The place: a box 12 m wide and 4 m high.
    place_ = object_at("object_bounding_box", {0.0f, 0.0f, 20.0f});
    ASSERT_NE(place_, nullptr);
    // The bounds are relative to the place, which stands 20 m ahead, so the box spans z 14 to 26,
    // x -6 to 6 and y -2 to 2 from the scene's origin.
    static_cast<object_bounding_box*>(place_)->local_bounds = bbox{{-6.0f, -2.0f, -6.0f}, {6.0f, 2.0f, 6.0f}};
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_object_hooks_reset();
    squad_tables_clear();
    ai_goal_hooks_clear();
    thinker_test::TearDown();
  }
  object* object_at(const char* type, vector3 at) {
    prop_block block;
    object* o = nullptr;
    if (prop_block_make_transform(origin_ + at, &block, matrix33{}, nullptr))
      o = object_create(w_, object_type_id(type), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The caller
    // still receives the null and has to check it.
    EXPECT_NE(o, nullptr) << type << ": " << thread_scratch_text();
    return o;
  }
  object_squad* squad(int kind) {
    return goal_scenes::squad_scene_create(w_, zone_, origin_, kind, {n_}, place_, &orders_);
  }
  const ai_goal* goal() { return ai_goals().goals[ai_goal_row_find("terrorize_goal")]; }
  object* place_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(terrorize_test, the_goal_rates_terrorize_orders_and_heads_for_the_orders_place) {
  ai_goal* g = const_cast<ai_goal*>(goal());
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->display_name, "custom sniper");
  EXPECT_EQ(g->evaluate(n_, ai_world_state{}), -1) << "no squad";
  object_squad* s = squad(ORDERS_KIND_ATTACK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(g->evaluate(n_, ai_world_state{}), -1);
  ASSERT_TRUE(terrorize_order_squad(s->handle, place_->handle)) << "a squad of one";
  // The squad now holds orders that squad_scene_create did not list, so their id is added for
  // TearDown to free.
  orders_.push_back(s->orders);
  EXPECT_EQ(g->evaluate(n_, ai_world_state{}), TERRORIZE_PRIORITY);
  ai_goal_context context = ai_goal_context_init(g);
  // The order follows planning: before_planning puts the target into the context, and
  // on_plan_found then stores that target's handle as the character's destination, where the
  // approach finds it.
  ASSERT_TRUE(g->before_planning(context, n_));
  EXPECT_EQ(context.target, place_) << "the player is not known: the place itself";
  g->on_plan_found(n_, context);
  EXPECT_EQ(n_->ai_info->custom.destination, place_->handle);
  EXPECT_EQ(const_cast<ai_action*>(action_named("terrorize_goto_action"))->base_cost(n_, context), TERRORIZE_COST);
}

TEST_F(terrorize_test, the_guard_node_drawn_is_never_held_by_a_friend_nor_within_2_m_of_the_attacker) {
  struct node_case {
    vector3 at;
    bool friend_on_it;
  };
  // Each of the other nodes fails for one reason. The first lies at z 1, well short of the box,
  // which begins at z 14. The last is inside the box, whose top is at 2 m, and is refused only for
  // its height.
  const node_case nodes[] = {
      {{1.0f, 0.0f, 1.0f}, false},    // outside the box, beside the attacker
      {{0.0f, 0.0f, 16.0f}, true},    // held by a friend
      {{3.0f, 0.0f, 22.0f}, false},   // free: the one drawn
      {{-3.0f, 1.5f, 18.0f}, false},  // 1.5 m up: not within 1 m of its height
  };
  object_handle free_node = OBJECT_HANDLE_NONE;
  for (const node_case& c : nodes) {
    object* g = object_at("object_guard_node", c.at);
    ASSERT_NE(g, nullptr);
    if (c.friend_on_it) {
      ASSERT_NE(thinker(c.at + vector3{0.3f, 0.0f, 0.0f}, "guard"), nullptr);
    }
    // The free node is recognised by its z of 22, which no other row uses; moving that row means
    // changing this test too.
    if (c.at.z == 22.0f) free_node = g->handle;
  }
  // The node is drawn from the candidates, so the call is repeated to give a wrongly admitted one
  // the chance to turn up.
  for (int i = 0; i < 20; ++i) {
    object* drawn = terrorize_guard_node(n_, place_);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->handle, free_node);
  }
  // At z 21 the attacker is 1 m from the free node. That removes the last candidate, and the
  // answer is null rather than a node that breaks a rule.
  n_->set_transform(origin_ + vector3{3.0f, 0.0f, 21.0f}, n_->orientation, true);
  EXPECT_EQ(terrorize_guard_node(n_, place_), nullptr) << "the free one now lies within 2 m";
}

TEST_F(terrorize_test, an_approach_that_takes_20_s_gives_the_squad_attack_orders_on_the_player) {
  player* p = local_player({-5.0f, 0.0f, 0.0f});
  ASSERT_NE(p, nullptr);
  object_squad* s = squad(ORDERS_KIND_TERRORIZE);
  ASSERT_NE(s, nullptr);
  n_->ai_info->custom.destination = place_->handle;
  ai_action* go = const_cast<ai_action*>(action_named("terrorize_goto_action"));
  ASSERT_EQ(go->enter(n_, nullptr), AI_STATUS_DONE);
  const int before = terrorize_attack_orders();
  // One millisecond short of the limit the squad must still be on its terrorize orders; the next
  // millisecond reaches it.
  awareness_testing::advance_ms(TERRORIZE_GOTO_MS - 1);
  EXPECT_NE(go->update(n_), AI_STATUS_DONE);
  EXPECT_EQ(squad_orders_kind(s), ORDERS_KIND_TERRORIZE);
  awareness_testing::advance_ms(1);
  // The approach itself ends as failed, although the squad's orders have been replaced in the same
  // update.
  EXPECT_EQ(go->update(n_), AI_STATUS_FAILED);
  EXPECT_EQ(terrorize_attack_orders() - before, 1);
  // Only now does the squad hold the new orders, so their id is taken here for TearDown to free.
  orders_.push_back(s->orders);
  const orders* o = squad_get_orders(s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, ORDERS_KIND_ATTACK);
  EXPECT_EQ(o->target, p->handle);
  EXPECT_FLOAT_EQ(o->position.x, p->position.x);
}

TEST_F(terrorize_test, the_victim_is_the_nearest_known_human_and_the_one_looked_at_counts_5_m_nearer) {
  npc* a = thinker({0.0f, 0.0f, 8.0f}, "guard");
  npc* b = thinker({0.0f, 0.0f, 11.0f}, "guard");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(terrorize_nearest_victim(n_), nullptr) << "nobody known";
  know(n_, a, AI_AW_UNFRIENDLY);
  know(n_, b, AI_AW_UNFRIENDLY);
  EXPECT_EQ(terrorize_nearest_victim(n_), a);
  // Being looked at takes 5 m off the distance: b counts as 11 - 5 = 6 m and beats a at 8 m.
  n_->ai_info->awareness.look.target_handle = b->handle;
  EXPECT_EQ(terrorize_nearest_victim(n_), b) << "11 m less 5 beats 8";
  a->hit_points = 0.0f;
  // The look is cleared so that b no longer has its 5 m bonus; at 11 m it can win only because a,
  // at 8 m, is dead.
  n_->ai_info->awareness.look.target_handle = OBJECT_HANDLE_NONE;
  EXPECT_EQ(terrorize_nearest_victim(n_), b) << "the dead are no victims";
  ai_awareness_forget_handle(aw(n_), a->handle);
  ai_awareness_forget_handle(aw(n_), b->handle);
}

TEST(terrorize_near, near_takes_the_vertical_half_height_and_the_horizontal_radius_of_the_tweaks) {
  // A copy of the whole table, written back below, because ai_tweaks_get() hands out the one
  // shared record.
  ai_tweaks saved = ai_tweaks_get();
  ai_tweaks_get().sniper_prefer_enemy_xz_dist = 10.0f;
  ai_tweaks_get().sniper_prefer_enemy_y_dist = 2.0f;
  struct near_case {
    vector3 b;
    bool near;
  };
  // Both limits are strict: 10.0 m across and 2.0 m up are each refused. In the last row the
  // offsets of 6 and 7 m make about 9.2 m across, and the 1 m below counts by its size alone.
  for (const near_case& c : {near_case{{9.9f, 1.9f, 0.0f}, true},
                             {{10.0f, 0.0f, 0.0f}, false},
                             {{0.0f, 2.0f, 0.0f}, false},
                             {{6.0f, -1.0f, 7.0f}, true}})
    EXPECT_EQ(terrorize_near(vector3{}, c.b), c.near) << c.b.x << " " << c.b.y << " " << c.b.z;
  ai_tweaks_get() = saved;
  // With both limits at 0 even two equal points are not near, since a distance of 0 is not below
  // 0. The check relies on the tweaks not having been loaded when the test began.
  EXPECT_FALSE(terrorize_near(vector3{}, vector3{})) << "0 until the tweak table sets them";
}

}  // namespace
}  // namespace terrorize_cases
