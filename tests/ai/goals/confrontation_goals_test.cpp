// The confrontation, taunt and gawk goals over small scenes: the threaten-actions switch, the
// player confronted first, the enemy-taunt timer shared by a team, the gawk cycle, and the
// selection rules they ask.
#include <gtest/gtest.h>

#include "ai/civilian/threat_state.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/perception/look_state.h"
#include "base/random.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/ai/danger_scene_fixture.h"

namespace confrontation_goals_cases {
namespace {

using awareness_testing::advance_ms;
using goal_scenes::goal_scene_test;

// A fact must carry this bit before ai_civilian_to_confront considers its subject; one stored with
// flags 0 is skipped, as the player case below shows.
constexpr uint32_t NOTICED = 0x10;

// A soldier of the army, armed, who has noticed an unfriendly civilian 3 m away.
struct confront_scene {
  // Both pointers stay null until soldier_and_civilian fills them, so a test asserts on the scene
  // before it uses it.
  npc* soldier = nullptr;
  npc* civilian = nullptr;
};

// Builds the two standing scenes. A test then changes one condition at a time and asks rate() for
// the goal's priority, where -1 means that the goal does not apply.
class confrontation_goal_test : public goal_scene_test {
 protected:
  confront_scene soldier_and_civilian() {
    confront_scene s;
    s.soldier = thinker();
    s.civilian = thinker({0.0f, 0.0f, 3.0f});
    if (!s.soldier || !s.civilian) return s;
    s.soldier->team = TEAM_VIZ;
    s.civilian->team = TEAM_CIVILIAN;
    arm(s.soldier);
    // This fact is what makes the civilian a candidate: the soldier chooses from its own awareness
    // entries, not from whoever stands near.
    fact(s.soldier, s.civilian, AI_AW_UNFRIENDLY, NOTICED);
    // Its squad defends the character at the origin (a 7 m keep-out area).
    squad(ORDERS_KIND_DEFEND, {s.soldier}, thinker({0.0f, 0.0f, -1.0f}));
    return s;
  }
  // A vururedo that knows an enemy 5 m away, with the player 6 m away.
  npc* vururedo_with_enemy(vector3 offset = {}) {
    // The offset moves both characters, so the gap between them stays 5 m wherever the pair is
    // placed. The player is not created here; a test that needs one spawns him itself.
    npc* v = thinker(offset);
    npc* enemy = thinker(offset + vector3{5.0f, 0.0f, 0.0f});
    if (!v || !enemy) return nullptr;
    v->team = TEAM_VURUREDO;
    enemy->team = TEAM_VIZ;
    fact(v, enemy, AI_AW_FIRST_CONTACT, 0);
    return v;
  }
};

TEST_F(confrontation_goal_test, the_threaten_switch_stops_confronting_threatening_and_oppressing_only) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  // Oppressing needs this fact on top of the unfriendly one. Without it the 930 expected below
  // would be -1.
  fact(s.soldier, s.civilian, AI_AW_BEATDOWN_TARGET, 0);
  player* p = local_player({0.0f, 0.0f, 6.0f});
  ASSERT_NE(p, nullptr);
  npc* taunter = vururedo_with_enemy({20.0f, 0.0f, 0.0f});
  ASSERT_NE(taunter, nullptr);
  taunter->ai_info->goal_memory.flags |= AI_GOAL_F_TAUNTER;
  // Only the taunter moves; its enemy stays at x = 25. The taunter now stands at (3, 0, 6), about
  // 22.8 m from that enemy, which is still near enough for the enemy taunt, while the player is 3
  // m away for the player taunt.
  taunter->position = p->position + vector3{3.0f, 0.0f, 0.0f};

  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), 920);
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), 930);
  ai_threaten_actions_set_disabled(true);
  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), -1);
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), -1);
  EXPECT_EQ(rate(s.soldier, "threaten_civilian_goal"), -1);
  // Both taunts are rated while the switch is still on, which shows that it does not reach them.
  EXPECT_EQ(rate(taunter, "taunt_player_goal"), 720) << "taunts go on";
  EXPECT_EQ(rate(taunter, "taunt_enemy_goal"), 3300);

  // The world-load reset of the mission state clears the switch.
  mission_state_on_world_load();
  // Nothing else in the scene has changed since the -1 above, so the switch alone was holding the
  // goal back.
  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), 920);
}

