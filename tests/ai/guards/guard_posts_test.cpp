// The guard-post actions: a node's sectors from its limits, sector stepping that never turns a
// guard on a node without arc and stays within the arc of a wide one, the scan and animate variants
// that exclude each other while one runs, a node put out of use left at the next update, the 16 s
// sweep from 45 degrees left to 45 degrees right and back, and the guard-object plan of a defender.
#include "ai/guards/guard_posts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ai/goals/duty_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/human.h"
#include "tests/ai/guards/guard_scene.h"
#include "world/level_objects/orders.h"

namespace guard_scenes {
namespace {

using awareness_testing::advance_ms;

class guard_posts_test : public guard_scene {
 protected:
  int cost(const char* class_name) {
    ai_step_context step{};
    ai_world_state needed{};
    return row(class_name)->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr);
  }
  // The guard turns to whatever sector it is given (the turn itself is the body's).
  void face_sector(const guard_node* g) {
    vector3 d;
    ASSERT_TRUE(guard_node_look_direction(g, static_cast<int8_t>(soldier_->ai_info->guard_facing), &d));
    matrix33_from_forward(soldier_->orientation, d);
  }
};

TEST(guard_sectors, run_from_minus_left_to_right_by_limit_plus_30_over_60) {
  const struct {
    uint8_t left, right;
    int expected_left, expected_right;
  } rows[] = {{90, 90, 2, 2}, {0, 0, 0, 0}, {29, 30, 0, 1}, {180, 150, 3, 3}, {89, 91, 1, 2}};
  for (const auto& r : rows) {
    guard_node g;
    g.angle_left = r.left;
    g.angle_right = r.right;
    int left = -1, right = -1;
    guard_sector_range(&g, &left, &right);
    EXPECT_EQ(left, r.expected_left) << int(r.left);
    EXPECT_EQ(right, r.expected_right) << int(r.right);
  }
}

TEST_F(guard_posts_test, sector_stepping_stays_in_the_arc_and_never_turns_without_one) {
  random_seed(11);
  const struct {
    float arc;
    std::set<int> allowed;
    size_t at_least;
  } rows[] = {{0.0f, {0}, 1}, {90.0f, {-2, -1, 0, 1, 2}, 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.arc);
    guard_node* g = node({0, 0, 1}, 1, r.arc, r.arc);
    ASSERT_NE(g, nullptr);
    stand_at(g);
    ai_action* a = row("guard_at_post_action");
    ASSERT_TRUE(adopt(soldier_, {a}));
    ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
    std::set<int> seen;
    for (int t = 0; t < 1500; ++t) {  // 150 s
      advance_ms(100);
      face_sector(g);
      ASSERT_EQ(a->update(soldier_), AI_STATUS_RUNNING) << t;
      ASSERT_EQ(ai_current_guard_node(soldier_->ai_info), g) << "the claim is renewed every update";
      seen.insert(static_cast<int8_t>(soldier_->ai_info->guard_facing));
    }
    for (int s : seen) EXPECT_TRUE(r.allowed.count(s)) << "sector " << s;
    EXPECT_GE(seen.size(), r.at_least);
    ai_release_guard_node(soldier_->ai_info);
    g->guard_flags |= GUARD_NODE_DESTROYED;
  }
}

TEST_F(guard_posts_test, the_scan_and_animate_variants_exclude_each_other_while_one_runs) {
  guard_node* g = node({0, 0, 1}, 1);
  stand_at(g);
  const struct {
    const char* running;
    int scan, animate;
  } rows[] = {{"guard_at_post_animate_action", -1, GUARD_ANIMATE_COST},
              {"guard_at_post_scan_action", GUARD_SCAN_COST, -1}};
  for (const auto& r : rows) {
    ASSERT_TRUE(adopt(soldier_, {row(r.running)}));
    for (int k = 0; k < 30; ++k) {  // whatever the roll
      EXPECT_EQ(cost("guard_at_post_scan_action"), r.scan) << r.running;
      EXPECT_EQ(cost("guard_at_post_animate_action"), r.animate) << r.running;
    }
  }
  // Neither is offered without a held node.
  ai_release_guard_node(soldier_->ai_info);
  EXPECT_EQ(cost("guard_at_post_scan_action"), -1);
  EXPECT_EQ(cost("guard_at_post_animate_action"), -1);
}

TEST_F(guard_posts_test, a_node_put_out_of_use_is_left_at_the_next_update) {
  for (uint8_t flag : {GUARD_NODE_UNUSABLE, GUARD_NODE_DESTROYED}) {
    SCOPED_TRACE(int(flag));
    guard_node* g = node({0, 0, 1}, 1);
    stand_at(g);
    for (const char* class_name : {"guard_at_post_action", "guard_at_post_scan_action"}) {
      ai_action* a = row(class_name);
      ASSERT_TRUE(adopt(soldier_, {a}));
      ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE) << class_name;
      advance_ms(100);
      ASSERT_EQ(a->update(soldier_), AI_STATUS_RUNNING) << class_name;
    }
    g->guard_flags |= flag;
    advance_ms(100);
    EXPECT_EQ(row("guard_at_post_scan_action")->update(soldier_), AI_STATUS_FAILED);
    EXPECT_EQ(soldier_->ai_info->guard_node, OBJECT_HANDLE_NONE);
    EXPECT_EQ(g->holder, OBJECT_HANDLE_NONE) << "the claim is handed back";
    EXPECT_EQ(cost("guard_at_post_action"), -1) << "the node is not chosen again";
    g->guard_flags |= GUARD_NODE_DESTROYED;
  }
}

