// What navigation asks the AI about characters and vehicles: the cell search's crowd cost counts
// the agents the AI reports in a cell, and the obstacle tests hand humans and vehicles to the AI
// while judging items and turrets themselves; without the AI's answers no agent crowds a cell and
// every human and vehicle is exempt and still.

#include "ai/navigation/nav_ai_services.h"

#include <gtest/gtest.h>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_obstacle_checks.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/nav_obstacle_fixture.h"

namespace nav_ai_services_cases {
namespace {

// The last question a stand-in answered.
struct asked {
  nav_handle cell = NAV_HANDLE_NONE;
  int32_t team = -1;
  int part = -100;
  bool has_detour = false;
  int count = 0;
};
asked g_asked;
int g_agents = 0;

int agents_in(nav_handle cell, int32_t team) {
  g_asked.cell = cell;
  g_asked.team = team;
  ++g_asked.count;
  return g_agents;
}
bool exempt_by_part(object*, int part) {
  g_asked.part = part;
  ++g_asked.count;
  return part == 2;
}
bool moving_with_detour(object*, bool has_detour) {
  g_asked.has_detour = has_detour;
  ++g_asked.count;
  return has_detour;
}

// The table as the case found it comes back after it.
class services_saved {
 public:
  services_saved() : saved_(nav_ai_services_get()) { g_asked = asked{}; }
  ~services_saved() { nav_ai_services_get() = saved_; }

 private:
  nav_ai_services saved_;
};

TEST(nav_ai_services, the_crowd_cost_is_500_an_agent_of_team_1_over_the_cell_area_and_none_by_default) {
  services_saved saved;
  {
    nav_test_zone z(nav_grid{0, 0, 10, 10, 2, 0});
    nav_cell* cell = z.cell_at(1.5f, 0.5f);
    ASSERT_NE(cell, nullptr);
    nav_ai_services_reset();
    EXPECT_FLOAT_EQ(nav_cell_crowd_cost(cell), 0.0f);
    nav_ai_services_get().agents_in_cell = agents_in;
    for (int agents : {0, 1, 3}) {
      g_agents = agents;
      EXPECT_FLOAT_EQ(nav_cell_crowd_cost(cell), 500.0f * static_cast<float>(agents) / nav_cell_area_xz(cell))
          << agents;
      EXPECT_EQ(g_asked.cell, nav_cell_to_handle(cell));
      EXPECT_EQ(g_asked.team, NAV_CROWD_TEAM);
    }
    // No cell: nobody is asked.
    const int before = g_asked.count;
    EXPECT_FLOAT_EQ(nav_cell_crowd_cost(nullptr), 0.0f);
    EXPECT_EQ(g_asked.count, before);
  }
  nav_zones_clear();
}

class nav_ai_obstacles_test : public nav_obstacle_test {};

TEST_F(nav_ai_obstacles_test, humans_and_vehicles_are_the_ais_to_judge_items_and_turrets_navigations) {
  services_saved saved;
  const struct {
    uint8_t type;
    bool asks;
  } cases[] = {
      {OBJECT_TYPE_HUMAN, true},
      {OBJECT_TYPE_VEHICLE, true},
      {OBJECT_TYPE_ITEM, false},
      {OBJECT_TYPE_TURRET, false},
  };
  for (const auto& c : cases) {
    nav_test_object* o = make(c.type, {2.0f, 0.0f, 2.0f});
    ASSERT_NE(o, nullptr);
    // Without the AI's answers a human or a vehicle never blocks: exempt and still.
    nav_ai_services_reset();
    EXPECT_EQ(nav_obstacle_is_exempt(o, -1), c.asks) << int{c.type};
    EXPECT_FALSE(nav_obstacle_is_moving(o, false)) << int{c.type};
    nav_ai_services_get().agent_obstacle_exempt = exempt_by_part;
    nav_ai_services_get().agent_obstacle_moving = moving_with_detour;
    g_asked = asked{};
    const bool exempt = nav_obstacle_is_exempt(o, 2);
    const bool moving = nav_obstacle_is_moving(o, true);
    EXPECT_EQ(g_asked.count, c.asks ? 2 : 0) << int{c.type};
    EXPECT_EQ(exempt, c.asks) << int{c.type};  // the stand-in exempts part 2; items and turrets never are
    EXPECT_EQ(moving, c.asks) << int{c.type};  // an item or a turret without a body stands still
    if (c.asks) {
      EXPECT_EQ(g_asked.part, 2);
      EXPECT_TRUE(g_asked.has_detour);
    }
  }
}

}  // namespace
}  // namespace nav_ai_services_cases