TEST_F(confrontation_goal_test, a_player_among_the_noticed_is_confronted_first) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  npc* second = thinker({1.0f, 0.0f, 2.0f});
  ASSERT_NE(second, nullptr);
  second->team = TEAM_CIVILIAN;
  // The second civilian is nearer, about 2.2 m against 3 m, yet the first is still chosen: the
  // pick follows the order of the facts and not the distance.
  fact(s.soldier, second, AI_AW_UNFRIENDLY, NOTICED, 2.0f);  // the facts keep the order of their values
  EXPECT_EQ(ai_civilian_to_confront(s.soldier), static_cast<human*>(s.civilian)) << "the first noticed";

  player* p = local_player({0.0f, 0.0f, 9.0f});
  ASSERT_NE(p, nullptr);
  // Unnoticed (no 0x10) the player is passed over; noticed, he comes first whatever his place.
  ai_awareness_entry* e = fact(s.soldier, p, AI_AW_UNFRIENDLY, 0, 3.0f);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ai_civilian_to_confront(s.soldier), static_cast<human*>(s.civilian));
  // The bit is set on the stored entry itself, so the fact keeps its value and its place in the
  // list, and the changed answer comes from the bit alone.
  e->flags |= NOTICED;
  EXPECT_EQ(ai_civilian_to_confront(s.soldier), static_cast<human*>(p));
}

TEST_F(confrontation_goal_test, an_unarmed_or_tracked_soldier_confronts_nobody) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  ai_npc_flag_set(s.soldier, AI_NF_ACTIVITY_TRACKED, true);
  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), -1);
  // The flag is cleared again so that the missing weapon is the only reason left for the next -1.
  ai_npc_flag_set(s.soldier, AI_NF_ACTIVITY_TRACKED, false);
  // This undoes what arm() set up, so the soldier counts as unarmed until it is armed again below.
  human_weapon_services_reset();
  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), -1);
  s.soldier->team = TEAM_CIVILIAN;
  // Armed again, so that the refusal comes from the team and not from the empty hands.
  arm(s.soldier);
  EXPECT_EQ(rate(s.soldier, "confront_civilian_goal"), -1) << "a civilian";
}

