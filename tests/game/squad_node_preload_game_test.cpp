// The officer's squad node in the running demo, at 30 frames a second: its squad is led by the VIZ
// officer, whose type no user of the character set holds, so the node waits while the player stands
// 130 m away; the player runs toward it, and once he is within 100 m the spawn type policies take
// the type for the waiting node (user 8) and the node spawns its squad, the officer among the
// members, who stay once the node waits no more and the type is let go. Bounds rather than frames:
// only the order of the steps and the distances are checked.
#include <cmath>
#include <string>

#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_types.h"
#include "app/input_script.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/player_services.h"

namespace {

constexpr uint32_t FRAMES = 600;
constexpr uint32_t PLACE_FRAME = 30;
constexpr int RUN_FROM = 120, RUN_UNTIL = 400;
constexpr object_handle NODE = 0x77000010;
constexpr float NODE_X = -400.0f, NODE_Z = 400.0f;
constexpr float PRELOAD_RANGE = 100.0f;
// 130 m south of the node, facing it (north, where the camera looks and the run goes).
constexpr char PLACE[] = "teleport_player -400 25.2 270 0";

constexpr int NOTE_FRAME = 0, NOTE_WAIT_FAR = 1, NOTE_HELD_FAR = 2, NOTE_READY_FAR = 3, NOTE_HELD_FRAME = 4,
              NOTE_HELD_DISTANCE_DM = 5, NOTE_SPAWN_FRAME = 6, NOTE_WAITING_BEFORE_SPAWN = 7, NOTE_READY_AT_SPAWN = 8,
              NOTE_OFFICERS = 9, NOTE_MEMBERS = 10, NOTE_NEAREST_DM = 11, NOTE_NODE_FOUND = 12;

float player_distance() {
  const human* p = human_from_handle(local_player_handle());
  if (!p) return -1.0f;
  const float dx = p->position.x - NODE_X, dz = p->position.z - NODE_Z;
  return std::sqrt(dx * dx + dz * dz);
}

bool held_for_the_node(const character_info* type) {
  const spawn_type_record* r = spawn_type_record_human(type);
  return r && (r->users >> SPAWN_USER_HUMAN_NODE & 1u);
}

void note_members(const object_squad* s, const character_info* officer, int32_t* n) {
  n[NOTE_MEMBERS] = s->member_count;
  n[NOTE_OFFICERS] = 0;
  for (int i = 0; i < s->member_count; ++i)
    if (const human* h = human_from_handle(s->members[i])) n[NOTE_OFFICERS] += h->info == officer;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == PLACE_FRAME) console_execute(PLACE);

  if (frame <= PLACE_FRAME + 1) return;
  const character_info* officer = character_info_find("zvk_demo_officer");
  object_squad_spawn_node* node = squad_spawn_node_from_handle(NODE);
  if (!officer || !node) return;
  n[NOTE_NODE_FOUND] = 1;
  const float distance = player_distance();
  const int32_t dm = static_cast<int32_t>(std::lround(distance * 10.0f));
  if (!n[NOTE_NEAREST_DM] || dm < n[NOTE_NEAREST_DM]) n[NOTE_NEAREST_DM] = dm;
  const bool held = held_for_the_node(officer);
  object_squad* s = squad_from_handle(node->squad);
  const bool waiting = (node->flags & SPAWN_NODE_WANTS) && !s;
  if (distance > PRELOAD_RANGE) {
    n[NOTE_WAIT_FAR] += waiting;
    n[NOTE_HELD_FAR] += held;
    n[NOTE_READY_FAR] += spawn_type_human_ready(officer);
  }
  if (held && !n[NOTE_HELD_FRAME]) {
    n[NOTE_HELD_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_HELD_DISTANCE_DM] = dm;
  }
  if (!n[NOTE_SPAWN_FRAME]) {
    if (s) {
      n[NOTE_SPAWN_FRAME] = static_cast<int32_t>(frame);
      n[NOTE_READY_AT_SPAWN] = spawn_type_human_ready(officer);
    } else {
      n[NOTE_WAITING_BEFORE_SPAWN] = waiting;
    }
  }
  // The members as they stand at the end: the release of the type once the node waits no more leaves
  // them in the world.
  if (s && !(s->squad_flags & SQUAD_VIRTUAL)) note_members(s, officer, n);
}

class squad_node_preload_game : public demo_game {};

TEST_F(squad_node_preload_game, the_node_waits_for_its_officer_until_the_player_comes_near_and_then_spawns) {
  frame_time_us_ = 33333;
  static input_script script;
  const std::string text = std::to_string(RUN_FROM) + " key W down\n" + std::to_string(RUN_UNTIL) + " key W up\n";
  ASSERT_TRUE(input_script_parse(text.data(), text.size(), &script));
  armed_input_ = &script;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_NODE_FOUND], 1) << "the zone file's officer node and the officer's type";
  // Far away: the node wants its squad but waits, and nobody takes the officer's type for it.
  EXPECT_GT(n[NOTE_WAIT_FAR], 60) << "the node waited while the player stood beyond 100 m";
  EXPECT_EQ(n[NOTE_HELD_FAR], 0) << "no preload for a waiting node beyond 100 m";
  EXPECT_EQ(n[NOTE_READY_FAR], 0) << "the officer's type is not in the character set";
  // Near: the type is taken for the node (user 8) before the node spawns, within 100 m.
  EXPECT_LT(n[NOTE_NEAREST_DM], 900) << "the player ran within 90 m of the node";
  ASSERT_GT(n[NOTE_HELD_FRAME], 0) << "user 8 took the officer's type";
  EXPECT_LE(n[NOTE_HELD_DISTANCE_DM], 1000);
  ASSERT_GT(n[NOTE_SPAWN_FRAME], 0) << "the node spawned its squad";
  EXPECT_GE(n[NOTE_SPAWN_FRAME], n[NOTE_HELD_FRAME]) << "the type was taken before the squad came";
  EXPECT_EQ(n[NOTE_WAITING_BEFORE_SPAWN], 1) << "the node was still waiting the frame before";
  EXPECT_EQ(n[NOTE_READY_AT_SPAWN], 1);
  EXPECT_EQ(n[NOTE_MEMBERS], 2) << "both members are still there at the end";
  EXPECT_EQ(n[NOTE_OFFICERS], 1) << "the officer leads the squad";
}

}  // namespace
