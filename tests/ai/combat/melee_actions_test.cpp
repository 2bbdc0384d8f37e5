// Melee: reach at the height limit, the free approach step, the lunge speed, the block kept to
// team 3, the strike's plan lock, the beat-down's failed approach that still ends a turn and the
// strike that keeps the turn its approach claimed.
#include "ai/combat/melee_actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/ai_confrontations.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_queue.h"
#include "ai/planner/goal_table.h"
#include "characters/melee.h"
#include "tests/ai/behaviour_bed.h"

namespace melee_actions_cases {
namespace {

using awareness_testing::advance_ms;

// Builds the goal table and starts the planner around each test. attack_ serves twice: as the
// attack data the reach and cost checks read, and as the strike a test pretends is playing by
// pointing current_strike at it.
class melee_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    // Goals and actions are looked up by name in the tests, so a failed build must stop here. A
    // fatal failure in SetUp skips the test body but still runs TearDown.
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_confrontation_clear();
    start_planner();
    // The distance rows of the tests are chosen around this reach: 2.0 m is in, 2.01 m is out.
    attack_.max_attack_distance = 2.0f;
  }
  void TearDown() override {
    ai_confrontation_clear();
    ai_goal_table_release();
    ai_queue_clear(ai_path_request_queue());  // the walks asked for here
    ai_queue_clear(ai_replan_queue());
    armed_test::TearDown();
  }
  // A soldier with a rifle confronting a civilian `distance` m ahead, its group in the beat-down
  // stage (level 2) with its turn due; the group.
  ai_confrontation* beat_down(float distance, npc** soldier) {
    npc* civilian = thinker({0, 0, distance}, "civilian");
    npc* n = thinker({0, 0, 0}, "ally");
    *soldier = n;
    if (!civilian || !n) return nullptr;
    arm(n, "rifle");
    ai_awareness_note_object(aw(n), civilian, AI_AW_UNFRIENDLY, 1.0f, 0, AI_AW_WRITE);
    ai_awareness_set_target(aw(n), civilian->handle, AI_AW_UNFRIENDLY, -1, AI_AIM_AUTOMATIC, -1);
    n->ai_info->planner.current_goal = ai_goal_of_class("confront_civilian_goal");
    const int32_t member = ai_confrontation_join(-1, n, civilian);
    // Joining returns the member's id, not the group's; ai_confrontation_of finds the group from
    // it, and the beat-down test later looks up the participant by it.
    n->ai_info->goal_memory.confrontation = member;
    ai_confrontation* c = ai_confrontation_of(member);
    if (!c) return nullptr;
    c->flags |= AI_CONFRONTATION_ACTIVE;
    // The stage and the turn's holder are written directly, so no test has to play the
    // confrontation up to this point.
    c->level = 2;
    c->confronter = member;
    c->level_timer = timestamp{};
    // A timer of 0 ms ends at the current time. Moving the clock on by 1 ms puts that end in the
    // past, so the turn is due before the test starts.
    timestamp_set(c->level_timer, 0);
    advance_ms(1);
    return c;
  }
  human_melee_combat_move_data attack_;
};

// Height is judged apart from distance: at 1.21 m up and 1.5 m ahead the straight line is about
// 1.93 m, under the 2 m reach, yet the target is refused. The diagonal row is about 1.98 m away,
// so it passes.
TEST_F(melee_test, reach_holds_up_to_exactly_1_2_m_above_and_the_attack_s_reach) {
  npc* n = thinker({0, 0, 0}, "ally");
  npc* t = thinker({0, 0, 1.5f}, "guard");
  ASSERT_TRUE(n && t);
  const struct {
    vector3 at;
    bool reach;
  } rows[] = {
      {{0, 1.2f, 1.5f}, true}, {{0, 1.21f, 1.5f}, false}, {{0, -1.2f, 1.5f}, true},
      {{0, 0, 2.0f}, true},    {{0, 0, 2.01f}, false},    {{1.4f, 0, 1.4f}, true},
  };
  for (const auto& r : rows) {
    t->position = origin_ + r.at;
    EXPECT_EQ(ai_target_in_melee_reach(n, t, &attack_), r.reach) << r.at.x << " " << r.at.y << " " << r.at.z;
  }
  // The target still stands where the last row put it, within reach, so the missing attack alone
  // explains the refusal.
  EXPECT_FALSE(ai_target_in_melee_reach(n, t, nullptr)) << "no attack";
}

