// The reinforcement point's own witness rule, over real characters: a VIZ soldier who sees the
// player keeps the point on him; one who only remembers him (he slipped out of sight and is being
// searched for) lets the point stay where he was last seen once the 20 s follow has run out.
#include <gtest/gtest.h>

#include "ai/campaign/viz_reinforcements.h"
#include "characters/teams.h"
#include "tests/ai/awareness_fixture.h"

namespace reinforcement_witness_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

class reinforcement_witness_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    viz_reinforcement_sources_reset();
    reinforcements_world_reset();
  }
  void TearDown() override {
    reinforcements_world_reset();
    awareness_test::TearDown();
  }
  // A frame of the reinforcements, then the point.
  static vector3 point_after_frame() {
    reinforcements_update();
    vector3 p;
    EXPECT_TRUE(player_reinforcement_point(&p));
    return p;
  }
};

TEST_F(reinforcement_witness_test, the_point_follows_only_a_player_a_soldier_sees) {
  struct witness_case {
    const char* name;
    bool sees;     // the soldier keeps the player in sight all along
    bool follows;  // the point is on the player 25 s after he moved off
  };
  for (const witness_case& c : {witness_case{"seen", true, true}, witness_case{"remembered only", false, false}}) {
    SCOPED_TRACE(c.name);
    reinforcements_world_reset();
    player* p = local_player({0, 0, 0});
    ASSERT_NE(p, nullptr);
    p->team = TEAM_KORID;
    npc* soldier = thinker({20, 0, 0});
    ASSERT_NE(soldier, nullptr);
    soldier->team = TEAM_VIZ;
    ai_awareness* a = aw(soldier);
    ASSERT_NE(ai_awareness_add_enemy_at(a, p->handle, p->position, 1.0f, 0), nullptr);
    ASSERT_NE(ai_awareness_new_entry(a, p->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0),
              nullptr);
    const vector3 seen_at = p->position;
    EXPECT_EQ(vector3_distance(point_after_frame(), seen_at), 0.0f);
    if (!c.sees) {
      ASSERT_TRUE(ai_awareness_remove_handle(a, AI_AW_FIRST_CONTACT, p->handle));
    }
    ASSERT_NE(ai_awareness_find_entry(a, p->handle, AI_AW_ENEMY_EXISTS), nullptr) << "he is still remembered";
    advance_ms(25000);
    const vector3 moved_to = p->position + vector3{30.0f, 0.0f, 0.0f};
    p->set_transform(moved_to, p->orientation, true);
    const vector3 point = point_after_frame();
    EXPECT_EQ(vector3_distance(point, c.follows ? moved_to : seen_at), 0.0f) << "point " << point.x << " " << point.z;
    // Out of the next case: he forgets and falls.
    ai_awareness_forget_handle(a, p->handle);
    soldier->hit_points = 0.0f;
  }
}

}  // namespace
}  // namespace reinforcement_witness_cases
