// Threats and taunts: the default threat's wait before the beatdown mark (3 s for an NPC, 5 s for
// the player), the walking lane of a patrol, the watcher's point beside the scene, and the taunt
// costs by team, voice line, gait and the team's cool-down.
#include "ai/civilian/threaten_actions.h"

#include <gtest/gtest.h>

#include "ai/perception/awareness.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "tests/ai/civilian/threat_bed.h"

namespace threaten_actions_cases {
namespace {

using awareness_testing::advance_ms;
using threat_bed::threat_test;

class threaten_test : public threat_test {};

// The default threat: the soldier turns, gestures, shouts (the civilian's threaten timer starts)
// and marks the civilian a beatdown target once the wait has run out.
TEST_F(threaten_test, the_default_threat_marks_an_npc_after_three_seconds_and_the_player_after_five) {
  struct row {
    const char* name;
    bool player;
    int32_t wait_ms;
  };
  for (const row r : {row{"an NPC", false, THREATEN_NPC_WAIT_MS}, row{"the player", true, THREATEN_PLAYER_WAIT_MS}}) {
    human* target = r.player ? static_cast<human*>(local_player({0.0f, 0.0f, 3.0f}))
                             : static_cast<human*>(civilian({0.0f, 0.0f, 3.0f}));
    ASSERT_NE(target, nullptr) << r.name;
    npc* s = soldier({}, target);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(confront_may_continue(s, target)) << r.name;
    ASSERT_TRUE(adopt(s, {action_named("threaten_civilian_default_action")}));
    run(s, 3);  // enter; faces the target already (both at x 0, facing +z): the gesture and the shout
    EXPECT_TRUE(timestamp_valid(target->ai_marks.threat_timer)) << r.name << ": the shout took effect";
    EXPECT_EQ(ai_threat_state_of(s).partner.action, std::string("stand motion move away"));
    run(s, r.wait_ms / 100 - 3);
    EXPECT_EQ(ai_awareness_head(aw(s), AI_AW_BEATDOWN_TARGET), nullptr) << r.name << ": still waiting";
    run(s, 4);
    const ai_awareness_entry* beat = ai_awareness_head(aw(s), AI_AW_BEATDOWN_TARGET);
    ASSERT_NE(beat, nullptr) << r.name;
    EXPECT_EQ(beat->handle, target->handle);
    EXPECT_EQ(last_status(s, "threaten default"), AI_STATUS_DONE);
    target->hit_points = 0.0f;  // out of the next row's way
    target->position = target->position + vector3{50.0f, 0.0f, 0.0f};
  }
}

TEST_F(threaten_test, an_id_cleared_civilian_is_never_marked_nor_threatened) {
  npc* c = civilian({0.0f, 0.0f, 3.0f});
  npc* s = soldier({}, c);
  ASSERT_TRUE(c && s);
  npc_set_id_cleared(c);
  EXPECT_FALSE(confront_may_continue(s, c));
  EXPECT_EQ(threaten_find_target(s), nullptr);
  EXPECT_FALSE(ai_mark_beatdown_target(s, c));
}

// The lane is the 4 m segment ahead of the walker, 3 m to either side, within 1.5 m in height.
TEST_F(threaten_test, the_walking_lane_of_a_patrol) {
  const vector3 dir{0.0f, 0.0f, 1.0f};
  struct row {
    const char* name;
    vector3 target;
    bool in;
  };
  const row rows[] = {
      {"ahead", {0.0f, 0.0f, 2.0f}, true},
      {"3 m beside the lane", {3.0f, 0.0f, 2.0f}, true},
      {"3.1 m beside the lane", {3.1f, 0.0f, 2.0f}, false},
      {"3 m beyond its end", {0.0f, 0.0f, 7.0f}, true},
      {"beyond 3 m past its end", {0.0f, 0.0f, 7.2f}, false},
      {"behind", {0.0f, 0.0f, -3.5f}, false},
      {"2 m higher", {0.0f, 2.0f, 2.0f}, false},
  };
  for (const row& r : rows) EXPECT_EQ(in_walk_lane({}, dir, r.target), r.in) << r.name;
}

TEST_F(threaten_test, on_patrol_a_civilian_ahead_of_a_squad_mate_is_threatened_one_beside_the_lane_is_not) {
  npc* c = civilian({4.0f, 0.0f, 2.0f});  // 4 m beside the soldier's lane
  npc* s = thinker({});
  npc* mate = thinker({4.0f, 0.0f, -2.0f});
  ASSERT_TRUE(c && s && mate);
  s->team = mate->team = TEAM_VIZ;
  know(s, c, AI_AW_UNFRIENDLY);
  object_squad* sq = squad(ORDERS_KIND_PATROL, {s, mate});
  const vector3 dir{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(threaten_candidate_ok(s, nullptr, c, false, ORDERS_KIND_PATROL, dir)) << "beside the lane, alone";
  EXPECT_TRUE(threaten_candidate_ok(s, sq, c, false, ORDERS_KIND_PATROL, dir)) << "ahead of the mate, in its lane";
  mate->position = c->position + vector3{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(threaten_candidate_ok(s, sq, c, false, ORDERS_KIND_PATROL, dir)) << "behind the mate";
}

TEST_F(threaten_test, a_patrol_whose_leader_is_dead_gives_no_walking_direction) {
  npc* s = thinker({});
  npc* leader = thinker({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(s && leader);
  squad(ORDERS_KIND_PATROL, {leader, s});
  vector3 dir;
  EXPECT_FALSE(patrol_walk_direction(s, &dir)) << "a squad without a patrol object";
  leader->hit_points = 0.0f;
  EXPECT_FALSE(patrol_walk_direction(s, &dir));
}

// The watcher stays where it is 4 m or more from the line through the civilian and its partner.
TEST_F(threaten_test, a_watcher_far_from_the_scene_never_moves_one_close_to_it_steps_aside) {
  walkable();
  npc* c = civilian({0.0f, 0.0f, 4.0f});
  npc* partner = thinker({0.0f, 0.0f, 0.0f});
  npc* watcher = thinker({4.0f, 0.0f, 2.0f});
  ASSERT_TRUE(c && partner && watcher);
  partner->team = watcher->team = TEAM_VIZ;
  squad(ORDERS_KIND_PATROL, {partner, watcher});
  oppression_state(partner) = OPPRESS_ID_CHECK;
  watcher->ai_info->goal_memory.confronted = c->handle;
  ASSERT_TRUE(adopt(watcher, {action_named("threaten_civilian_watch_action")}));
  run(watcher, 1);
  EXPECT_TRUE(vector3_is_zero(ai_threat_state_of(watcher).watch_point)) << "4 m beside the stretch";

  watcher->position = origin_ + vector3{1.0f, 0.0f, 2.0f};
  ASSERT_TRUE(adopt(watcher, {action_named("threaten_civilian_watch_action")}));
  run(watcher, 1);
  const vector3 p = ai_threat_state_of(watcher).watch_point;
  ASSERT_FALSE(vector3_is_zero(p)) << "1 m beside it: it steps aside";
  EXPECT_NEAR(p.x - origin_.x, 4.0f, 0.3f) << "4 m out on its own side";
  EXPECT_NEAR(p.z - origin_.z, 2.0f, 0.3f);
}

TEST_F(threaten_test, taunt_costs_by_team_voice_line_gait_and_cool_down) {
  player* p = local_player({0.0f, 0.0f, 5.0f});
  npc* s = soldier({}, p);
  ASSERT_TRUE(p && s);
  ai_world_state candidate;
  ai_step_context step;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  ai_action* taunt_player = const_cast<ai_action*>(action_named("taunt_player_action"));
  s->team = p->team;
  EXPECT_LT(taunt_player->plan_cost(step, candidate, s, goal, nullptr), 0) << "the player of its own team";
  s->team = TEAM_VIZ;
  p->team = TEAM_KORID;
  EXPECT_EQ(taunt_player->plan_cost(step, candidate, s, goal, nullptr), 1000);

  ai_action* taunt_civilian = const_cast<ai_action*>(action_named("taunt_civilian_action"));
  EXPECT_LT(taunt_civilian->base_cost(s, goal), 0) << "no voice";
  // A persona whose lines the audio answers for: the taunt line (7) when it has it.
  static bool has_taunt = false;
  const audio_services saved = audio_services_get();
  audio_services_get().voice_line_find = [](const char* name) {
    return std::string(name) == "amb_pat_civ_taunt" ? 7 : -1;
  };
  audio_services_get().persona_has_line = [](const voice_persona*, int line) { return has_taunt && line == 7; };
  audio_services_get().line_can_play = [](int, const voice_persona*, int32_t) { return 0; };
  alignas(8) static unsigned char persona[64];
  s->voice.persona = reinterpret_cast<voice_persona*>(persona);
  EXPECT_LT(taunt_civilian->base_cost(s, goal), 0) << "no taunt line in the persona";
  has_taunt = true;
  EXPECT_EQ(taunt_civilian->base_cost(s, goal), 2000);
  s->voice.persona = nullptr;
  audio_services_get() = saved;

  ai_action* taunt_enemy = const_cast<ai_action*>(action_named("taunt_enemy_running_action"));
  npc* enemy = thinker({0.0f, 0.0f, 6.0f});
  ASSERT_NE(enemy, nullptr);
  s->status.last_attacker = enemy->handle;
  s->move_mode = 1;
  EXPECT_LT(taunt_enemy->base_cost(s, goal), 0) << "walking";
  s->move_mode = 2;
  EXPECT_EQ(taunt_enemy->base_cost(s, goal), 1000) << "running, its opponent 6 m away";
  enemy->position = s->position + vector3{0.0f, 0.0f, 4.0f};
  EXPECT_LT(taunt_enemy->base_cost(s, goal), 0) << "its opponent 4 m away";

  EXPECT_TRUE(team_taunt_ready(s));
  timestamp_set(ai_taunt_timers_get().enemy[TEAM_VIZ], 7000);
  EXPECT_FALSE(team_taunt_ready(s)) << "the team's cool-down runs";
  advance_ms(7001);
  EXPECT_TRUE(team_taunt_ready(s));
  s->team = -1;
  EXPECT_FALSE(team_taunt_ready(s)) << "no team";
}

}  // namespace
}  // namespace threaten_actions_cases
