// The drop-off driver on the demo car: with the player beside the car the driver has arrived, stops,
// gets out and its squad (the driver and a passenger under drop-off orders) is released with its
// orders; with the player far off the step is not done and the squad keeps its orders.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviours/story_characters.h"
#include "characters/player.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/vehicles/object/vehicle_ai_fixture.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/player_services.h"

namespace {

class drop_off_test : public vehicle_ai_test {
 protected:
  void SetUp() override {
    vehicle_ai_test::SetUp();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    grid_ = std::make_unique<nav_test_zone>(nav_grid{-80.0f, -80.0f, 80.0f, 80.0f, 8.0f, 0.0f});
    drop_off_ = action("drop_off_vehicle_action");
    ASSERT_NE(drop_off_, nullptr);
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_tables_clear();
    squad_object_hooks_reset();
    grid_.reset();
    vehicle_ai_test::TearDown();
  }
  std::unique_ptr<nav_test_zone> grid_;
  std::vector<int32_t> orders_;
  ai_action* drop_off_ = nullptr;
};

TEST_F(drop_off_test, the_squad_is_released_with_its_orders_once_the_driver_has_stopped_and_got_out) {
  const struct {
    const char* name;
    vector3 player;
    bool arrived;
  } rows[] = {
      {"the player beside the car", {3.0f, 0.0f, 3.0f}, true},
      {"the player 60 m off", {0.0f, 0.0f, 60.0f}, false},
  };
  for (const auto& r : rows) {
    vehicle* v = car_at({0.0f, 0.6f, 0.0f});
    ASSERT_NE(v, nullptr) << r.name;
    object* p = create("player", r.player, zone_);
    ASSERT_NE(p, nullptr);
    local_player_set_handle(p->handle);
    player_set_local(static_cast<player*>(p));
    npc* driver = thinker({2.0f, 0.0f, 2.0f}, 1);
    npc* passenger = thinker({-2.0f, 0.0f, 2.0f}, 1);
    ASSERT_TRUE(driver && passenger) << r.name;
    ASSERT_TRUE(seat(driver, v, 0)) << r.name;
    ASSERT_TRUE(seat(passenger, v, 1)) << r.name;
    object_squad* s = goal_scenes::squad_scene_create(w_, zone_, v->position, ORDERS_KIND_DROP_OFF, {driver, passenger},
                                                      nullptr, &orders_);
    ASSERT_NE(s, nullptr) << r.name;
    const int drop_offs = story_drop_offs();
    EXPECT_EQ(drop_off_->base_cost(driver, ai_goal_context{}), STORY_ACTION_COST) << r.name;
    ASSERT_EQ(drop_off_->enter(driver, nullptr), AI_STATUS_DONE) << r.name << ": " << message();
    // Short of the point the step drives on (here it finds no route to drive: no drive planning is
    // set up); either way it is not done and nobody is released.
    EXPECT_EQ(drop_off_->update(driver) == AI_STATUS_DONE, r.arrived) << r.name;
    EXPECT_EQ(story_drop_offs() - drop_offs, r.arrived ? 1 : 0) << r.name;
    EXPECT_EQ((s->squad_flags & SQUAD_RELEASED) != 0, r.arrived) << r.name << ": released";
    EXPECT_EQ(squad_get_orders(s) == nullptr, r.arrived) << r.name << ": the orders go with the release";
    EXPECT_EQ(driver->movement_state == HUMAN_ACTION_STATE_LEAVING || driver->vehicle_handle == OBJECT_HANDLE_NONE,
              r.arrived)
        << r.name << ": the driver gets out";
    player_set_local(nullptr);
    local_player_set_handle(OBJECT_HANDLE_NONE);
    for (object* o : {static_cast<object*>(driver), static_cast<object*>(passenger), p, static_cast<object*>(v)})
      o->set_transform(o->position + vector3{0.0f, 0.0f, 300.0f}, o->orientation, true);  // out of the next row's way
  }
}

}  // namespace
