// The demo's VIZ patrol squad spawn node in the running game, at 30 frames a second: the node makes
// its squad with patrol orders from its patrol parent; the squad spawns its members once the
// player comes near; the test destroys the squad, and the node's "Medium" timer (120 s) makes a
// new one. The timer is checked as set, then moved on so the run stays short.
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 330;
constexpr uint32_t NEAR_FRAME = 60;
constexpr object_handle NODE = 0x78000020;
constexpr char NEAR[] = "teleport_player -140 13 -75 270";

constexpr int NOTE_FRAME = 0, NOTE_FIRST_SQUAD_FRAME = 1, NOTE_PATROL_ORDERS = 2, NOTE_SPAWNED_FRAME = 3,
              NOTE_DESTROY_FRAME = 4, NOTE_TIMER_LEFT_MS = 5, NOTE_RESPAWN_FRAME = 6, NOTE_NEW_SQUAD = 7,
              NOTE_NEW_PATROL_ORDERS = 8;

object_handle g_first = OBJECT_HANDLE_NONE;

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  object_squad_spawn_node* node = squad_spawn_node_from_handle(NODE);
  if (!node) return;
  object_squad* s = squad_from_handle(node->squad);
  if (frame == NEAR_FRAME) console_execute(NEAR);
  if (!n[NOTE_FIRST_SQUAD_FRAME] && s) {
    n[NOTE_FIRST_SQUAD_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_PATROL_ORDERS] = squad_orders_kind(s) == ORDERS_KIND_PATROL;
    g_first = s->handle;
  }
  // Once the members stand near the player, the test destroys the squad with them.
  if (!n[NOTE_SPAWNED_FRAME] && s && s->handle == g_first && !(s->squad_flags & SQUAD_VIRTUAL) && s->member_count > 0) {
    n[NOTE_SPAWNED_FRAME] = static_cast<int32_t>(frame);
    squad_destroy_with_members(s);
    n[NOTE_DESTROY_FRAME] = static_cast<int32_t>(frame);
    return;
  }
  if (n[NOTE_DESTROY_FRAME] && !n[NOTE_TIMER_LEFT_MS] && timestamp_valid(node->respawn_time)) {
    n[NOTE_TIMER_LEFT_MS] = timestamp_time_left(node->respawn_time);
    // Two minutes less 2 s: the timer runs out 2 s from now.
    timestamp_shift(node->respawn_time, RESPAWN_DELAY_MS[RESPAWN_SPEED_MEDIUM] - 2000);
  }
  if (n[NOTE_TIMER_LEFT_MS] && !n[NOTE_RESPAWN_FRAME] && s && s->handle != g_first) {
    n[NOTE_RESPAWN_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_NEW_SQUAD] = 1;
    n[NOTE_NEW_PATROL_ORDERS] = squad_orders_kind(s) == ORDERS_KIND_PATROL;
  }
}

class spawn_node_game : public demo_game {};

TEST_F(spawn_node_game, the_patrol_node_makes_its_squad_and_makes_it_again_by_its_medium_timer) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_FIRST_SQUAD_FRAME], 0) << "the node made its squad";
  EXPECT_EQ(n[NOTE_PATROL_ORDERS], 1) << "patrol orders from the node's patrol parent";
  ASSERT_GT(n[NOTE_SPAWNED_FRAME], static_cast<int32_t>(NEAR_FRAME)) << "its members spawned near the player";
  // The pass runs every 250..500 ms: the timer starts within 20 frames of the destruction.
  ASSERT_GT(n[NOTE_TIMER_LEFT_MS], 0) << "the respawn timer started";
  EXPECT_GE(n[NOTE_TIMER_LEFT_MS], RESPAWN_DELAY_MS[RESPAWN_SPEED_MEDIUM] - 100);
  EXPECT_LE(n[NOTE_TIMER_LEFT_MS], RESPAWN_DELAY_MS[RESPAWN_SPEED_MEDIUM]);
  ASSERT_EQ(n[NOTE_NEW_SQUAD], 1) << "a new squad once the timer ran out";
  EXPECT_EQ(n[NOTE_NEW_PATROL_ORDERS], 1);
  // 2 s of timer, then one or two passes.
  EXPECT_LE(n[NOTE_RESPAWN_FRAME] - n[NOTE_DESTROY_FRAME], 20 + 60 + 30);
}

}  // namespace