// The rows stay half a degree off the limit, because rounding in the sine and cosine would make
// exactly 30 degrees unreliable.
TEST_F(melee_test, the_npc_faces_a_target_within_30_degrees) {
  npc* n = thinker({0, 0, 0}, "ally");  // facing +z
  npc* t = thinker({0, 0, 2}, "guard");
  ASSERT_TRUE(n && t);
  const float deg = 3.14159265f / 180.0f;
  const struct {
    float angle;
    bool faces;
  } rows[] = {{0.0f, true}, {29.5f, true}, {30.5f, false}, {90.0f, false}, {180.0f, false}};
  for (const auto& r : rows) {
    // The angle turns from +z toward +x at a constant 2 m, so 90 degrees puts the target at (2, 0,
    // 0).
    t->position = origin_ + vector3{2.0f * std::sin(r.angle * deg), 0.0f, 2.0f * std::cos(r.angle * deg)};
    EXPECT_EQ(ai_npc_faces(n, t), r.faces) << r.angle;
  }
}

TEST_F(melee_test, in_reach_and_facing_the_approach_is_a_free_step) {
  npc* n = thinker({0, 0, 0}, "ally");  // facing +z
  npc* t = thinker({0, 0, 1.5f}, "guard");
  ASSERT_TRUE(n && t);
  EXPECT_EQ(move_to_melee_range_cost(n, t, &attack_), 0) << "in reach, facing";
  t->position = origin_ + vector3{0, 0, -1.5f};
  EXPECT_EQ(move_to_melee_range_cost(n, t, &attack_), 500) << "behind";
  t->position = origin_ + vector3{0, 0, 4};
  EXPECT_EQ(move_to_melee_range_cost(n, t, &attack_), 500) << "out of reach";
  // Back at the spot that cost 0 above, so the recoil timer alone accounts for the 500 that
  // follows.
  t->position = origin_ + vector3{0, 0, 1.5f};
  timestamp_set(n->melee_recoil_timer, 500);
  EXPECT_EQ(move_to_melee_range_cost(n, t, &attack_), 500) << "still recovering";
  // The recoil timer is still running here, so the missing attack outranks it: -1 rather than 500.
  EXPECT_EQ(move_to_melee_range_cost(n, t, nullptr), -1) << "no attack in the plan";
}

// What counts is the velocity along the heading, not the speed: 3 m/s toward the npc and 1.5 m/s
// sideways both draw no lunge.
TEST_F(melee_test, a_target_running_at_1_5_m_s_along_the_heading_draws_a_lunge) {
  npc* n = thinker({0, 0, 0}, "ally");
  npc* t = thinker({0, 0, 1}, "guard");
  ASSERT_TRUE(n && t);
  n->move_direction = {0, 0, 1};
  const struct {
    vector3 velocity;
    bool lunge;
  } rows[] = {{{0, 0, 1.5f}, true}, {{0, 0, 1.49f}, false}, {{0, 0, -3}, false}, {{1.5f, 0, 0}, false}};
  for (const auto& r : rows) {
    t->velocity = r.velocity;
    EXPECT_EQ(target_runs_along_heading(t, n), r.lunge) << r.velocity.x << " " << r.velocity.z;
  }
}

TEST_F(melee_test, melee_block_is_never_planned_for_teams_other_than_3) {
  npc* t = thinker({0, 0, 1}, "guard");
  ASSERT_NE(t, nullptr);
  ai_action* block = const_cast<ai_action*>(action_named("melee_block_action"));
  ASSERT_NE(block, nullptr);
  ai_goal_context goal = ai_goal_context_init(ai_goal_of_class("kill_enemy_goal"));
  // With a target set here and a club in hand below, a refusal cannot be put down to either being
  // absent.
  goal.target = t;
  for (const char* type : {"ally", "guard", "civilian"}) {
    npc* n = thinker({0, 0, 0}, type);
    ASSERT_NE(n, nullptr);
    arm(n, "club");
    for (int team : {0, 1, 2, 4}) {
      n->team = team;
      // One call could miss a cost that depends on chance; twenty for each team make a stray
      // acceptance likely to show.
      for (int i = 0; i < 20; ++i) {
        ai_step_context step;
        ai_world_state candidate;
        EXPECT_EQ(block->plan_cost(step, candidate, n, goal, nullptr), -1) << type << " team " << team;
      }
    }
  }
}

