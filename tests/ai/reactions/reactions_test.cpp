// The reactions as staged stimuli: a reaction slot filled as the perception code fills it, then the
// goals rated, the planner's choice among the taunt answers, the spotting tests of the battle cry,
// the lines of pointing an enemy out, the projectile surprise against a flight to cover and the
// raid cheer. Characters with AI records over the behaviour bed (walkable ground, the rows built).
#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/perception/alert_shouts.h"
#include "ai/planner/goal_table.h"
#include "ai/reactions/reactions.h"
#include "base/random.h"
#include "characters/stimuli.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/reactions/reaction_bed.h"
#include "world/object_hierarchy.h"

namespace reactions_cases {
namespace {

using awareness_testing::advance_ms;

// A vehicle only by its type and subtype.
class ridden_vehicle : public object {
 public:
  // The subtype is the part that matters: two objects that differ in nothing else get different
  // answers from point_out_line, LINE_SPOT_VEHICLE for an automobile and -1 for a walker.
  explicit ridden_vehicle(uint8_t kind) {
    type = OBJECT_TYPE_VEHICLE;
    subtype = kind;
  }
  const char* get_class_name() override { return "test_vehicle"; }
  void release() override {}
};

class reaction_goals_test : public reaction_testing::reaction_bed {
 protected:
  // The base SetUp has to come first because it builds the goal table that reaction_goals_install
  // works on. The battle cry cooldown is asked for by team, not by character, so it is reset here;
  // otherwise a cry in one case could silence the next.
  void SetUp() override {
    reaction_bed::SetUp();
    ASSERT_TRUE(reaction_goals_install());
    battle_cry_cooldowns_reset();
  }
  // Rates one goal against an empty world state, with no planning involved. The result -100 means
  // that no goal of that name has a row, which keeps a misspelt name apart from -1, the rating of
  // a goal that does not apply now.
  static int rate(npc* n, const char* class_name) {
    const ai_goal* g = goal(class_name);
    return g ? const_cast<ai_goal*>(g)->evaluate(n, ai_world_state{}) : -100;
  }
  // The slot as a stimulus leaves it: the source, its reasons, pending for a second.
  static void stage(npc* n, const object* source, uint32_t reasons) {
    // The 1000 ms given here is the lifetime that the lapse check relies on when it advances the
    // clock by 1001 ms. A test that moves time further must stage the reaction again.
    ai_request_reaction(source->handle, 1000, n->ai_info, reasons);
  }
  // Plans for the taunt goal and reads the action at index 0, the first one to run. A failed plan
  // and an empty plan both give "", so a comparison with an action name fails instead of reading a
  // null pointer.
  const char* planned_head(npc* n) {
    if (!plan(n, goal("taunt_reaction_goal"))) return "";
    const ai_action* head = ai_plan_action_at(&n->ai_info->planner, 0);
    return head ? head->display_name : "";
  }
  // A vururedo who sees `enemy` at the distance ahead, with an ally close by.
  npc* crier(human* enemy, float ahead) {
    // The character stands at -ahead on the z axis, so `ahead` becomes its distance from an enemy
    // at the origin. Each call makes a new character with its own awareness and reaction slot.
    npc* n = thinker({0.0f, 0.0f, -ahead}, "guard");
    if (!n) return nullptr;
    n->team = TEAM_VURUREDO;
    npc* ally = thinker({1.0f, 0.0f, -ahead}, "guard");
    // The ally is written into the awareness directly, so the scene needs no sensing pass. The
    // value 1.0 agrees with the 1 m between the two characters.
    if (ally)
      ai_awareness_new_entry(aw(n), ally->handle, AI_AW_CLOSEST_ALLY, OBJECT_TYPE_HUMAN, ally->position, 1.0f, 0);
    stage(n, enemy, REACT_ENEMY_SPOTTED);
    return n;
  }
  // Asks the action itself for its cost without building a plan. The step and the needed state
  // stay empty; the target reaches the action through the goal context, and -1 means the action
  // cannot be used.
  static int battle_cry_cost(npc* n, human* target) {
    ai_goal_context c = ai_goal_context_init(goal("react_goal"));
    c.target = target;
    ai_step_context step;
    ai_world_state needed;
    return act("battle_cry_action")->plan_cost(step, needed, n, c, nullptr);
  }
};

TEST_F(reaction_goals_test, the_goals_rate_by_the_pending_reason_as_a_table) {
  npc* n = thinker();
  npc* other = thinker({3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && other);
  struct row {
    const char* name;
    uint32_t reasons;
    const char* goal;
    int rating;
  };
  const row rows[] = {
      {"nothing pending", 0, "react_goal", -1},
      {"an enemy spotted", REACT_ENEMY_SPOTTED, "react_goal", REACT_PRIORITY},
      {"taunted", REACT_TAUNTED, "taunt_reaction_goal", TAUNT_REACTION_PRIORITY},
      {"saluted", REACT_SALUTED, "salute_reaction_goal", SALUTE_REACTION_PRIORITY},
      {"taunted is no salute", REACT_TAUNTED, "salute_reaction_goal", -1},
  };
  for (const row& r : rows) {
    // All reasons are dropped before each row. The last row shows why: the row before it stages a
    // salute, and if that were still pending the salute goal would have a reason to rate.
    ai_reaction_clear(0xffffffffu, n->ai_info);
    if (r.reasons) stage(n, other, r.reasons);
    EXPECT_EQ(rate(n, r.goal), r.rating) << r.name;
  }
  stage(n, other, REACT_TAUNTED);
  // One millisecond past the 1000 ms lifetime set by stage, so the same goal that rated in the
  // table now gives -1.
  advance_ms(1001);
  EXPECT_EQ(rate(n, "taunt_reaction_goal"), -1) << "the reaction lapsed";
  // The raid reaction is read from its own flags, not from the timed slot: it rates here although
  // the staged taunt has just lapsed.
  n->ai_info->reactions.raid_flags = REACT_RAID_ENDED;
  EXPECT_EQ(rate(n, "raid_reaction_goal"), RAID_REACTION_PRIORITY);
}

TEST_F(reaction_goals_test, a_taunted_character_chooses_among_the_three_answers_by_cost) {
  npc* n = thinker();
  npc* taunter = thinker({3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && taunter);
  // A fixed seed makes the run of 200 choices repeatable, so the share bounds below cannot fail by
  // chance from one run to the next.
  random_seed(12345u);
  int fled = 0, reacted = 0;
  constexpr int PLANS = 200;
  for (int i = 0; i < PLANS; ++i) {
    // The taunt is staged for each plan, so no choice depends on what the previous plan left in
    // the slot.
    stage(n, taunter, REACT_TAUNTED);
    const std::string head = planned_head(n);
    if (head == "flee from taunt") ++fled;
    if (head == "react to taunt") ++reacted;
  }
  // The sum proves that each plan began with one of the two counted answers; an empty plan or a
  // returned taunt would leave it short of 200.
  EXPECT_EQ(fled + reacted, PLANS) << "without its flag the character never returns the taunt";
  // With 200 plans the bounds are 70 and 130, both excluded, so 71 to 129 flights pass.
  EXPECT_GT(fled, PLANS * 35 / 100) << "about half of the plans flee (2050 below 2100)";
  EXPECT_LT(fled, PLANS * 65 / 100);
  // The flag stays set for all 20 plans below, and the answer no longer varies: one plan headed by
  // another action fails the case.
  n->ai_info->reactions.flags |= AI_REACT_F_RETURNS_TAUNT;
  for (int i = 0; i < 20; ++i) {
    stage(n, taunter, REACT_TAUNTED);
    EXPECT_STREQ(planned_head(n), "return taunt") << "2000 beats both";
  }
}

TEST_F(reaction_goals_test, a_battle_cry_needs_the_enemy_7_m_away_and_not_cried_at_within_15_s) {
  player* enemy = local_player();
  ASSERT_NE(enemy, nullptr);
  struct row {
    const char* name;
    float ahead;
    int cost;
  };
  const row rows[] = {
      {"6.9 m away", 6.9f, -1},
      {"7.1 m away", 7.1f, 900},
  };
  for (const row& r : rows) {
    npc* n = crier(enemy, r.ahead);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(battle_cry_cost(n, enemy), r.cost) << r.name;
  }
  npc* n = crier(enemy, 10.0f);
  ASSERT_NE(n, nullptr);
  ai_step_context step;
  step.objects[0] = enemy->handle;
  // Adopting the plan is what records the cry: it takes the enemy from the first object of the
  // step and starts the cooldown of the team.
  act("battle_cry_action")->on_plan_adopted(n, step);
  EXPECT_TRUE(battle_cry_cooling(TEAM_VURUREDO));
  EXPECT_EQ(battle_cry_cost(n, enemy), -1) << "cried at just now";
  // Stops 100 ms short of the limit; the 200 ms added later end 100 ms beyond it. The enemy is
  // staged again after each jump because the 1000 ms request has long lapsed, and a lapsed request
  // must not be what makes the cost -1.
  advance_ms(REACTED_TO_MS - 100);
  stage(n, enemy, REACT_ENEMY_SPOTTED);
  EXPECT_EQ(battle_cry_cost(n, enemy), -1) << "still within 15 s";
  advance_ms(200);
  stage(n, enemy, REACT_ENEMY_SPOTTED);
  EXPECT_EQ(battle_cry_cost(n, enemy), 900) << "15 s later";
  npc* viz = crier(enemy, 10.0f);
  ASSERT_NE(viz, nullptr);
  // The same distance and the same enemy gave 900 a moment ago, so the team is the one thing that
  // can turn the cost into -1.
  viz->team = TEAM_VIZ;
  EXPECT_EQ(battle_cry_cost(viz, enemy), -1) << "only vururedos cry";
}

TEST_F(reaction_goals_test, the_spotting_line_by_what_the_enemy_rides_as_a_table) {
  npc* enemy = thinker({5.0f, 0.0f, 0.0f});
  ASSERT_NE(enemy, nullptr);
  // The vehicle is handed to point_out_line as an argument, so nobody has to be seated in it. Both
  // vehicle rows use a VIZ enemy, which shows that riding takes precedence over the line for the
  // team.
  ridden_vehicle car(VEHICLE_SUBTYPE_AUTOMOBILE), walker(VEHICLE_SUBTYPE_WALKER);
  struct row {
    const char* name;
    int team;
    const object* ridden;
    int line;
  };
  const row rows[] = {
      {"a VIZ soldier on foot", TEAM_VIZ, nullptr, LINE_SPOT_VIZ},
      {"a vururedo on foot", TEAM_VURUREDO, nullptr, LINE_SPOT_MARAUDER},
      {"anyone in an automobile", TEAM_VIZ, &car, LINE_SPOT_VEHICLE},
      {"anyone in another vehicle: no line", TEAM_VIZ, &walker, -1},
  };
  for (const row& r : rows) {
    enemy->team = r.team;
    EXPECT_EQ(point_out_line(enemy, r.ridden), r.line) << r.name;
  }
}

TEST_F(reaction_goals_test, pointing_out_goes_on_without_the_shout_when_the_pool_is_exhausted) {
  npc* n = thinker();
  npc* enemy = thinker({0.0f, 0.0f, 10.0f});
  ASSERT_TRUE(n && enemy);
  stage(n, enemy, REACT_ENEMY_SPOTTED);
  alert_shout_enemy filler;
  filler.source = n->handle;
  // Copies are queued until one is refused; the loop needs no body because the call in its
  // condition does the filling.
  while (npc_sound_info_queue_copy(filler)) {
  }
  // Taken with the pool full. An equal count after the action means that it neither added a sound
  // nor freed one to make room.
  const size_t used = npc_sound_info_pool_used();
  ai_action* point = act("point_out_enemy_action");
  EXPECT_EQ(point->enter(n, nullptr), AI_STATUS_DONE) << "the step starts as always";
  EXPECT_EQ(npc_sound_info_pool_used(), used) << "the shout was dropped";
  npc_sound_info_queue_clear();
  // Staged anew so that the second run starts from the same pending reaction as the first, with
  // room in the pool as the difference.
  stage(n, enemy, REACT_ENEMY_SPOTTED);
  EXPECT_EQ(point->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_GT(npc_sound_info_pool_used(), 0u) << "with room the shout is posted";
}

TEST_F(reaction_goals_test, a_projectile_surprise_does_not_cut_a_flight_to_cover_with_more_than_250_ms_left) {
  npc* n = thinker();
  npc* thrower = thinker({0.0f, 0.0f, 10.0f});
  ASSERT_TRUE(n && thrower);
  ai_action* surprise = act("surprised_by_projectile_action");
  stage(n, thrower, REACT_PROJECTILE);
  const ai_goal_context c = ai_goal_context_init(goal("react_goal"));
  EXPECT_EQ(surprise->base_cost(n, c), 2500) << "no cover node held";
  cover_node* node = cover_scene_place(w_, zone_, origin_ + vector3{0.0f, 0.0f, 4.0f}, 0.0f, 0, 0);
  ASSERT_NE(node, nullptr) << thread_scratch_text();
  // Holding a node is not enough to block the surprise; the flight action must also be the adopted
  // plan, which the next line arranges.
  n->status.cover_node = node->handle;
  ASSERT_TRUE(adopt(n, {action_named("flee_to_defensive_cover_action")}));
  struct row {
    const char* name;
    int32_t left_ms;
    int cost;
  };
  const row rows[] = {
      {"the flight has 300 ms left: not cut", 300, -1},
      {"251 ms left: not cut", 251, -1},
      {"200 ms left: the surprise may cut it", 200, 2500},
  };
  // The remaining time is written afresh for each row. 251 ms still protects the flight and 200 ms
  // does not, so the limit lies between them.
  for (const row& r : rows) {
    timestamp_set(n->ai_info->combat.action_time, r.left_ms);
    EXPECT_EQ(surprise->base_cost(n, c), r.cost) << r.name;
  }
  // The 200 ms of the last row are still set, a time at which the surprise was allowed, so the -1
  // here comes from the changed reason.
  stage(n, thrower, REACT_TO_ENEMY);
  EXPECT_EQ(surprise->base_cost(n, c), -1) << "no projectile surprise pending";
  ai_plan_clear(&n->ai_info->planner);
}

TEST_F(reaction_goals_test, the_raid_cheer_never_uses_line_21_for_vururedos) {
  // Goes through every roll from 0 to 99 instead of drawing at random. For VIZ the rolls 0 to 40
  // give the plain cheer and 41 to 99 the raid cheer, 59 in 100; for vururedos the roll changes
  // nothing.
  for (int roll = 0; roll < 100; ++roll) {
    EXPECT_EQ(celebrate_line(true, TEAM_VURUREDO, roll), LINE_CHEER) << roll;
    EXPECT_EQ(celebrate_line(true, TEAM_VIZ, roll), roll > 40 ? LINE_RAID_CHEER : LINE_CHEER) << roll;
    EXPECT_EQ(celebrate_line(false, TEAM_VIZ, roll), -1) << "no cheer before the raid ends";
  }
}

}  // namespace
}  // namespace reactions_cases
