// The shared helpers: the characters' hostility test by team (team 4 never, a match without teams always) and
// the test for another character standing at a point.
#include "ai/behaviours/behaviour_helpers.h"

#include <gtest/gtest.h>

#include "app/match_state.h"
#include "characters/character_services.h"
#include "characters/teams.h"
#include "tests/ai/behaviour_bed.h"

namespace helper_cases {
namespace {

class helpers_test : public behaviour_bed::armed_test {
 protected:
  void TearDown() override {
    g_multi_match.network_mode = 0;
    character_multi_services_reset();
    armed_test::TearDown();
  }
};

TEST_F(helpers_test, team_4_is_never_hostile_and_a_match_without_teams_is_hostile_to_every_team) {
  npc* n = thinker({}, "guard");
  ASSERT_NE(n, nullptr);
  n->team = TEAM_VIZ;
  EXPECT_FALSE(human_team_attitude_is_hostile(nullptr, TEAM_KORID));
  EXPECT_FALSE(human_team_attitude_is_hostile(n, 4));
  EXPECT_FALSE(human_team_attitude_is_hostile(n, -1));
  EXPECT_EQ(human_team_attitude_is_hostile(n, TEAM_KORID), team_get_attitude(TEAM_VIZ, TEAM_KORID) == ATTITUDE_HOSTILE);
  EXPECT_FALSE(human_team_attitude_is_hostile(n, TEAM_VIZ));
  g_multi_match.network_mode = 1;  // a match whose mode has no teams
  EXPECT_FALSE(human_team_attitude_is_hostile(n, 4));
  EXPECT_TRUE(human_team_attitude_is_hostile(n, TEAM_VIZ));
  EXPECT_TRUE(human_team_attitude_is_hostile(n, 2));
}

TEST_F(helpers_test, another_character_within_1_5_m_stands_at_the_point) {
  npc* a = thinker({}, "guard");
  npc* b = make_npc({1.4f, 0.0f, 0.0f}, "guard");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(npc_near_point(a->handle, a->position));
  EXPECT_FALSE(npc_near_point(b->handle, b->position + vector3{1.6f, 0.0f, 0.0f})) << "only itself is near";
  EXPECT_TRUE(npc_near_point(OBJECT_HANDLE_NONE, a->position + vector3{0.0f, 0.0f, 1.49f}));
  EXPECT_FALSE(npc_near_point(a->handle, a->position + vector3{-1.51f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace helper_cases
