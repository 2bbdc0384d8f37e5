// Fleeing on foot: the threat rules, the flight with no way out, and the defensive cover choice
// and its safety test over cover nodes placed round the character.
#include "ai/civilian/flee_on_foot.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour_rows.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/human.h"
#include "tests/ai/behaviour_bed.h"
#include "world/level_objects/cover_node.h"
#include "world/object_type_registry.h"
#include "world/world.h"

namespace flee_cases {
namespace {

// flee_building_rule takes the squared distance and answers 2 within the reach and 1 beyond it. A
// dead building reaches 17.5 m inclusive; a live one reaches somewhere between 2.6 and 2.7 m.
TEST(flee_threat, a_building_with_navpoints_is_fled_within_its_reach) {
  struct cases {
    bool dead;
    float distance;
    int answer;
  };
  // 17.5 has an exact square in float (306.25), so that row tests the edge itself. The live rows
  // only bracket their edge, at 2.6 and 2.7.
  const cases rows[] = {{true, 17.0f, 2}, {true, 17.5f, 2}, {true, 17.6f, 1},
                        {false, 2.5f, 2}, {false, 2.6f, 2}, {false, 2.7f, 1}};
  for (const cases& c : rows)
    EXPECT_EQ(flee_building_rule(c.dead, c.distance * c.distance), c.answer) << c.dead << " " << c.distance;
}

// The arguments are whether the character is a civilian, whether the threat is a projectile, and
// the flags of its entry. True means the threat is ignored, so the soldier runs exactly when bit
// 12 is set.
TEST(flee_threat, a_soldier_runs_from_a_projectile_only_when_its_entry_carries_flag_12) {
  EXPECT_TRUE(flee_ignores_projectile(false, true, 0));
  EXPECT_FALSE(flee_ignores_projectile(false, true, 1u << 12));
  EXPECT_FALSE(flee_ignores_projectile(true, true, 0)) << "a civilian runs";
  // False here says only that this rule does not dismiss the threat; it does not say that the
  // soldier flees from it.
  EXPECT_FALSE(flee_ignores_projectile(false, false, 0)) << "not a projectile";
}

// Puts an unarmed civilian, the runner, 8 m from a guard, the threat. No awareness entry exists
// until a test calls fear(), and no cover exists until it calls node_at(), so each test decides
// what the runner knows and where it can hide.
class flee_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    // The behaviour rows are switched on before the registry is built, and TearDown undoes the two
    // in the opposite order. Actions fetched through action() are valid only between those points.
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    runner_ = thinker({}, "civilian");
    threat_ = make_npc({0.0f, 0.0f, -8.0f}, "guard");
    ASSERT_TRUE(runner_ && threat_);
    // A fixed seed makes random draws, such as the length of a cowering leg, repeat from run to
    // run.
    random_seed(3);
  }
  void TearDown() override {
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    armed_test::TearDown();
  }
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }
  npc_ai_info& info() { return *runner_->ai_info; }
  // The threat is the runner's current target, known in `kind` at `where`.
  ai_awareness_entry* fear(int kind, const vector3& where) {
    // The entry and the target share one handle and kind, so the target refers to something the
    // runner knows. A second call with another kind adds a second entry and moves the target to
    // that kind.
    ai_awareness_entry* e =
        ai_awareness_new_entry(aw(runner_), threat_->handle, kind, OBJECT_TYPE_HUMAN, where, 1.0f, 0);
    ai_awareness_set_target(aw(runner_), threat_->handle, kind, -1, -1, -1);
    return e;
  }
  // A cover node at `at` whose front faces `facing` (horizontal), protecting 90 degrees each side.
  cover_node* node_at(const vector3& at, const vector3& facing, bool crouching = false) {
    // The node is created through a property block like a level object, with an identity rotation
    // that is overwritten below. The block is needed only for the creation and is freed straight
    // after it.
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, matrix33());
    cover_node* c =
        cover_node_from_object(object_create(w_, object_type_id("cover_node"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and null is handed back for the caller to check.
    EXPECT_NE(c, nullptr) << thread_scratch_text();
    if (!c) return nullptr;
    // Only the horizontal part of the facing counts, and it must not be zero because it is divided
    // by its length. A facing of (3, 5, 4) has length 5 and gives a forward of (0.6, 0, 0.8).
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    c->orientation.forward = vector3{facing.x / length, 0.0f, facing.z / length};
    c->orientation.up = vector3{0.0f, 1.0f, 0.0f};
    // The right axis is the forward turned a quarter about the vertical: a forward of (0, 0, -1)
    // gives a right of (-1, 0, 0). The three axes stay perpendicular and of unit length.
    c->orientation.right = vector3{c->orientation.forward.z, 0.0f, -c->orientation.forward.x};
    c->def_left = c->def_right = 90;
    c->firing_flags = 0;
    c->state_flags = crouching ? COVER_NODE_LOW : 0;
    timestamp_set(c->available_from, 0);
    return c;
  }

  npc* runner_ = nullptr;
  npc* threat_ = nullptr;
};

// The same runner is tried twice, first unarmed and then with a rifle. Only the weapon differs, so
// it alone decides between cowering on the spot and failing.
TEST_F(flee_test, with_every_candidate_failing_an_armed_npc_fails_and_an_unarmed_one_cowers_facing_the_threat) {
  // No navigation mesh: the retreat candidates all fail.
  fear(AI_AW_ENEMY_EXISTS, threat_->position);
  ai_action* flee = action("flee_action");
  ASSERT_EQ(flee->enter(runner_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(flee->update(runner_), AI_STATUS_RUNNING);
  EXPECT_TRUE(info().flee.flags & AI_FLEE_COWERING_IN_PLACE);
  EXPECT_TRUE(runner_->cowering) << "the unarmed runner cowers";
  // The cowering leg is timed by the shared combat.action_time. Its length is checked as a range
  // because it is drawn between two limits.
  const int32_t leg = timestamp_time_left(info().combat.action_time);
  EXPECT_GE(leg, FLEE_COWER_LEG_MIN_MS);
  EXPECT_LE(leg, FLEE_COWER_LEG_MAX_MS);
  EXPECT_EQ(flee->update(runner_), AI_STATUS_RUNNING) << "it cowers in place until the leg ends";
  flee->exit(runner_, nullptr);
  EXPECT_FALSE(runner_->cowering);

  ASSERT_NE(arm(runner_, "rifle"), nullptr);
  ASSERT_EQ(flee->enter(runner_, nullptr), AI_STATUS_DONE);
  // A failed flight also suspends the action in the planner, which keeps it from being picked
  // again at once. The suspension ends by time alone, one millisecond past FLEE_SUSPEND_MS.
  EXPECT_EQ(flee->update(runner_), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&info().planner, flee));
  awareness_testing::advance_ms(FLEE_SUSPEND_MS + 1);
  EXPECT_FALSE(ai_planner_action_suspended(&info().planner, flee)) << "for 5000 ms";
}

TEST_F(flee_test, a_civilian_flees_from_the_point_nearest_it_between_the_entry_and_the_threat) {
  const vector3 base = runner_->position;
  // With the runner at x = 4 and the segment running along z at x = 0 from +8 to -8, the nearest
  // point on the segment is the base itself. The way out is (4, 0, 0) divided by 4, which is (1,
  // 0, 0).
  runner_->position = base + vector3{4.0f, 0.0f, 0.0f};
  fear(AI_AW_ENEMY_EXISTS, base + vector3{0.0f, 0.0f, 8.0f});  // the entry at +8, the threat at -8
  vector3 point, away;
  object* t = nullptr;
  ASSERT_EQ(flee_threat_point(runner_, &point, &away, &t), 2);
  EXPECT_EQ(t, static_cast<object*>(threat_));
  EXPECT_NEAR(point.x, base.x, 1e-4f);
  EXPECT_NEAR(point.z, base.z, 1e-4f);
  EXPECT_NEAR(away.x, 1.0f, 1e-4f);
}

TEST_F(flee_test, a_threat_whose_object_is_gone_is_forgotten_and_the_flight_answers_0) {
  // Two kinds of entry are made for the same threat, although only one of them can be the target.
  // Both must go, so forgetting works by the object and not by the target's kind.
  fear(AI_AW_ENEMY_EXISTS, threat_->position);
  fear(AI_AW_UNFRIENDLY, threat_->position);
  // The handle is copied first because threat_ cannot be read after the deletion. The handle
  // itself can still be used to look up entries.
  const object_handle gone = threat_->handle;
  ASSERT_TRUE(object_destroy(threat_, w_, false));
  // The destruction is finished by the world's pending pass; without it the test would not be
  // looking at an object that is really gone.
  world_run_pending(w_, PENDING_DELETE);
  threat_ = nullptr;
  vector3 point, away;
  object* t = nullptr;
  EXPECT_EQ(flee_threat_point(runner_, &point, &away, &t), 0);
  EXPECT_EQ(ai_awareness_find_entry(aw(runner_), gone, AI_AW_ENEMY_EXISTS), nullptr);
  EXPECT_EQ(ai_awareness_find_entry(aw(runner_), gone, AI_AW_UNFRIENDLY), nullptr);
  // The flee_threat_point call above has already removed the entries, so the update finds nobody
  // to flee from and fails instead of cowering.
  EXPECT_EQ(action("flee_action")->update(runner_), AI_STATUS_FAILED);
}

// The node stands at z = 20 and faces -z, so an entry placed at a smaller z is in front of it. At
// 10.0 m and 2.5 m the entry lies exactly on the limit and the node still counts as safe.
TEST_F(flee_test, an_explosion_within_10_m_of_a_cover_node_makes_it_unsafe) {
  cover_node* c = node_at({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -1.0f});
  ASSERT_NE(c, nullptr);
  struct cases {
    int kind;
    float distance;
    bool safe;
  };
  const cases rows[] = {{AI_AW_EXPLOSION, 9.9f, false},         {AI_AW_EXPLOSION, 10.0f, true},
                        {AI_AW_LAST_DAMAGE_TAKEN, 2.4f, false}, {AI_AW_LAST_DAMAGE_TAKEN, 2.5f, true},
                        {AI_AW_COMBAT_SOUND, 3.4f, true},       {AI_AW_UNFRIENDLY, 3.4f, true}};
  for (const cases& r : rows) {
    // Sounds and unfriendly humans in front of a usable node are shielded.
    ai_awareness_entry* e = ai_awareness_new_entry(aw(runner_), threat_->handle, r.kind, OBJECT_TYPE_HUMAN,
                                                   c->position + vector3{0.0f, 0.0f, -r.distance}, 1.0f, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(defensive_cover_still_safe(runner_, nullptr, c), r.safe) << r.kind << " at " << r.distance;
    // Each entry is removed before the next row, so a single danger decides each answer. An
    // explosion left over from the first row would make all later rows unsafe.
    ai_awareness_remove_entry(aw(runner_), e);
  }
  // Kind and distance match the safe combat sound row above; only the side differs. This shows
  // that the shielding comes from the node's facing and not from the distance.
  ai_awareness_entry* behind =
      ai_awareness_new_entry(aw(runner_), threat_->handle, AI_AW_COMBAT_SOUND, OBJECT_TYPE_HUMAN,
                             c->position + vector3{0.0f, 0.0f, 3.4f}, 1.0f, 0);
  EXPECT_FALSE(defensive_cover_still_safe(runner_, nullptr, c)) << "a sound behind the node";
  ai_awareness_remove_entry(aw(runner_), behind);
}

TEST_F(flee_test, the_defensive_cover_node_is_far_from_the_danger_off_its_direction_and_never_low) {
  // The danger 8 m away along -z; every node faces it (protects against it).
  const vector3 danger_at = threat_->position;
  ai_awareness_entry* e = fear(AI_AW_ENEMY_EXISTS, danger_at);
  const vector3 b = runner_->position;
  // Offsets are taken from the runner, and the facing is the vector from the node to the danger.
  // Every node therefore protects against it, and none can be turned down for its direction of
  // cover.
  auto facing = [&](const vector3& offset, bool crouching = false) {
    return node_at(b + offset, danger_at - (b + offset), crouching);
  };
  // The four nodes to be rejected lie 3, 3.6, 17.5 and 16.6 m from the runner, all nearer than the
  // 17.9 m of the good one. If one of the rules failed, its node would be the closer choice.
  facing({0.0f, 0.0f, -3.0f});                      // toward the danger and too near it
  facing({3.0f, 0.0f, 2.0f});                       // 10.4 m from the danger: too near
  facing({-15.0f, 0.0f, -9.0f});                    // 15 m from the danger, but less than 60 degrees off it
  facing({-15.0f, 0.0f, 7.0f}, true);               // crouching
  cover_node* good = facing({-16.0f, 0.0f, 8.0f});  // 17.9 m from the runner
  cover_node* far = facing({0.0f, 0.0f, 20.0f});
  ASSERT_TRUE(good && far);
  cover_node* found =
      find_defensive_cover_node(runner_, e, threat_, DEFENSIVE_COVER_MIN_DISTANCE, DEFENSIVE_COVER_RADIUS);
  EXPECT_EQ(found, good);
  // Marking the chosen node low takes it out of the search, and the next one, 20 m away, is found.
  // That node was usable before too and lost only to the nearer one.
  good->state_flags |= COVER_NODE_LOW;
  EXPECT_EQ(find_defensive_cover_node(runner_, e, threat_, DEFENSIVE_COVER_MIN_DISTANCE, DEFENSIVE_COVER_RADIUS), far);
}

// The bed's walkable square of 2 m cells, 40 m round the runner, on its flat ground (the retreat
// candidates' escape fan starts from the foot cell the runner stands on).
class flee_mesh_test : public flee_test {
 protected:
  void SetUp() override {
    flee_test::SetUp();
    walkable(40.0f);
  }
};

TEST_F(flee_mesh_test, a_running_npc_never_takes_a_candidate_behind_its_movement_a_walking_one_may) {
  // The threat ahead (+z), so every candidate points back against a run along +z.
  threat_->position = runner_->position + vector3{0.0f, 0.0f, 8.0f};
  fear(AI_AW_ENEMY_EXISTS, threat_->position);
  ai_action* flee = action("flee_action");
  // Mode 3 is the run and mode 1 the walk. The flee state is cleared for each, so the walker does
  // not inherit the runner's destination.
  for (int mode : {3, 1}) {
    info().flee = ai_flee_state{};
    ASSERT_EQ(flee->enter(runner_, nullptr), AI_STATUS_DONE);
    runner_->move_mode = mode;
    runner_->move_direction = vector3{0.0f, 0.0f, 1.0f};
    const vector3 start = runner_->position;
    // Updates are repeated until a leg has started, which shows as a running action_time. The
    // limit of 8 keeps the loop finite if no leg ever starts.
    for (int i = 0; i < 8 && !ai_timer_running(info().combat.action_time); ++i) flee->update(runner_);
    // The movement is along +z, so the difference in z is the distance ahead, and a negative value
    // lies behind. Zero passes for the runner, since a step straight sideways is not behind it.
    const float ahead = info().flee.destination.z - start.z;
    if (mode == 3)
      EXPECT_GE(ahead, 0.0f) << "the runner took no candidate behind it";
    else
      EXPECT_LT(ahead, -FLEE_STEP) << "the walker runs back, away from the threat";
    flee->exit(runner_, nullptr);
  }
}

TEST_F(flee_mesh_test, a_runner_at_its_own_node_gets_cost_0_and_an_unsafe_node_suspends_taking_cover_30_s) {
  const vector3 b = runner_->position;
  // The node is 10 m from the runner on the side away from the threat, and it faces -z, toward the
  // threat.
  cover_node* c = node_at(b + vector3{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f});
  ASSERT_NE(c, nullptr);
  ai_goal_context goal = ai_goal_context_init(nullptr);
  goal.target = threat_;
  goal.awareness_kind = AI_AW_ENEMY_EXISTS;
  fear(AI_AW_ENEMY_EXISTS, threat_->position);
  ai_action* to_cover = action("flee_to_defensive_cover_action");
  ai_action* take_cover = action("take_defensive_cover_action");
  ai_step_context step;
  ai_world_state candidate;
  EXPECT_EQ(to_cover->plan_cost(step, candidate, runner_, goal, nullptr), DEFENSIVE_COVER_COST);
  EXPECT_EQ(step.objects[0], c->handle);
  // The trait stays set for the rest of the test, which is why the later check at 0.3 m expects
  // the preferred cost and not the plain one.
  info().personality |= AI_TRAIT_FLEES_TO_COVER;
  EXPECT_EQ(to_cover->plan_cost(step, candidate, runner_, goal, nullptr), DEFENSIVE_COVER_COST_PREFERRED);
  // At its own node, 0.2 m from the step point: the step is already done.
  runner_->position = step.position + vector3{0.2f, 0.0f, 0.0f};
  // Cost 0 needs both the node recorded in the runner's status and a position close to the step
  // point. With the node still recorded, 0.3 m is already too far.
  runner_->status.cover_node = c->handle;
  EXPECT_EQ(to_cover->plan_cost(step, candidate, runner_, goal, nullptr), 0);
  runner_->position = step.position + vector3{0.3f, 0.0f, 0.0f};
  EXPECT_EQ(to_cover->plan_cost(step, candidate, runner_, goal, nullptr), DEFENSIVE_COVER_COST_PREFERRED);
  // An explosion next to the node: unsafe, and taking cover is suspended for 30 s.
  ai_awareness_new_entry(aw(runner_), threat_->handle, AI_AW_EXPLOSION, OBJECT_TYPE_HUMAN, c->position, 1.0f, 0);
  // Pricing the step has a side effect here: besides answering -1, it suspends another action, the
  // one that takes cover.
  EXPECT_EQ(to_cover->plan_cost(step, candidate, runner_, goal, nullptr), -1);
  EXPECT_TRUE(ai_planner_action_suspended(&info().planner, take_cover));
  awareness_testing::advance_ms(DEFENSIVE_COVER_SUSPEND_MS - 1);
  EXPECT_TRUE(ai_planner_action_suspended(&info().planner, take_cover));
  // Together with the advance above this is one millisecond more than the suspension, so the end
  // is pinned to within 2 ms.
  awareness_testing::advance_ms(2);
  EXPECT_FALSE(ai_planner_action_suspended(&info().planner, take_cover));
}

}  // namespace
}  // namespace flee_cases
