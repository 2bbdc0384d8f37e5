// The demo guard given a move-to order toward a navpoint a couple of metres away, with the plan
// for "move to location" adopted: it walks there through the movement requests and, on arrival,
// the move action's exit clears the walking order-active flag. And a car of the test's own with
// a driver and a passenger: only the one in seat 0 is ever planned to drive.
#include <cmath>
#include <cstdio>

#include "ai/npc_ai_info.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace guard_move_order_game {
namespace {

constexpr uint32_t FRAMES = 700;
constexpr uint32_t ORDER_FRAME = 40;
// Frames of a fixed length (1/30 s): the guard turns round on a walked arc before it heads for the
// navpoint behind it, which the driven clock's minimum frames do not leave it the game time for.
constexpr int64_t FRAME_US = 33333;
constexpr float DISTANCE = 2.0f;
enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_TARGET_MADE,
  NOTE_PLANNED,
  NOTE_PLAN_LENGTH,
  NOTE_MOVE_STARTED,
  NOTE_ARRIVED_FRAME,
  NOTE_MISS_MM,
  NOTE_ORDER_CLEARED,
  NOTE_START_MM,
  NOTE_STUCK_FRAMES,
};

uint32_t g_frame = 0;
object_handle g_target = OBJECT_HANDLE_NONE;

float ground_at(float x, float z, float otherwise) {
  float y = 0.0f;
  return terrain_height_at(x, z, false, &y, nullptr) ? y : otherwise;
}

// The goal's evaluation belongs to the goal evaluators: the test rates it while the order stands.
int rate_move_order(npc* n, const ai_world_state&) { return n && n->move_order.walking_active ? 50 : -1; }

void give_order(npc* n) {
  g_demo.notes[NOTE_GUARD_FOUND] = 1;
  const vector3 from = n->position;
  vector3 at{from.x + DISTANCE, from.y, from.z};
  at.y += ground_at(at.x, at.z, 0.0f) - ground_at(from.x, from.z, 0.0f);
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  object* target = object_create(&world_main(), object_type_id("navpoint"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  if (!target || !n->ai_info) return;
  g_target = target->handle;
  g_demo.notes[NOTE_TARGET_MADE] = 1;
  g_demo.notes[NOTE_START_MM] = static_cast<int32_t>(std::lround(vector3_distance(from, target->position) * 1000.0f));
  n->move_order = npc_move_order{g_target, 0, true, false};
  const int goal_index = ai_goal_row_find("move_to_location_goal");
  ai_goal_hooks_set(goal_index, {rate_move_order, nullptr, nullptr});
  const ai_goal* goal = ai_goals().goals[goal_index];
  ai_goal_context context = ai_goal_context_init(goal);
  ai_planner_state* p = &n->ai_info->planner;
  g_demo.notes[NOTE_PLANNED] = ai_plan_for_goal(p, ai_compute_world_state(n), goal, context) ? 1 : 0;
  g_demo.notes[NOTE_PLAN_LENGTH] = ai_plan_length(p);
}

void observe(float) {
  ++g_frame;
  npc* n = demo_guard();
  if (!n) return;
  demo_guard_hold_fire(n);
  demo_guards_at_peace();  // the scene is about the walk: the guard neither fights nor searches
  if (g_frame == ORDER_FRAME) give_order(n);
  if (g_frame <= ORDER_FRAME || g_target == OBJECT_HANDLE_NONE) return;
  if (n->move_mode == HUMAN_MODE_PATH) g_demo.notes[NOTE_MOVE_STARTED] = 1;
  if (n->stuck.move_flags & NPC_MOVE_STUCK) ++g_demo.notes[NOTE_STUCK_FRAMES];
  object* target = object_from_handle(g_target);
  if (!target || g_demo.notes[NOTE_ARRIVED_FRAME] != 0) return;
  if (!n->move_order.walking_active) {
    g_demo.notes[NOTE_ORDER_CLEARED] = 1;
    g_demo.notes[NOTE_ARRIVED_FRAME] = static_cast<int32_t>(g_frame);
    g_demo.notes[NOTE_MISS_MM] =
        static_cast<int32_t>(std::lround(vector3_distance(n->position, target->position) * 1000.0f));
  }
}

TEST_F(demo_game, the_demo_guard_walks_to_a_navpoint_on_its_move_order_and_the_order_is_fulfilled) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_GUARD_FOUND], 1);
  ASSERT_EQ(r.notes[NOTE_TARGET_MADE], 1);
  ASSERT_EQ(r.notes[NOTE_PLANNED], 1);
  EXPECT_EQ(r.notes[NOTE_PLAN_LENGTH], 1);
  EXPECT_EQ(r.notes[NOTE_MOVE_STARTED], 1);
  std::printf("ordered at frame %u from %d mm away, arrived at frame %d, %d mm from the navpoint\n", ORDER_FRAME,
              r.notes[NOTE_START_MM], r.notes[NOTE_ARRIVED_FRAME], r.notes[NOTE_MISS_MM]);
  ASSERT_EQ(r.notes[NOTE_ORDER_CLEARED], 1) << "the order was never fulfilled";
  EXPECT_LT(r.notes[NOTE_MISS_MM], 500);     // the navpoint's radius
  EXPECT_EQ(r.notes[NOTE_STUCK_FRAMES], 0);  // a walker is never taken for stuck
}