TEST_F(confrontation_goal_test, one_vururedo_taunt_delays_every_vururedo_by_seven_to_twelve_seconds) {
  player* p = local_player();
  ASSERT_NE(p, nullptr);
  npc* first = vururedo_with_enemy({2.0f, 0.0f, 0.0f});
  npc* second = vururedo_with_enemy({-2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(first && second);
  // The delay is drawn at random, so several seeds check the range and each one makes its own run
  // repeatable.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    random_seed(seed);
    // Each seed starts from unset timers, so the value read after the adoption is the one drawn
    // for this seed.
    ai_taunt_timers_reset();
    ASSERT_EQ(rate(first, "taunt_enemy_goal"), 3300);
    ASSERT_TRUE(adopt(first, "taunt_enemy_goal"));
    // Enemy-taunt timers are held one per team and indexed by the team number, which is why the
    // first character's taunt silences the second.
    const int32_t left = timestamp_time_left(ai_taunt_timers_get().enemy[TEAM_VURUREDO]);
    EXPECT_GE(left, 7000) << seed;
    EXPECT_LE(left, 12000) << seed;
    EXPECT_EQ(rate(second, "taunt_enemy_goal"), -1) << "the team's timer runs";
    ai_goal_context c;
    // Planning refuses as well as rating, so a caller that goes straight to the plan cannot get
    // round the running timer.
    EXPECT_FALSE(plan(second, "taunt_enemy_goal", &c));
    // A value of -1 is a timestamp that was never set, so adopting the goal wrote to no timer of
    // this other team.
    EXPECT_EQ(ai_taunt_timers_get().enemy[TEAM_VIZ].value, -1) << "other teams keep their timers";
    // Advancing by exactly the time left is enough: the timer counts as elapsed when it reaches
    // zero.
    advance_ms(left);
    EXPECT_EQ(rate(second, "taunt_enemy_goal"), 3300) << "once it has elapsed";
  }
}

TEST_F(confrontation_goal_test, the_enemy_to_taunt_is_on_foot_near_the_vururedo_and_the_player) {
  player* p = local_player();
  ASSERT_NE(p, nullptr);
  npc* v = thinker({1.0f, 0.0f, 0.0f});
  npc* enemy = thinker({1.0f, 0.0f, 29.0f});
  ASSERT_TRUE(v && enemy);
  v->team = TEAM_VURUREDO;
  fact(v, enemy, AI_AW_FIRST_CONTACT, 0);
  EXPECT_EQ(taunt_enemy_find_target(v), static_cast<human*>(enemy)) << "29 m away";
  enemy->position = v->position + vector3{0.0f, 0.0f, 31.0f};
  EXPECT_EQ(taunt_enemy_find_target(v), nullptr) << "31 m away";
  // Back to 5 m, so that distance cannot be the cause of the two refusals that follow.
  enemy->position = v->position + vector3{0.0f, 0.0f, 5.0f};
  enemy->posture = 2;
  EXPECT_EQ(taunt_enemy_find_target(v), nullptr) << "lying prone";
  // Upright again, so that only the zero hit points can rule the enemy out.
  enemy->posture = 0;
  enemy->hit_points = 0.0f;
  EXPECT_EQ(taunt_enemy_find_target(v), nullptr) << "dead";
}

TEST_F(confrontation_goal_test, the_taunted_player_is_not_taunted_again_for_ten_to_fifteen_seconds) {
  player* p = local_player();
  ASSERT_NE(p, nullptr);
  npc* v = thinker({0.0f, 0.0f, 19.0f});
  ASSERT_NE(v, nullptr);
  v->team = TEAM_VURUREDO;
  EXPECT_EQ(rate(v, "taunt_player_goal"), -1) << "not a taunter";
  v->ai_info->goal_memory.flags |= AI_GOAL_F_TAUNTER;
  EXPECT_EQ(rate(v, "taunt_player_goal"), 720);
  v->position = p->position + vector3{0.0f, 0.0f, 21.0f};
  EXPECT_EQ(rate(v, "taunt_player_goal"), -1) << "beyond 20 m";
  // Back within range with the taunter flag still set, so the final -1 can only come from the
  // timer.
  v->position = p->position + vector3{0.0f, 0.0f, 19.0f};
  // Adopted (its planning check also asks the camera and a clear line, not set up here).
  ai_goal_context c = ai_goal_context_init(goal("taunt_player_goal"));
  c.target = p;
  // This call starts the player timer. Unlike the enemy timers it is a single value with no team
  // index.
  goal("taunt_player_goal")->on_plan_found(v, c);
  const int32_t left = timestamp_time_left(ai_taunt_timers_get().player);
  EXPECT_GE(left, 10000);
  EXPECT_LE(left, 15000);
  EXPECT_EQ(rate(v, "taunt_player_goal"), -1);
}

TEST_F(confrontation_goal_test, oppression_takes_the_beatdown_target_and_remembers_the_stage) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), -1) << "no beatdown target, not oppressing";
  fact(s.soldier, s.civilian, AI_AW_BEATDOWN_TARGET, 0);
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), 930);
  s.soldier->team = TEAM_KORID;
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), -1) << "the army's own team only";
  s.soldier->team = TEAM_VIZ;
  // 3 m away and in sight as an unfriendly, the civilian passes the threat test.
  ASSERT_TRUE(adopt(s.soldier, "oppress_civilian_goal"));
  const ai_goal_memory& m = s.soldier->ai_info->goal_memory;
  EXPECT_EQ(m.confrontation_stage, 1) << "an unarmed oppressor draws level 1";
  // The goal memory holds the target's handle and not a pointer.
  EXPECT_EQ(m.confronted, s.civilian->handle);
  EXPECT_TRUE(ai_npc_beatdown_done(s.soldier));
  // Still oppressing and the target alive: the goal keeps its priority without the fact.
  ai_awareness_clear_kind(aw(s.soldier), AI_AW_BEATDOWN_TARGET);
  // With the fact gone, the goal has to recognise the civilian from the awareness target set here
  // and from what the adoption left in the goal memory.
  ai_awareness_set_target(aw(s.soldier), s.civilian->handle, -1, AI_LOOK_OBJECT, 0, -1);
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), 930);
  s.civilian->hit_points = 0.0f;
  EXPECT_EQ(rate(s.soldier, "oppress_civilian_goal"), -1);
}

TEST_F(confrontation_goal_test, a_civilian_failing_the_oppress_test_loses_its_beatdown_fact) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  s.civilian->position = s.soldier->position + vector3{0.0f, 0.0f, 7.0f};  // beyond 5 m
  fact(s.soldier, s.civilian, AI_AW_BEATDOWN_TARGET, 0);
  ai_goal_context c;
  // The failed plan has a side effect: it removes the beatdown fact. Since a soldier with no such
  // fact who is not already oppressing rates -1, the goal does not keep winning at 930 for a
  // civilian it cannot take.
  EXPECT_FALSE(plan(s.soldier, "oppress_civilian_goal", &c));
  EXPECT_EQ(ai_awareness_head(aw(s.soldier), AI_AW_BEATDOWN_TARGET), nullptr);
}

