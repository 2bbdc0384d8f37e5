// The character's side of navigation's records: the agent filled from a human (its handle, place,
// speed, team and the states the route planning asks about) and the avoided detour groups copied
// between the human's avoidance record and navigation's.

#include "ai/nav_agents.h"

#include <gtest/gtest.h>

#include "ai/nav_services.h"
#include "ai/navigation/nav_path_repair.h"
#include "characters/human_avoid_state.h"
#include "characters/human_movement.h"
#include "characters/npc.h"

namespace nav_agents_cases {
namespace {

TEST(nav_agents, an_agent_carries_the_humans_handle_place_faster_speed_and_team) {
  npc n;
  n.handle = 0x7311;
  n.position = {3.0f, 1.0f, -2.0f};
  n.team = 1;
  for (auto [current, desired, speed] : {std::tuple{1.0f, 3.0f, 3.0f}, {2.5f, -1.0f, 2.5f}}) {
    n.current_speed = current;
    n.desired_speed = desired;
    const nav_agent a = nav_agent_of(&n);
    EXPECT_EQ(a.handle, 0x7311u);
    EXPECT_FLOAT_EQ(a.position.x, 3.0f);
    EXPECT_FLOAT_EQ(a.position.z, -2.0f);
    EXPECT_FLOAT_EQ(a.speed, speed);
    EXPECT_EQ(a.team, 1);
    EXPECT_FLOAT_EQ(a.radius, NAV_AGENT_RADIUS);
  }
  const nav_agent none = nav_agent_of(nullptr);
  EXPECT_EQ(none.handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(none.flags, 0u);
  nav_agent out;
  EXPECT_EQ(nav_agent_fill(nullptr, &out), nullptr);
  EXPECT_EQ(nav_agent_fill(&n, &out), &out);
}

TEST(nav_agents, each_state_the_planning_asks_about_sets_its_own_flag) {
  const struct {
    const char* name;
    void (*edit)(npc& n);
    uint32_t flags;
  } cases[] = {
      {"a plain human", [](npc& n) { n.subtype = 0xff; }, 0},
      {"a non-player character", [](npc& n) { n.subtype = OBJECT_SUBTYPE_NPC; }, NAV_AGENT_NPC},
      {"the direct path mode", [](npc& n) { n.move_mode = HUMAN_MODE_PATH_2; }, NAV_AGENT_DIRECT_MODE},
      {"the plain path mode", [](npc& n) { n.move_mode = HUMAN_MODE_PATH; }, 0},
      {"routing along navpoints", [](npc& n) { n.human_flags[0] = 0x400; }, NAV_AGENT_ALONG_NAVPOINTS},
      {"another flag bit", [](npc& n) { n.human_flags[0] = 0x800; }, 0},
  };
  for (const auto& c : cases) {
    npc n;
    n.type = OBJECT_TYPE_HUMAN;
    n.subtype = 0xff;
    c.edit(n);
    EXPECT_EQ(nav_agent_of(&n).flags, c.flags) << c.name;
  }
}

TEST(nav_agents, the_avoided_groups_go_to_navigation_and_back_and_a_changed_path_only_adds_its_flag) {
  human_avoid_state st;
  st.avoided_groups[0] = 5;
  st.avoided_groups[1] = 7;
  st.avoided_count = 2;
  st.replan_goal = {4.0f, 0.0f, 9.0f};
  st.behaviour_flags = HUMAN_BEHAVIOUR_LONGER_WAY;
  nav_avoided_groups g = nav_avoided_groups_of(st);
  EXPECT_EQ(g.count, 2);
  EXPECT_EQ(g.groups[0], 5u);
  EXPECT_EQ(g.groups[1], 7u);
  EXPECT_FLOAT_EQ(g.replan_goal.z, 9.0f);
  EXPECT_FALSE(g.path_changed);
  // A repair that forgot the list and left the path alone.
  g.count = 0;
  g.replan_goal = {1.0f, 0.0f, 1.0f};
  nav_avoided_groups_store(g, &st);
  EXPECT_EQ(st.avoided_count, 0);
  EXPECT_FLOAT_EQ(st.replan_goal.x, 1.0f);
  EXPECT_EQ(st.behaviour_flags, HUMAN_BEHAVIOUR_LONGER_WAY);
  // One that avoided a third group and cut the path.
  g.groups[0] = 9;
  g.count = 1;
  g.path_changed = true;
  nav_avoided_groups_store(g, &st);
  EXPECT_EQ(st.avoided_count, 1);
  EXPECT_EQ(st.avoided_groups[0], 9u);
  EXPECT_EQ(st.behaviour_flags, HUMAN_BEHAVIOUR_LONGER_WAY | HUMAN_BEHAVIOUR_PATH_CHANGED);
  nav_avoided_groups_store(g, nullptr);  // nothing to store into
}

}  // namespace
}  // namespace nav_agents_cases