// ---- the driver and the passenger ----

enum drive_note : int { NOTE_CAR_MADE, NOTE_DRIVER_COST, NOTE_PASSENGER_COST, NOTE_DRIVER_PLANS, NOTE_PASSENGER_PLANS };

bool plans_drive(npc* n, const ai_goal* goal) {
  ai_goal_context context = ai_goal_context_init(goal);
  ai_world_state in_vehicle = ai_world_state_of({9, 49, 58, 136, 137, 145, 153});
  return ai_plan_for_goal(&n->ai_info->planner, in_vehicle, goal, context) &&
         ai_plan_action_at(&n->ai_info->planner, 0) == ai_actions().actions[1];
}

void seat_two(float) {
  if (++g_frame != ORDER_FRAME) return;
  const vector3 centre = world_main().stream_position;
  const vector3 at{centre.x + 6.0f, ground_at(centre.x + 6.0f, centre.z, centre.y) + 1.0f, centre.z};
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("demo_car", &block, pk_vehicle_type);
  object* car = object_create(&world_main(), object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  npc* driver = npc_from_handle(demo_guard_place(at + vector3{0.0f, 0.0f, 3.0f}));
  npc* passenger = npc_from_handle(demo_guard_place(at + vector3{0.0f, 0.0f, -3.0f}));
  if (!car || !driver || !passenger || !driver->ai_info || !passenger->ai_info) return;
  g_demo.notes[NOTE_CAR_MADE] = 1;
  // Seated by hand: seat 0 holds the driver, seat 1 the passenger.
  vehicle* v = vehicle_from_object(car);
  if (!v) return;
  v->seat_occupants[0] = driver->handle;
  v->seat_occupants[1] = passenger->handle;
  driver->vehicle_handle = passenger->vehicle_handle = car->handle;
  const ai_goal_context none = ai_goal_context_init(nullptr);
  g_demo.notes[NOTE_DRIVER_COST] = ai_actions().actions[1]->base_cost(driver, none);
  g_demo.notes[NOTE_PASSENGER_COST] = ai_actions().actions[1]->base_cost(passenger, none);
  const ai_goal* goal = ai_goals().goals[ai_goal_row_find("drive_to_location_goal")];
  g_demo.notes[NOTE_DRIVER_PLANS] = plans_drive(driver, goal) ? 1 : 0;
  g_demo.notes[NOTE_PASSENGER_PLANS] = plans_drive(passenger, goal) ? 1 : 0;
  // Out again before the frame goes on: the seats were never taken through the vehicle.
  v->seat_occupants[0] = v->seat_occupants[1] = OBJECT_HANDLE_NONE;
  driver->vehicle_handle = passenger->vehicle_handle = OBJECT_HANDLE_NONE;
  ai_plan_clear(&driver->ai_info->planner);
  ai_plan_clear(&passenger->ai_info->planner);
}

TEST_F(demo_game, of_two_characters_in_a_car_only_the_one_in_seat_0_is_planned_to_drive) {
  const demo_result r = run(nullptr, ORDER_FRAME + 5, seat_two);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_CAR_MADE], 1);
  EXPECT_EQ(r.notes[NOTE_DRIVER_COST], 5);
  EXPECT_EQ(r.notes[NOTE_PASSENGER_COST], -1);
  EXPECT_EQ(r.notes[NOTE_DRIVER_PLANS], 1);
  EXPECT_EQ(r.notes[NOTE_PASSENGER_PLANS], 0);
}

}  // namespace
}  // namespace guard_move_order_game
