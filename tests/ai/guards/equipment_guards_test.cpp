// The equipment guards: which turret a guard mans (in reach of what its squad defends, never one
// another human operates, always its own while armed), and the roadblock inspection: friendly drivers are never
// inspected, one guard at a car keeps the others away, a guard at the driver's door starts inspecting, and one that
// cannot reach it within 8 s lets the car go and leaves the action alone for 10 s.
#include "ai/guards/equipment_guards.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/planner/planner.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"

namespace {

using awareness_testing::advance_ms;

// The soldier's squad defends a comrade between two turrets.
class guard_turret_test : public behaviour_bed::turret_bed {
 protected:
  // No squad is made here. The soldier starts without anything to defend, and a test calls
  // defend() when it wants the turrets near the comrade to count.
  void SetUp() override {
    turret_bed::SetUp();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    comrade_ = make_npc({0, 0, 7}, "ally");
    ASSERT_NE(comrade_, nullptr);
  }
  // The orders are freed by id while the squad tables still exist; the hooks, the tables and then
  // the base scene follow.
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_object_hooks_reset();
    squad_tables_clear();
    turret_bed::TearDown();
  }
  // The comrade is both the place and the object of the defence orders. Their ids are collected in
  // orders_, which TearDown needs to free them.
  void defend() {
    goal_scenes::squad_scene_create(w_, zone_, comrade_->position, ORDERS_KIND_DEFEND, {soldier_}, comrade_, &orders_);
  }
  // Asks the action for its cost directly, without a planner run. The action answers through two
  // channels: the return value, -1 for a refusal, and the turret's handle in the step's first
  // object slot.
  int cost(object_handle* chosen) {
    ai_step_context step{};
    ai_world_state needed{};
    const int c =
        row("guard_from_turret_action")->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr);
    *chosen = step.objects[0];
    return c;
  }
  npc* comrade_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(guard_turret_test, a_turret_another_human_operates_is_never_chosen_and_an_own_one_always) {
  // The comrade stands at z = 7, so the turrets are 4, 5 and 23 m from him. The first two lie
  // within the 7 m reach, the third does not.
  turret* near = gun({0, 0, 3});
  turret* far = gun({0, 0, 12});
  turret* away = gun({0, 0, 30});
  npc* other = make_npc({5, 0, 0}, "ally");
  ASSERT_TRUE(near && far && away && other);
  object_handle chosen = OBJECT_HANDLE_NONE;
  EXPECT_EQ(cost(&chosen), -1) << "a squad that defends nothing has no turret in reach";
  defend();
  EXPECT_EQ(cost(&chosen), GUARD_TURRET_COST);
  EXPECT_EQ(chosen, near->handle) << "the nearest usable one";
  near->operator_handle = other->handle;
  EXPECT_FALSE(guard_turret_usable(near, soldier_));
  EXPECT_EQ(cost(&chosen), GUARD_TURRET_COST);
  EXPECT_EQ(chosen, far->handle) << "passed over while another mans it";
  far->operator_handle = soldier_->handle;
  // The timer has 60 s to run, yet the soldier is the operator, and that outweighs it.
  timestamp_set(far->npc_avoid_timer, 60000);
  EXPECT_TRUE(guard_turret_usable(far, soldier_)) << "its own, whatever the re-use time";
  // Mounting on a vehicle is the stronger rule: it excludes the turret even for the soldier who
  // operates it.
  far->flags |= TURRET_F_ON_VEHICLE;
  EXPECT_FALSE(guard_turret_usable(far, soldier_)) << "not one mounted on a vehicle";
  EXPECT_EQ(cost(&chosen), -1) << "the one left stands beyond 7 m of the comrade";
  // The operator handles were written by hand without anyone mounting a gun, so they are taken
  // back by hand before the scene comes down.
  near->operator_handle = far->operator_handle = OBJECT_HANDLE_NONE;
}

