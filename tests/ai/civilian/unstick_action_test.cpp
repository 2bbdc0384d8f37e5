// Working free: the attempt order, the shift of an NPC that stands inside its own cell, the
// attempts that move straight without a request, the despawn of an NPC nobody sees that has tried
// more than three times, and the teleport of such an NPC with a squad to a point nobody sees.
#include "ai/civilian/unstick_action.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include "ai/ai_despawn.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "characters/player.h"
#include "render/scene/render_world.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/off_screen_view.h"
#include "tests/ai/squad_scene.h"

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

class unstick_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    const int k = ai_action_row_find("unstick_action");
    ASSERT_GE(k, 0);
    unstick_ = ai_actions().actions[k];
  }
  void TearDown() override {
    camera_view_clear();
    ai_action_registry_release();
    armed_test::TearDown();
  }
  ai_action* unstick_ = nullptr;
};

TEST_F(unstick_test, after_more_than_three_attempts_only_an_unseen_npc_without_a_squad_is_despawned) {
  struct cases {
    const char* name;
    int attempts;
    bool off_screen;
    bool despawned;
  };
  const cases rows[] = {
      {"four attempts, out of view", 4, true, true},
      {"three attempts, out of view", 3, true, false},
      {"four attempts, in view", 4, false, false},
  };
  for (const cases& c : rows) {
    npc* n = thinker({0.0f, 0.0f, 30.0f}, "civilian");
    ASSERT_NE(n, nullptr) << c.name;
    n->on_screen_test = true;
    ai_npc_flag_set(n, AI_NF_STUCK, true);
    if (c.off_screen)
      off_screen_testing::look_away_from_positive_z(origin_);
    else
      camera_view_clear();
    ASSERT_EQ(unstick_->enter(n, nullptr), AI_STATUS_DONE) << c.name;
    n->ai_info->pedestrian.attempts = c.attempts;
    EXPECT_EQ(unstick_->update(n), c.despawned ? AI_STATUS_DONE : AI_STATUS_RUNNING) << c.name;
    EXPECT_EQ(ai_despawn_in_progress(n->ai_info), c.despawned) << c.name;
    if (c.despawned) {
      EXPECT_EQ(n->removal_fade_ms, AI_DESPAWN_FADE_OFF_SCREEN_MS) << c.name << ": a 2000 ms fade";
    } else {
      EXPECT_FALSE(ai_npc_flag_get(n, AI_NF_IDLE_DESPAWN_ALLOWED)) << c.name << ": the mark is taken back";
    }
    n->position = n->position + vector3{100.0f, 0.0f, 0.0f};  // out of the next row's way
  }
}

TEST_F(unstick_test, after_more_than_three_attempts_an_unseen_npc_with_a_squad_is_put_where_nobody_sees_it) {
  // Cells of 16 m: the cell lookup weighs at most 80 cells, and the box it looks in is 100 m wide.
  grid_ = std::make_unique<nav_test_zone>(
      nav_grid{origin_.x - 48.0f, origin_.z - 48.0f, origin_.x + 48.0f, origin_.z + 48.0f, 16.0f, origin_.y});
  goal_scenes::squad_scene_definitions_load();
  goal_scenes::squad_scene_members_install();
  player* p = local_player({});
  ASSERT_NE(p, nullptr);
  off_screen_testing::look_away_from_positive_z(origin_);  // everything toward +z is out of view
  struct cases {
    const char* name;
    bool follower;        // the second of its squad: it follows the leader
    bool player_looks_z;  // the player faces +z (behind him lies in view) or -z
    bool teleported;
    vector3 near;  // where it lands (within 2.5 m), for a follower
  };
  const cases rows[] = {
      {"a leader: near a random point about it, out of view", false, true, true, {}},
      {"a follower: 5 m behind the player, in view", true, true, false, {}},
      {"a follower: 5 m behind the player, out of view", true, false, true, {0.0f, 0.0f, 5.0f}},
  };
  std::vector<int32_t> orders;
  for (const cases& c : rows) {
    matrix33 facing;
    if (!c.player_looks_z) {
      facing.forward = {0.0f, 0.0f, -1.0f};
      facing.right = {-1.0f, 0.0f, 0.0f};
    }
    p->set_transform(origin_, facing, true);
    npc* leader = thinker({-3.0f, 0.0f, 30.0f});
    npc* n = thinker({0.0f, 0.0f, 30.0f});
    ASSERT_TRUE(leader && n) << c.name;
    if (c.follower)
      goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, {leader, n}, nullptr, &orders);
    else
      goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, {n}, nullptr, &orders);
    n->on_screen_test = true;
    ai_npc_flag_set(n, AI_NF_STUCK, true);
    const vector3 before = n->position;
    ASSERT_EQ(unstick_->enter(n, nullptr), AI_STATUS_DONE) << c.name;
    n->ai_info->pedestrian.attempts = 4;
    EXPECT_EQ(unstick_->update(n), c.teleported ? AI_STATUS_DONE : AI_STATUS_RUNNING) << c.name;
    EXPECT_FALSE(ai_despawn_in_progress(n->ai_info)) << c.name << ": it has a squad";
    EXPECT_EQ(vector3_distance_squared(n->position, before) > 0.01f, c.teleported) << c.name;
    if (c.teleported) {
      EXPECT_GT(n->position.z, origin_.z + 1.25f) << c.name << ": out of view";
      const float off =
          c.follower ? vector3_distance_xz(n->position, origin_ + c.near) : vector3_distance_xz(n->position, before);
      EXPECT_LT(off, c.follower ? 2.5f : 30.0f) << c.name;
    }
    for (npc* m : {leader, n}) m->set_transform(m->position + vector3{0.0f, 0.0f, 200.0f}, m->orientation, true);
  }
  for (int32_t id : orders) orders_free_by_id(id);
  squad_tables_clear();
  squad_object_hooks_reset();
}

}  // namespace
