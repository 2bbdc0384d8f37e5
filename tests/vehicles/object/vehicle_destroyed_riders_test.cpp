// A vehicle destroyed without blowing up keeps its riders in their seats, and each of them replans
// at once (the AI's answer the game installs); one that blows up throws them out instead.
#include <gtest/gtest.h>

#include "ai/records/planner_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "tests/vehicles/object/vehicle_ai_fixture.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_damage_hooks.h"

namespace {

class destroyed_riders_test : public vehicle_ai_test {
 protected:
  void SetUp() override {
    vehicle_ai_test::SetUp();
    vehicle_damage_hooks_get().ai_vehicle_destroyed = object_ask_replan;  // as the game installs it
  }
  void TearDown() override {
    vehicle_damage_hooks_reset();
    vehicle_ai_test::TearDown();
  }
  static bool replan_asked(const npc* n) { return (n->ai_info->planner.flags & AI_PLANNER_REPLAN) != 0; }
};

TEST_F(destroyed_riders_test, the_riders_of_a_vehicle_destroyed_under_them_replan_at_once) {
  vehicle* v = car_at({0.0f, 0.6f, 0.0f});
  ASSERT_NE(v, nullptr);
  npc* driver = thinker(v->position + vector3{3.0f, -0.6f, 0.0f}, 1);
  npc* passenger = thinker(v->position + vector3{-3.0f, -0.6f, 0.0f}, 1);
  npc* bystander = thinker(v->position + vector3{0.0f, -0.6f, 8.0f}, 1);
  ASSERT_TRUE(driver && passenger && bystander);
  ASSERT_TRUE(seat(driver, v, 0) && seat(passenger, v, 1)) << message();
  for (npc* n : {driver, passenger, bystander}) n->ai_info->planner.flags &= static_cast<uint8_t>(~AI_PLANNER_REPLAN);
  vehicle_explode(v, nullptr, false, nullptr, false);
  ASSERT_TRUE(v->is_dead());
  EXPECT_TRUE(replan_asked(driver));
  EXPECT_TRUE(replan_asked(passenger));
  EXPECT_FALSE(replan_asked(bystander)) << "only the riders";
  EXPECT_EQ(passenger->vehicle_handle, v->handle) << "not blown up: still seated";
}

}  // namespace