TEST_F(confrontation_goal_test, the_threaten_candidate_test_by_distance_sight_and_id) {
  confront_scene s = soldier_and_civilian();
  ASSERT_NE(s.soldier, nullptr);
  const vector3 none{};
  struct row {
    const char* name;
    vector3 offset;
    bool turret;
    bool expected;
  };
  // The turret flag widens the reach from 5 m to 10 m, and the wider limit is exclusive: 9 m
  // passes and exactly 10 m fails.
  const row rows[] = {
      {"within 5 m", {0.0f, 0.0f, 4.9f}, false, true},
      {"beyond 5 m", {0.0f, 0.0f, 5.5f}, false, false},
      {"beyond 5 m, on a turret", {0.0f, 0.0f, 9.0f}, true, true},
      {"10 m horizontally, on a turret", {0.0f, 0.0f, 10.0f}, true, false},
  };
  for (const row& r : rows) {
    s.civilian->position = s.soldier->position + r.offset;
    EXPECT_EQ(threaten_candidate_ok(s.soldier, nullptr, s.civilian, r.turret, 0, none), r.expected) << r.name;
  }
  // At 2 m and with the turret flag set, distance cannot refuse the civilian, so each check below
  // isolates one other rule.
  s.civilian->position = s.soldier->position + vector3{0.0f, 0.0f, 2.0f};
  npc_set_id_cleared(s.civilian);
  EXPECT_FALSE(threaten_candidate_ok(s.soldier, nullptr, s.civilian, true, 0, none)) << "its ID was approved";
  // The ID approval is taken back by hand, so that the next refusal rests on the reported flag
  // alone.
  s.civilian->npc_flags[0] &= ~NPC_F0_ID_CLEARED;
  ai_awareness_head(aw(s.soldier), AI_AW_UNFRIENDLY)->flags |= AI_AW_F_REPORTED;
  EXPECT_FALSE(threaten_candidate_ok(s.soldier, nullptr, s.civilian, true, 0, none)) << "out of sight";
}

TEST_F(confrontation_goal_test, a_gawker_gawks_five_to_fifteen_seconds_in_a_thirty_to_forty_five_second_cycle) {
  npc* n = thinker();
  npc* wreck_holder = thinker({0.0f, 0.0f, 50.0f});
  ASSERT_TRUE(n && wreck_holder);
  n->team = TEAM_CIVILIAN;
  EXPECT_EQ(rate(n, "gawk_goal"), -1) << "nothing to gawk at";
  // A mover's large destruction is something to gawk at: the character's "large destruction" fact
  // names a mover (a stand-in object of type 2).
  object* piece = wreck_holder;
  // The real type is kept and put back at the end, because the object is still a character and
  // only poses as a mover for this test.
  const uint8_t type = piece->type;
  piece->type = OBJECT_TYPE_MOVER;
  ASSERT_NE(fact(n, piece, AI_AW_LARGE_DESTRUCTION, 0), nullptr);
  EXPECT_EQ(rate(n, "gawk_goal"), 150);
  for (uint32_t seed : {11u, 12u, 13u}) {
    random_seed(seed);
    ai_goal_memory& m = n->ai_info->goal_memory;
    // Both timers are cleared so that the adoption draws a new cycle for this seed.
    m.gawk_cycle = m.gawk_duration = timestamp{};
    ASSERT_TRUE(adopt(n, "gawk_goal"));
    const int32_t cycle = timestamp_time_left(m.gawk_cycle);
    const int32_t duration = timestamp_time_left(m.gawk_duration);
    EXPECT_GE(cycle, 30000);
    EXPECT_LE(cycle, 45000);
    EXPECT_GE(duration, 5000);
    EXPECT_LE(duration, 15000);
    EXPECT_EQ(rate(n, "gawk_goal"), 150) << "gawking during the duration";
    ASSERT_TRUE(adopt(n, "gawk_goal"));
    // The clock has not moved between the two readings, so the time left must match to the
    // millisecond; a redrawn cycle would almost surely differ.
    EXPECT_EQ(timestamp_time_left(m.gawk_cycle), cycle) << "a running cycle is not restarted";
    advance_ms(duration);
    EXPECT_EQ(rate(n, "gawk_goal"), -1) << "the duration is over, the cycle runs";
    // The duration is at most 15000 and the cycle at least 30000, so this step is always positive.
    // With a cycle of 40000 and a duration of 10000, the goal rates -1 at 10000 and 150 again
    // after 30000 more.
    advance_ms(cycle - duration);
    EXPECT_EQ(rate(n, "gawk_goal"), 150) << "a new cycle may start";
  }
  piece->type = type;
}

}  // namespace
}  // namespace confrontation_goals_cases
