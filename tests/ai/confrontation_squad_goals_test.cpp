// The confrontation goals that read a soldier's squad: a patrol mate threatening a civilian is
// watched by the others, and a patrolling soldier taunts a civilian it noticed near the player once
// the civilian's fright is over.
#include <gtest/gtest.h>

#include "ai/civilian_selection.h"
#include "ai/goals/confrontation_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "base/timestamp.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/ai/goal_scene_fixture.h"

namespace confrontation_squad_goals_cases {
namespace {

// Rates two confrontation goals for soldiers in a patrol squad, where -1 means the goal does not
// apply. Each test first leaves a condition out, then adds it and expects the fixed priority. The
// scene is a soldier with a civilian 3 m ahead of him. This value is the flag on the soldier's
// awareness fact about that civilian.
constexpr uint32_t NOTICED = 0x10;

class confrontation_squad_test : public goal_scene::goal_scene_test {
 protected:
  void SetUp() override {
    goal_scene_test::SetUp();
    ai_confrontation_goals_install();
    // The taunt timers do not belong to the fixture, so they are reset on both sides of a test; a
    // taunt timed in one must not hold back the next.
    ai_taunt_timers_reset();
    soldier = guy({}, TEAM_VIZ);
    civilian = guy({0.0f, 0.0f, 3.0f}, TEAM_CIVILIAN);
    ASSERT_TRUE(soldier && civilian);
    ai_awareness_new_entry(aw(soldier), civilian->handle, AI_AW_UNFRIENDLY, civilian->type, civilian->position, 1.0f,
                           NOTICED);
  }
  void TearDown() override {
    ai_taunt_timers_reset();
    goal_scene_test::TearDown();
  }
  static const ai_goal* goal(const char* class_name) { return ai_goal_of_class(class_name); }
  npc* soldier = nullptr;
  npc* civilian = nullptr;
};

TEST_F(confrontation_squad_test, a_patrol_mate_threatening_a_civilian_is_watched) {
  npc* watcher = guy({2.0f, 0.0f, 0.0f}, TEAM_VIZ);
  ASSERT_NE(watcher, nullptr);
  ASSERT_NE(squad(ORDERS_KIND_PATROL, {soldier, watcher}), nullptr);
  EXPECT_EQ(rate(watcher, "threaten_watch_goal"), -1) << "the mate threatens nobody";
  // Goal and target are set by hand. The watcher is given no fact about the civilian here; he
  // learns of him through his mate's target.
  soldier->ai_info->planner.current_goal = goal("threaten_civilian_goal");
  soldier->status.target = civilian->handle;
  EXPECT_EQ(rate(watcher, "threaten_watch_goal"), 910);
  ai_goal_context c;
  // Beyond the rating, the goal has to fill the context: the civilian as target and the
  // threatening mate as second object.
  ASSERT_TRUE(before(watcher, "threaten_watch_goal", &c));
  EXPECT_EQ(c.target, civilian);
  EXPECT_EQ(c.second_object, soldier);
}

TEST_F(confrontation_squad_test, a_patrolling_soldier_taunts_a_noticed_civilian_near_the_player) {
  player* p = local_player({0.0f, 0.0f, 10.0f});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rate(soldier, "taunt_civilian_goal"), -1) << "in no squad";
  ASSERT_NE(squad(ORDERS_KIND_PATROL, {soldier}), nullptr);
  EXPECT_EQ(rate(soldier, "taunt_civilian_goal"), -1) << "a civilian never threatened is not taunted";
  // Threatened once, and over it.
  timestamp_set(civilian->ai_marks.threat_timer, 0);
  EXPECT_EQ(rate(soldier, "taunt_civilian_goal"), 710);
  // The player was 7 m from the civilian before; squad, fact and timer stay the same, so the
  // distance alone turns the rating back to -1.
  p->position = civilian->position + vector3{0.0f, 0.0f, 41.0f};
  EXPECT_EQ(rate(soldier, "taunt_civilian_goal"), -1) << "the player is 41 m from the civilian";
}

}  // namespace
}  // namespace confrontation_squad_goals_cases