TEST_F(guard_posts_test, the_sweep_runs_16_s_from_45_degrees_left_to_45_right_and_back) {
  guard_node* g = node({0, 0, 1}, 1);
  stand_at(g);
  const struct {
    int32_t at_ms;
    float degrees;  // the look's angle to the left of the facing
  } rows[] = {{0, 45.0f}, {4000, 0.0f}, {8000, -45.0f}, {12000, 0.0f}};
  int32_t now = 0;
  for (const auto& r : rows) {
    advance_ms(r.at_ms - now);
    now = r.at_ms;
    ASSERT_FALSE(guard_sweep(soldier_)) << r.at_ms;
    const vector3 look = soldier_->look_point - soldier_->position;
    const float left = std::atan2(-look.x, look.z) * 57.29578f;  // facing +z, its right is -x
    EXPECT_NEAR(left, r.degrees, 1.0f) << r.at_ms;
  }
  advance_ms(16000 - now);
  EXPECT_TRUE(guard_sweep(soldier_)) << "ended";
}

}  // namespace
}  // namespace guard_scenes

namespace guard_scenes {
namespace {

// The guard-object goal planned for a soldier whose squad defends a post (a navpoint) with two
// guard nodes hanging from it: from afar the plan walks to the node first, on the node it guards.
class guard_plan_test : public guard_posts_test {
 protected:
  void SetUp() override {
    guard_posts_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(ai_duty_goals_install());
    ai_plan_step_pool_init();
    prop_block block;
    if (prop_block_make_transform(origin_ + vector3{0, 0, 3}, &block, matrix33{}, nullptr))
      post_ = object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    ASSERT_NE(post_, nullptr);
    orders* o = orders_from_id(orders_);
    ASSERT_NE(o, nullptr);
    o->target = post_->handle;
    o->position = post_->position;
    parent_ = post_;
    ASSERT_NE(local_player({0, 0, -40}), nullptr) << "the guards at posts ask for the player";
  }
  void TearDown() override {
    if (soldier_ && soldier_->ai_info) ai_plan_clear(&soldier_->ai_info->planner);
    ai_goal_hooks_clear();
    ai_goal_table_release();
    guard_posts_test::TearDown();
  }
  std::vector<std::string> planned() {
    std::vector<std::string> out;
    const ai_planner_state& p = soldier_->ai_info->planner;
    for (int i = 0; i < ai_plan_length(&p); ++i) out.push_back(ai_plan_action_at(&p, i)->display_name);
    return out;
  }
  object* post_ = nullptr;
};

TEST_F(guard_plan_test, a_defender_walks_to_a_free_node_of_the_post_then_guards_it) {
  guard_node* a = node({2, 0, 3}, 1);
  guard_node* b = node({-2, 0, 3}, 1);
  ASSERT_TRUE(a && b);
  occupy(b);
  const ai_goal* goal = ai_goal_of_class("guard_object_goal");
  ASSERT_NE(goal, nullptr);
  ASSERT_TRUE(plan(soldier_, goal)) << thread_scratch_text();
  // (The rifle is drawn first.)
  const std::vector<std::string> steps = planned();
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2], "go to guard post");
  EXPECT_EQ(steps.back(), "guard at post");
  EXPECT_EQ(ai_current_guard_node(soldier_->ai_info), a) << "the free node is claimed on adoption";
  // On the node and facing its way, the plan is to guard there.
  soldier_->position = a->position;
  soldier_->orientation = a->orientation;
  ASSERT_TRUE(plan(soldier_, goal)) << thread_scratch_text();
  const std::vector<std::string> at_node = planned();
  ASSERT_FALSE(at_node.empty());
  EXPECT_NE(at_node.back().find("guard at post"), std::string::npos) << at_node.back();
  for (const std::string& step : at_node) EXPECT_NE(step, "go to guard post") << "it stands there already";
}

}  // namespace
}  // namespace guard_scenes