// The test moves current_strike by hand between runs, and the action reads it as the strike's
// progress: busy, free to start, playing, ended.
TEST_F(melee_test, the_strike_locks_the_plan_and_completes_when_group_990_ends) {
  npc* n = thinker({0, 0, 0}, "ally");
  npc* t = thinker({0, 0, 1}, "guard");
  ASSERT_TRUE(n && t);
  arm(n, "club");
  ai_awareness_note_object(aw(n), t, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
  ai_awareness_set_target(aw(n), t->handle, AI_AW_ENEMY_EXISTS, -1, AI_AIM_AUTOMATIC, -1);
  ASSERT_TRUE(adopt(n, {action_named("melee_action")}));
  // A strike plays: the enter waits for it to end before starting a new one.
  n->current_strike = &attack_;
  run(n, 1);
  EXPECT_EQ(phases_of(n, "melee").back().status, AI_STATUS_RUNNING) << "busy with the strike";
  n->current_strike = nullptr;
  run(n, 1);
  EXPECT_TRUE(n->ai_info->planner.flags & AI_PLANNER_LOCKED) << "the strike started";
  n->current_strike = &attack_;  // group 990 plays
  // Several steps with the strike still playing show that neither the status nor the lock lapses
  // midway.
  run(n, 3);
  EXPECT_EQ(phases_of(n, "melee").back().status, AI_STATUS_RUNNING);
  EXPECT_TRUE(n->ai_info->planner.flags & AI_PLANNER_LOCKED);
  n->current_strike = nullptr;
  run(n, 1);
  EXPECT_EQ(phases_of(n, "melee").back().status, AI_STATUS_DONE);
  EXPECT_FALSE(n->ai_info->planner.flags & AI_PLANNER_LOCKED) << "the lock goes with the strike";
}

// The target starts 8 m away, so the approach cannot succeed at once. Failing must still leave the
// member engaged and the give-up timer set, or the turn would have no end.
TEST_F(melee_test, a_failed_approach_in_a_beat_down_still_marks_the_member_beaten) {
  npc* n = nullptr;
  ASSERT_NE(beat_down(8.0f, &n), nullptr);
  // Read before the run, so the later check reaches the same participant even if the goal memory
  // changes meanwhile.
  const int32_t member = n->ai_info->goal_memory.confrontation;
  // The approach claims the turn, then gives up after 1500 ms without a melee weapon.
  ASSERT_TRUE(adopt(n, {action_named("move_to_melee_range_action")}));
  run(n, 30);
  const std::vector<phase_record> p = phases_of(n, "move to melee range");
  // Looks through all the recorded phases, since the failure need not be the last one.
  EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](const phase_record& r) { return r.status == AI_STATUS_FAILED; }))
      << "the approach gave up";
  EXPECT_TRUE(ai_confrontation_participant_from_id(member)->flags & AI_PARTICIPANT_ENGAGED);
  EXPECT_TRUE(timestamp_valid(n->ai_info->combat.melee_give_up_time));
  const int32_t left = timestamp_time_left(n->ai_info->combat.melee_give_up_time);
  // The timer was set during the run and part of it has already elapsed; the lower bound allows
  // 200 ms for that, while the upper bound needs no slack.
  EXPECT_GE(left, MELEE_GIVE_UP_MIN_MS - 200);
  EXPECT_LE(left, MELEE_GIVE_UP_MAX_MS);
}

// A turn is granted once: the approach claims it and the strike that follows the approach strikes
// in it, while a strike after any other step must claim a turn of its own.
TEST_F(melee_test, the_strike_after_an_approach_keeps_the_turn_the_approach_claimed) {
  npc* n = nullptr;
  ai_confrontation* c = beat_down(1.0f, &n);
  ASSERT_NE(c, nullptr);
  ai_action* melee = const_cast<ai_action*>(action_named("melee_action"));
  const struct {
    const char* approach;  // the step that claimed the turn
    const char* previous;  // the step before the strike
    int status;
  } cases[] = {
      {"path_to_melee_range_action", "path_to_melee_range_action", AI_STATUS_DONE},
      {"move_to_melee_range_action", "move_to_melee_range_action", AI_STATUS_DONE},
      {"move_to_melee_range_action", "confront_civilian_wait_action", AI_STATUS_FAILED},
  };
  for (const auto& k : cases) {
    // Clears the mark left by the previous case, so that each approach claims a turn afresh.
    c->flags &= ~AI_CONFRONTATION_MARKED;
    ASSERT_TRUE(adopt(n, {action_named(k.approach), melee}));
    ai_action* approach = const_cast<ai_action*>(action_named(k.approach));
    // The enters are called directly, without running the planner, so their results can be
    // compared one by one.
    ASSERT_EQ(approach->enter(n, nullptr), AI_STATUS_DONE) << k.approach << " claims the turn";
    // The last two cases share the same approach and claim; they differ in the previous step
    // handed to the strike, which is what turns DONE into FAILED.
    EXPECT_EQ(melee->enter(n, action_named(k.previous)), k.status) << k.previous;
  }
}

}  // namespace
}  // namespace melee_actions_cases