// A VIZ guard of a squad defending the checkpoint, and a car stopped at it 4 m ahead.
class roadblock_test : public vehicle_scene::vehicle_scene_test {
 protected:
  void SetUp() override {
    vehicle_scene_test::SetUp();
    // The guard code finds a car's driver through this service, so the scene supplies one that
    // reads the car's own driver handle. The cast yields null for an object that is no vehicle,
    // and the answer is then no driver.
    character_vehicle_services_get().vehicle_get_driver = [](const object* v) -> human* {
      const vehicle* car = dynamic_cast<const vehicle*>(v);
      return car ? human_from_handle(car->driver_handle) : nullptr;
    };
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    guard_ = planner_owner({0, 0, 0});
    second_ = planner_owner({1, 0, 0});
    driver_ = planner_owner({4, 0, 6});
    ASSERT_TRUE(guard_ && second_ && driver_);
    // The teams decide whether an inspection is offered: the same driver is inspected as
    // TEAM_KORID and left alone as TEAM_VIZ.
    guard_->team = second_->team = TEAM_VIZ;
    driver_->team = TEAM_KORID;
    car_ = car({4, 0, 6});
    ASSERT_NE(car_, nullptr);
    seat(car_, driver_, 0);
    prop_block block;
    navpoint* checkpoint = nullptr;
    // The checkpoint stands 2 m beyond the car along z. The block is freed before the null check,
    // so a failed creation does not leave it behind.
    if (prop_block_make_transform(origin_ + vector3{4, 0, 8}, &block, matrix33{}, nullptr))
      checkpoint =
          navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    ASSERT_NE(checkpoint, nullptr);
    // The car's drive and the squad's orders name the same navpoint, which makes this car one that
    // is stopped at what the guards defend.
    car_->ai_drive.checkpoint_navpoint = checkpoint->handle;
    goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_DEFEND, {guard_, second_}, checkpoint, &orders_);
    // No perception runs here, so both guards are told of the car by hand.
    for (npc* g : {guard_, second_})
      ai_awareness_new_entry(aw(g), car_->handle, AI_AW_VEHICLE, OBJECT_TYPE_VEHICLE, car_->position, 1.0f, 0);
  }
  // As well as the squad state, the driver lookup installed in SetUp is put back to its default.
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_object_hooks_reset();
    squad_tables_clear();
    character_vehicle_services_reset();
    vehicle_scene_test::TearDown();
  }
  // The row lookup hands out a const action, while enter() and update() are called here on a
  // mutable one.
  ai_action* examine() { return const_cast<ai_action*>(ai_row_action("guard_examine_vehicle_action")); }
  int cost(npc* g, object_handle* chosen = nullptr) {
    ai_step_context step{};
    ai_world_state needed{};
    const int c = examine()->plan_cost(step, needed, g, ai_goal_context_init(nullptr), nullptr);
    if (chosen) *chosen = step.objects[0];
    return c;
  }
  // The guard adopts the inspection of the car and enters it.
  void begin(npc* g) {
    // Walks the action through the planner's stages by hand. The cost call stores the car in the
    // step, and that same step goes to on_plan_adopted, so the two must share it. The phase is set
    // before enter() runs. ASSERT needs a function that returns void.
    ai_step_context step{};
    ASSERT_EQ(cost(g, &step.objects[0]), GUARD_EXAMINE_COST);
    ai_planner_state& p = g->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    ASSERT_TRUE(ai_plan_append(&p, examine()));
    p.phase = AI_PHASE_ENTER;
    examine()->on_plan_adopted(g, step);
    ASSERT_EQ(examine()->enter(g, nullptr), AI_STATUS_DONE);
  }

  npc *guard_ = nullptr, *second_ = nullptr, *driver_ = nullptr;
  vehicle* car_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(roadblock_test, only_unfriendly_drivers_stopped_at_the_checkpoint_are_inspected) {
  object_handle chosen = OBJECT_HANDLE_NONE;
  EXPECT_EQ(cost(guard_, &chosen), GUARD_EXAMINE_COST);
  EXPECT_EQ(chosen, car_->handle);
  driver_->team = TEAM_VIZ;
  EXPECT_EQ(cost(guard_), -1) << "a friendly driver";
  // The team is put back first, so the last refusal can only come from the car's place. The move
  // takes it from 2 m short of the checkpoint to 6 m past it.
  driver_->team = TEAM_KORID;
  car_->position = car_->position + vector3{0, 0, 8};
  EXPECT_EQ(cost(guard_), -1) << "not stopped at the checkpoint";
}

