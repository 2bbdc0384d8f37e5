// Continuous support in the running game, at 30 frames a second: "continuous_support_start" puts one
// of the demo's squad spawn nodes under support with a delay of 2 s; its squad spawns 2 s later at
// the spawn region of the start zone that takes the node's team on foot, 60 m from the player, with
// orders to wait at the node; "orders_attack" on that squad becomes the node's orders for its next
// squads; "continuous_support_end" lets the squad go and frees the record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/campaign/continuous_support.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_start_zone.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t START_FRAME = 5, END_FRAME = 150, FRAMES = 160;
constexpr object_handle NODE = 0x88000075;
constexpr float REGION_X = 130.0f, REGION_Z = -130.0f;

enum note : int {
  NOTE_RECORDS,
  NOTE_SPAWN_FRAME,
  NOTE_AT_REGION,
  NOTE_NODE_KNOWS,
  NOTE_WAIT_AT_NODE,
  NOTE_SPAWNED,
  NOTE_RECORDS_AFTER_END,
  NOTE_LET_GO,
  NOTE_NEXT_ORDERS_ATTACK,
};

uint32_t g_frame = 0;
std::string g_data;
object_handle g_squad = OBJECT_HANDLE_NONE;

void observe(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  if (g_frame == START_FRAME) {
    char line[96];
    std::snprintf(line, sizeof line, "continuous_support_start 0x%08x 2", NODE);
    console_execute(line);
    n[NOTE_RECORDS] = support_records_used();
  }
  if (g_frame == END_FRAME) {
    char line[96];
    std::snprintf(line, sizeof line, "continuous_support_end 0x%08x", NODE);
    console_execute(line);
    n[NOTE_RECORDS_AFTER_END] = support_records_used();
    const object_squad* s = squad_from_handle(g_squad);
    n[NOTE_LET_GO] = !s || s->is_being_destroyed() || (s->squad_flags & SQUAD_RELEASED);
    return;
  }
  const support_record* r = support_find(NODE);
  const object_squad* s = r ? squad_from_handle(r->tracker.squad) : nullptr;
  if (s && n[NOTE_SPAWN_FRAME] && g_frame == static_cast<uint32_t>(n[NOTE_SPAWN_FRAME]) + 5) {
    // The mission's orders for the node's squad become the orders of its next squads.
    char line[96];
    std::snprintf(line, sizeof line, "orders_attack 0x%08x player", s->handle);
    console_execute(line);
    n[NOTE_NEXT_ORDERS_ATTACK] = r->orders_kind == ORDERS_KIND_ATTACK && r->target == local_player_handle();
  }
  if (!s || n[NOTE_SPAWN_FRAME]) return;
  g_squad = s->handle;
  n[NOTE_SPAWN_FRAME] = static_cast<int32_t>(g_frame);
  n[NOTE_AT_REGION] = std::hypot(s->position.x - REGION_X, s->position.z - REGION_Z) < 0.5f;
  const object_squad_spawn_node* node = squad_spawn_node_from_handle(NODE);
  n[NOTE_NODE_KNOWS] = node && node->squad == s->handle;
  const orders* o = squad_get_orders(s);
  n[NOTE_WAIT_AT_NODE] = o && o->kind == ORDERS_KIND_WAIT && o->target == NODE;
  n[NOTE_SPAWNED] = support_squads_spawned();
}

class continuous_support_game : public demo_game {
 protected:
  void SetUp() override {
    frame_time_us_ = FRAME_US;
    before_run_ = [] { setenv("ZVK_DATA", g_data.c_str(), 1); };
  }
  scratch_dir data_;
};

TEST_F(continuous_support_game, a_supported_node_gets_its_squad_at_the_region_after_the_delay) {
  // A spawn region for the node's team (Vururedo) on foot, 60 m east of the start.
  const std::string zone =
      demo_start_zone_with(demo_spawn_region(0x88800301u, REGION_X, 10.0f, REGION_Z, 3.0f, true, "Vururedo"));
  ASSERT_FALSE(zone.empty());
  ASSERT_EQ(demo_data_with_start_zone(data_.path, zone, "support_zone.xml"), "");
  g_data = data_.path;
  g_frame = 0;

  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_RECORDS], 1) << "the node is managed";
  ASSERT_GT(n[NOTE_SPAWN_FRAME], 0) << "a squad spawned";
  const int32_t after = n[NOTE_SPAWN_FRAME] - static_cast<int32_t>(START_FRAME);
  EXPECT_GE(after, 59) << "not before the 2 s delay";
  EXPECT_LE(after, 62);
  EXPECT_EQ(n[NOTE_AT_REGION], 1);
  EXPECT_EQ(n[NOTE_NODE_KNOWS], 1) << "the node was told of its squad";
  EXPECT_EQ(n[NOTE_WAIT_AT_NODE], 1);
  EXPECT_EQ(n[NOTE_SPAWNED], 1);
  EXPECT_EQ(n[NOTE_NEXT_ORDERS_ATTACK], 1) << "orders_attack on the squad set the node's next orders";
  EXPECT_EQ(n[NOTE_RECORDS_AFTER_END], 0);
  EXPECT_EQ(n[NOTE_LET_GO], 1);
}

}  // namespace
