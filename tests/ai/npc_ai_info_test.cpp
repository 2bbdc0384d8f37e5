// The AI record: its pool, the combat band and timer, the reaction requests, the reset once per
// death, the personality rolls, the reaction tables and the reaction eligibility.
#include "ai/npc_ai_info.h"

#include <gtest/gtest.h>

#include "ai/ai_npc.h"
#include "ai/planner/plan_search.h"
#include "base/random.h"
#include "characters/npc.h"
#include "tests/ai/planner_fixture.h"

namespace npc_ai_info_cases {
namespace {

using planner_fixture::advance_ms;
using test_action_ptr = planner_fixture::test_action*;

// Draws until the pool answers null, which ends the loop. The number in use beforehand is added
// in, so records held from elsewhere do not disturb the result.
TEST(npc_ai_info, the_pool_gives_out_a_hundred_records_and_takes_them_back) {
  const int before = npc_ai_infos_used();
  std::vector<npc_ai_info*> taken;
  while (npc_ai_info* info = npc_ai_info_alloc()) taken.push_back(info);
  EXPECT_EQ(static_cast<int>(taken.size()) + before, NPC_AI_INFOS_MAX);
  EXPECT_EQ(npc_ai_infos_used(), NPC_AI_INFOS_MAX);
  npc_ai_info outside;
  npc_ai_info_free(&outside);  // not a record of the pool: left alone
  for (npc_ai_info* info : taken) npc_ai_info_free(info);
  // A second free of the same record must change nothing; if it were counted, the pool would end
  // one below where it began.
  npc_ai_info_free(taken[0]);  // already free
  EXPECT_EQ(npc_ai_infos_used(), before);
}

struct band_case {
  int32_t time_left;
  bool elite;
  int band;
};

TEST(npc_ai_info, the_combat_band_from_the_time_left) {
  // The rows sit on the edges: -5001 is band 0 and -5000 band 1, 9999 is band 1 and 10000 band 2.
  // Elite acts as a floor and not as an added step: it lifts -20000 from 0 to 1, yet 5000 stays at
  // 1.
  const band_case cases[] = {
      {-20000, false, 0}, {-5001, false, 0}, {-5000, false, 1}, {0, false, 1},     {9999, false, 1},
      {10000, false, 2},  {59999, false, 2}, {60000, false, 2}, {-20000, true, 1}, {5000, true, 1},
  };
  for (const band_case& c : cases)
    EXPECT_EQ(ai_combat_band_for(c.time_left, c.elite), c.band) << c.time_left << (c.elite ? " elite" : "");
  npc_ai_info info;
  npc_ai_info_reset_fields(&info);  // the combat timer 5000 ms in the past
  EXPECT_EQ(ai_combat_band(&info), 1);
  // At exactly -5000 the record is still in band 1; one millisecond more makes it -5001 and drops
  // it to band 0, where the combat alert is 0 too.
  advance_ms(1);
  EXPECT_EQ(ai_combat_band(&info), 0);
  EXPECT_EQ(ai_npc_combat_alert(&info), 0);
}

TEST(npc_ai_info, extending_the_combat_timer_never_goes_past_a_minute_ahead) {
  npc_ai_info info;
  npc_ai_info_reset_fields(&info);
  // The timer starts 5000 ms in the past, yet 12 seconds give 12000 and not 7000: a timer that has
  // run out is extended from now.
  ai_combat_timer_extend(12.0f, &info);
  EXPECT_EQ(timestamp_time_left(info.combat_timer), 12000);
  // These ask for 200 seconds on top of the 12 left, so the sum is cut at 60000.
  for (int i = 0; i < 10; ++i) ai_combat_timer_extend(20.0f, &info);
  EXPECT_EQ(timestamp_time_left(info.combat_timer), 60000);
  EXPECT_EQ(ai_combat_band(&info), 2);
  EXPECT_GT(ai_npc_combat_alert(&info), 0);
}

TEST(npc_ai_info, the_evade_draw_walks_the_bands_percentages) {
  random_seed(7);
  int levels[3] = {};
  for (int i = 0; i < 10000; ++i) ++levels[ai_evade_level_draw(0, true)];
  // Band 0, damaging: 5 / 20 / 75 percent.
  EXPECT_NEAR(levels[0], 500, 150);
  EXPECT_NEAR(levels[1], 2000, 250);
  EXPECT_NEAR(levels[2], 7500, 300);
}

TEST(npc_ai_info, a_reaction_request_without_expiry_is_pending_and_clearing_its_last_bit_empties_it) {
  npc_ai_info info;
  info.reaction.reasons = 0x10 | 0x20;
  EXPECT_TRUE(ai_reaction_pending(&info, 0x10));
  EXPECT_FALSE(ai_reaction_pending(&info, 0x400));
  ai_reaction_clear(0x10, &info);
  EXPECT_TRUE(ai_reaction_pending(&info, 0x20));
  ai_reaction_clear(0x20, &info);
  EXPECT_FALSE(ai_reaction_pending(&info, 0x20));
  EXPECT_EQ(info.reaction.object, OBJECT_HANDLE_NONE);
  EXPECT_EQ(info.reaction.kind, -1);
  EXPECT_TRUE(timestamp_valid(info.reaction.expiry));
  // A request: the delay decides the expiry, the reasons are replaced.
  EXPECT_FALSE(ai_request_reaction(OBJECT_HANDLE_NONE, 100, &info, 0x1));
  EXPECT_TRUE(ai_request_reaction(42, 100, &info, 0x1));
  EXPECT_TRUE(ai_reaction_pending(&info, 0x1));
  // The clock lands exactly on the 100 ms delay, and at that moment the request no longer counts
  // as pending.
  advance_ms(100);
  EXPECT_FALSE(ai_reaction_pending(&info, 0x1));
  ai_request_reaction_to_bomb(43, &info);
  EXPECT_EQ(info.reaction.kind, AI_AWARENESS_KIND_PROJECTILE);
  EXPECT_EQ(info.reaction.reasons, AI_REACTION_BOMB);
  const int32_t left = timestamp_time_left(info.reaction.expiry);
  EXPECT_GE(left, 2000);
  EXPECT_LE(left, 3000);
}

TEST(npc_ai_info, the_reset_runs_once_per_death) {
  npc_ai_info info;
  ai_planner_init(&info.planner, nullptr);
  info.evade_level = 2;
  info.squad = 77;
  ai_npc_reset(&info);
  EXPECT_EQ(info.evade_level, 0);
  EXPECT_EQ(info.squad, OBJECT_HANDLE_NONE);
  info.evade_level = 2;
  // The reset has already run for this life, so five more calls must leave the new value alone.
  for (int frame = 0; frame < 5; ++frame) ai_npc_reset(&info);
  EXPECT_EQ(info.evade_level, 2);
  // A new life (the record is initialised again) resets again.
  npc_ai_info_init(&info, nullptr);
  info.evade_level = 1;
  ai_npc_reset(&info);
  EXPECT_EQ(info.evade_level, 0);
}

TEST(npc_ai_info, a_chance_of_0_still_succeeds_once_in_a_hundred_and_99_always) {
  random_seed(12345);
  int zero = 0;
  int high = 0;
  for (int i = 0; i < 10000; ++i) {
    // A chance of 0 passes about 1 roll in 100 and 99 passes all of them: the chance behaves as
    // the highest passing value of a draw from 0 to 99.
    zero += ai_personality_roll(0) ? 1 : 0;
    high += ai_personality_roll(99) ? 1 : 0;
  }
  EXPECT_NEAR(zero, 100, 40);
  EXPECT_EQ(high, 10000);
  // The same seed replays the same traits.
  random_seed(99);
  const uint16_t first = ai_personality_roll_traits(1);
  random_seed(99);
  EXPECT_EQ(ai_personality_roll_traits(1), first);
}

struct stagger_case {
  float forward;
  float right;
  int posture;
  bool weapon_used;
  bool strength;
  int action;
};

TEST(npc_ai_info, the_stagger_actions_by_direction_and_column) {
  // Each column holds four neighbouring actions in the order back, front, right, left. Posture 1
  // takes 619 to 622 whatever the two flags say; otherwise no weapon used takes 611 to 614, a
  // weapon with strength 607 to 610 and one without 603 to 606. So {1, 0} in posture 0 with both
  // flags set gives 608. A forward part of 0.5 still counts as sideways, and {0, 0} falls to the
  // left side, 614.
  const stagger_case cases[] = {
      {1.0f, 0.0f, 1, true, true, 620},   {1.0f, 0.0f, 0, false, true, 612},  {1.0f, 0.0f, 0, true, true, 608},
      {1.0f, 0.0f, 0, true, false, 604},  {-1.0f, 0.0f, 1, true, true, 619},  {-1.0f, 0.0f, 0, false, false, 611},
      {-0.8f, 0.6f, 0, true, true, 607},  {-1.0f, 0.0f, 0, true, false, 603}, {0.0f, 1.0f, 1, false, false, 621},
      {0.5f, 0.5f, 0, false, true, 613},  {0.0f, 0.3f, 0, true, true, 609},   {0.0f, 1.0f, 0, true, false, 605},
      {0.0f, -1.0f, 1, true, true, 622},  {0.0f, 0.0f, 0, false, true, 614},  {0.2f, -1.0f, 0, true, true, 610},
      {0.0f, -1.0f, 0, true, false, 606},
  };
  for (const stagger_case& c : cases)
    EXPECT_EQ(ai_stagger_action(c.forward, c.right, c.posture, c.weapon_used, c.strength), c.action)
        << c.forward << " " << c.right;
}

// The turn goes with the action: none for 616, half a turn for 615, a quarter turn either way for
// 617 and 618. A zero direction goes to the right side here, while the stagger choice sends it to
// the left.
TEST(npc_ai_info, the_knockdown_actions_and_their_turns) {
  struct {
    float forward;
    float right;
    int action;
    float turn;
  } const cases[] = {
      {1.0f, 0.0f, 616, 0.0f},       {-0.9f, 0.1f, 615, 3.14159265f}, {0.0f, 0.0f, 617, 1.5707963f},
      {0.5f, 0.5f, 617, 1.5707963f}, {0.5f, -0.5f, 618, -1.5707963f},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a call that leaves the turn unwritten fails even where
    // 0 is expected.
    float turn = 9.0f;
    EXPECT_EQ(ai_knockdown_action(c.forward, c.right, &turn), c.action);
    EXPECT_NEAR(turn, c.turn, 1e-5f);
  }
}

struct eligibility_case {
  const char* name;
  void (*edit)(npc& n, npc_ai_info& info);
  int expected;
};

TEST(npc_ai_info, reaction_eligibility) {
  // The rows that give 2 show a character already occupied, by a reaction, its posture, a seat or
  // cover. A scripted mode does not block by itself: mode 2 gives 0, but mode 3 still gives 1.
  const eligibility_case cases[] = {
      {"free to react", [](npc&, npc_ai_info&) {}, 1},
      {"hears nothing", [](npc& n, npc_ai_info&) { n.npc_flags[0] |= NPC_F0_THOUGHT_DISABLED; }, 0},
      {"scripted behaviour 2", [](npc&, npc_ai_info& i) { i.scripted_mode = 2; }, 0},
      {"scripted behaviour 3", [](npc&, npc_ai_info& i) { i.scripted_mode = 3; }, 1},
      {"holds a reaction handle", [](npc&, npc_ai_info& i) { i.reaction_handle = 5; }, 2},
      {"lying", [](npc& n, npc_ai_info&) { n.posture = 2; }, 2},
      {"crouched", [](npc& n, npc_ai_info&) { n.posture = 1; }, 1},
      {"using a seat", [](npc& n, npc_ai_info&) { n.vehicle_handle = 1234; }, 2},
      {"in cover", [](npc& n, npc_ai_info&) { n.movement_state = 12; }, 2},
  };
  for (const eligibility_case& c : cases) {
    npc n;
    n.hit_points = 100.0f;
    npc_ai_info info;
    // The check receives the record alone, so without this link the edits made to the character
    // would not reach it.
    info.owner = &n;
    c.edit(n, info);
    EXPECT_EQ(ai_reaction_eligibility(&info), c.expected) << c.name;
  }
  EXPECT_EQ(ai_reaction_eligibility(nullptr), 0);
}

TEST(npc_ai_info, a_knockdown_request_and_a_startle_take_the_planner_away_while_they_last) {
  npc n;
  n.hit_points = 100.0f;
  npc_ai_info info;
  info.owner = &n;
  n.ai_info = &info;
  ai_planner_init(&info.planner, &n);
  n.posture = 1;
  ai_request_knockdown(&n);
  EXPECT_EQ(info.reaction_action, 602);  // crouched
  EXPECT_TRUE(info.flags & AI_INFO_REACTION);
  EXPECT_EQ(timestamp_time_left(info.reaction_timer), 2000);
  EXPECT_EQ(timestamp_time_left(info.knockdown_timer), 2000);
  ai_reaction_update(&info);
  EXPECT_TRUE(info.flags & AI_INFO_REACTION);
  advance_ms(2000);
  ai_reaction_update(&info);
  EXPECT_FALSE(info.flags & AI_INFO_REACTION);
  EXPECT_EQ(info.reaction_action, -1);
  // The startle: taken once, then reported as running until its time is up.
  n.posture = 0;
  EXPECT_TRUE(ai_startle_reaction(&n));
  EXPECT_TRUE(info.flags & AI_INFO_REACTION);
  EXPECT_TRUE(ai_startle_reaction(&n));
  advance_ms(2000);
  ai_reaction_update(&info);
  EXPECT_FALSE(info.flags & AI_INFO_REACTION);
  // The reaction flag was cleared just above, so the refusal comes from the movement state and not
  // from a startle still running.
  n.movement_state = 12;  // busy in cover: the AI cannot take it
  EXPECT_FALSE(ai_startle_reaction(&n));
  // The record is declared after the character and is destroyed first, so the link is cut while
  // both still exist.
  n.ai_info = nullptr;
}

// The slow re-evaluation flag of a character far from the player lengthens the timer.
using slow_test = planner_fixture::planner_test;
TEST_F(slow_test, a_slow_character_reevaluates_after_four_to_six_seconds) {
  npc n;
  n.hit_points = 100.0f;
  npc_ai_info info;
  info.owner = &n;
  n.ai_info = &info;
  ai_planner_init(&info.planner, &n);
  info.flags |= AI_INFO_SLOW_AWARENESS;
  action("to G", {}, {planner_fixture::G}, 1);
  goal("g", {planner_fixture::G}, 5);
  for (int i = 0; i < 30; ++i) {
    // The old plan is dropped and a new one requested so that each round sets the timer afresh.
    // Thirty rounds are run because the delay varies within its range.
    ai_plan_clear(&info.planner);
    ai_planner_request_replan(&info.planner);
    ASSERT_TRUE(ai_replan(&info.planner));
    const int32_t left = timestamp_time_left(info.planner.reevaluate_timer);
    EXPECT_GE(left, 4000);
    EXPECT_LE(left, 6000);
  }
  ai_plan_clear(&info.planner);
  n.ai_info = nullptr;
}

TEST_F(slow_test, a_character_skipped_for_a_frame_neither_decides_nor_thinks_and_runs_in_the_next) {
  npc n;
  n.hit_points = 100.0f;
  npc_ai_info info;
  info.owner = &n;
  n.ai_info = &info;
  ai_planner_init(&info.planner, &n);  // its goals are due at once
  test_action_ptr idle = action("idle", {}, {WS_IDLE}, 1);
  // Keeps the action running after its first update, so the plan is still there to be checked
  // below.
  idle->update_status = AI_STATUS_RUNNING;
  goal("idle", {WS_IDLE}, 1);
  info.flags |= AI_INFO_SKIP;
  // The order matters: the decision leaves the skip flag set, and the think uses it up. Were the
  // think to run first, the decision would no longer find the flag in the same frame.
  ai_npc_check_replan(&info);
  EXPECT_FALSE(info.planner.flags & AI_PLANNER_REPLAN);
  ai_npc_think(&info);
  EXPECT_FALSE(info.flags & AI_INFO_SKIP);
  EXPECT_FALSE(info.planner.flags & AI_PLANNER_THOUGHT);
  EXPECT_EQ(info.planner.plan, nullptr);
  // The next frame runs as usual: the decision queues nothing before a think, then the think plans.
  ai_queue_age(ai_replan_queue());
  ai_npc_check_replan(&info);
  EXPECT_TRUE(info.planner.flags & AI_PLANNER_REPLAN);
  ai_npc_think(&info);
  ASSERT_NE(info.planner.plan, nullptr);
  EXPECT_EQ(idle->updates, 1);
  ai_plan_clear(&info.planner);
  n.ai_info = nullptr;
}

}  // namespace
}  // namespace npc_ai_info_cases