TEST_F(roadblock_test, a_guard_at_the_door_inspects_and_keeps_the_other_guards_away) {
  begin(guard_);
  // The second guard is kept off as soon as the first has entered the action, before he has
  // reached the door.
  EXPECT_EQ(cost(second_), -1) << "the driver is being inspected";
  // Placing the guard on the inspection point spares the walk, so a single update starts the
  // inspection. The 100 ms of slack below allows for a timer that is already counting down.
  guard_->position = guard_inspection_point(car_, driver_->position, guard_->position);
  EXPECT_EQ(examine()->update(guard_), AI_STATUS_RUNNING);
  EXPECT_EQ(guard_->ai_info->guard_post.scratch, 1) << "inspecting";
  EXPECT_GE(timestamp_time_left(car_->ai_drive.checkpoint_timer), EXAMINE_STOP_AHEAD_MS - 100) << "the car waits";
  EXPECT_EQ(cost(second_), -1);
}

TEST_F(roadblock_test, a_guard_that_cannot_reach_the_door_in_8_s_gives_up_for_10_s) {
  guard_->position = origin_ + vector3{-3, 0, 6};  // no mesh to walk on: it never arrives
  begin(guard_);
  int updates = 0;
  int status = AI_STATUS_RUNNING;
  // Time moves 100 ms before each update, so 80 updates make 8 s. The cap of 200, or 20 s, ends
  // the loop if the action never gives up.
  for (; status == AI_STATUS_RUNNING && updates < 200; ++updates) {
    advance_ms(100);
    status = examine()->update(guard_);
  }
  EXPECT_EQ(status, AI_STATUS_FAILED);
  EXPECT_NEAR(updates, 80, 1) << "after 8 s";
  EXPECT_TRUE(timestamp_elapsed(car_->ai_drive.checkpoint_timer)) << "the car is let go";
  ai_planner_state& p = guard_->ai_info->planner;
  EXPECT_TRUE(ai_planner_action_suspended(&p, examine()));
  // The two steps bracket the 10 s: the action is still suspended after 9.9 s and offered again
  // after 10.1 s.
  advance_ms(9900);
  EXPECT_TRUE(ai_planner_action_suspended(&p, examine()));
  advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(&p, examine())) << "offered again after 10 s";
}

TEST_F(roadblock_test, the_vehicle_rule_sends_guards_to_the_squads_car_unless_they_sit_in_it) {
  roadblock_vehicle_rule rule;
  // The rule reads the vehicle from the guard's squad, so the test changes the squad and leaves
  // the guard alone until he takes seat 1 beside the driver.
  object_squad* s = squad_from_handle(guard_->ai_info->squad);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(rule.base_cost(guard_, ai_goal_context_init(nullptr)), -1) << "no squad vehicle";
  s->vehicle = car_->handle;
  EXPECT_EQ(rule.base_cost(guard_, ai_goal_context_init(nullptr)), ROADBLOCK_VEHICLE_COST);
  seat(car_, guard_, 1);
  EXPECT_EQ(rule.base_cost(guard_, ai_goal_context_init(nullptr)), -1) << "in it already";
  s->vehicle = OBJECT_HANDLE_NONE;
}

}  // namespace
