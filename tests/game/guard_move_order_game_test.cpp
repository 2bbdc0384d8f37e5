// The demo guard given a move-to order toward a navpoint a couple of metres away, with the plan
// for "move to location" adopted: it walks there through the movement requests and, on arrival,
// the move action's exit clears the walking order-active flag.
#include <cmath>
#include <cstdio>

#include "ai/goal_table.h"
#include "ai/npc_ai_info.h"
#include "ai/plan_search.h"
#include "ai/planner.h"
#include "ai/world_state.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace guard_move_order_game {
namespace {

constexpr uint32_t FRAMES = 700;
constexpr uint32_t ORDER_FRAME = 40;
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
  if (g_frame == ORDER_FRAME) give_order(n);
  if (g_frame <= ORDER_FRAME || g_target == OBJECT_HANDLE_NONE) return;
  if (n->move_mode == HUMAN_MODE_PATH) g_demo.notes[NOTE_MOVE_STARTED] = 1;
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
  EXPECT_LT(r.notes[NOTE_MISS_MM], 500);  // the navpoint's radius
}

}  // namespace
}  // namespace guard_move_order_game
