// A lone attacker at the demo tower, among the district's ambient pedestrians (population on, a
// walkway grid about the player's start, 30 frames a second): once the streets are full, a squad
// spawn node of the one-member VIZ squad "demo_terrorizer" is laid at the tower's east guard node
// and `orders_terrorize_spawn` spawns its squad with terrorize orders. Its one member plans the
// terrorize goal's steps, stands at the node and picks its victims among the civilians about it:
// the first round it fires goes at an ambient civilian, not at the player. A second run gives the
// same marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/behaviours/terrorize.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_manager.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/human_equipment.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_walkways.h"
#include "world/level_objects/squad.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace terrorize_game {
namespace {

constexpr uint32_t FRAMES = 900;
constexpr uint32_t SEND_FRAME = 300;              // the streets are full by then (10 s)
constexpr object_handle GUARD_NODE = 0x88000067;  // the tower's east guard node
const vector3 WALKWAYS_CENTRE{70, 10, -130};

enum victim_kind : int32_t { VICTIM_NONE, VICTIM_CIVILIAN, VICTIM_PLAYER, VICTIM_OTHER };

enum note : int {
  NOTE_SENT,              // the command answered with a squad
  NOTE_MEMBERS,           // members of that squad
  NOTE_VIZ,               // its member is on the VIZ team
  NOTE_GOTO_FRAME,        // first frame its step is "terrorize goto" (0: never)
  NOTE_TERRORIZE_FRAME,   // first frame its step is "terrorize"
  NOTE_AT_NODE_MM,        // its distance from the guard node then
  NOTE_FIRST_SHOT_FRAME,  // first frame a round left its weapon
  NOTE_FIRST_VICTIM,      // what it looked at then (victim_kind)
  NOTE_CIVILIAN_ROUNDS,   // rounds fired while looking at an ambient civilian
  NOTE_PLAYER_ROUNDS,     // ...at the player
  NOTE_OTHER_ROUNDS,      // ...at anything else
  NOTE_RUNS,              // terrorize steps entered over the run
  NOTE_PEDESTRIANS,       // ambient civilians alive at the send frame
};

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;
object_handle g_attacker = OBJECT_HANDLE_NONE;
object_handle g_squad = OBJECT_HANDLE_NONE;
int32_t g_rounds = -1;
demo_walkways g_walkways{WALKWAYS_CENTRE, {}};

bool ambient_civilian(const npc* n) { return n && ambient_npc(n) && n->team == TEAM_CIVILIAN; }

int living_civilians() {
  int count = 0;
  npcs_for_each(
      [](npc* n, void* user) {
        if (ambient_civilian(n) && !n->is_dead()) ++*static_cast<int*>(user);
      },
      &count);
  return count;
}

// A squad spawn node of the lone attacker's squad on the tower's east guard node, facing as it does.
object_handle lay_spawn_node() {
  object* node = object_from_handle(GUARD_NODE);
  if (!node) return OBJECT_HANDLE_NONE;
  prop_block block;
  const bool ok = prop_block_set_transform(&block, pk_op, node->position, node->orientation) &&
                  prop_block_add_string("demo_terrorizer", &block, pk_squad_def) != nullptr;
  object* made = ok ? object_create(&world_main(), object_type_id("object_squad_spawn_node"), &block,
                                    zone_from_position(&world_main(), node->position), OBJECT_HANDLE_NONE)
                    : nullptr;
  prop_block_free(&block);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

void send_attacker() {
  const object_handle node = lay_spawn_node();
  if (node == OBJECT_HANDLE_NONE) return;
  char line[96];
  std::snprintf(line, sizeof line, "orders_terrorize_spawn 0x%x", node);
  console_execute(line);
  const char* answer = std::strstr(thread_scratch_text(), "orders_terrorize_spawn: squad ");
  if (!answer) return;
  const auto squad_handle = static_cast<object_handle>(std::strtoul(answer + 30, nullptr, 10));
  const object_squad* s = squad_from_handle(squad_handle);
  if (!s) return;
  g_demo.notes[NOTE_SENT] = 1;
  g_squad = squad_handle;
  g_demo.notes[NOTE_PEDESTRIANS] = living_civilians();
}

victim_kind looked_at(const npc* n) {
  const object_handle h = n->ai_info->awareness.look.target_handle;
  if (h == OBJECT_HANDLE_NONE) return VICTIM_NONE;
  if (h == local_player_handle()) return VICTIM_PLAYER;
  return ambient_civilian(npc_from_handle(h)) ? VICTIM_CIVILIAN : VICTIM_OTHER;
}

// Rounds leave in the weapons' pass: a frame's shots are the magazine's drop (a reload refills it).
void count_rounds(npc* n, int32_t* notes) {
  human_weapon_view v;
  if (!human_get_weapon(n) || !human_weapon_view_of(n, &v)) return;
  const int32_t fired = g_rounds > v.magazine_rounds ? g_rounds - v.magazine_rounds : 0;
  g_rounds = v.magazine_rounds;
  if (fired == 0) return;
  const victim_kind at = looked_at(n);
  if (!notes[NOTE_FIRST_SHOT_FRAME]) {
    notes[NOTE_FIRST_SHOT_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_FIRST_VICTIM] = at;
  }
  notes[at == VICTIM_CIVILIAN ? NOTE_CIVILIAN_ROUNDS
        : at == VICTIM_PLAYER ? NOTE_PLAYER_ROUNDS
                              : NOTE_OTHER_ROUNDS] += fired;
}

void observe(float) {
  int32_t* notes = g_demo.notes;
  ++g_frame;
  demo_walkways_lay(&g_walkways);
  // The guard beside the player start takes no part.
  if (g_frame == 2) {
    npc* found = demo_guard();
    g_guard = found ? found->handle : OBJECT_HANDLE_NONE;
  }
  demo_guard_hold_fire(npc_from_handle(g_guard));
  if (g_frame == SEND_FRAME) send_attacker();
  // The squad's member is made by its spawn request a few frames after the squad.
  if (const object_squad* s = squad_from_handle(g_squad)) {
    notes[NOTE_MEMBERS] = std::max(notes[NOTE_MEMBERS], s->member_count);
    if (g_attacker == OBJECT_HANDLE_NONE && s->member_count > 0) g_attacker = s->members[0];
  }
  npc* n = npc_from_handle(g_attacker);
  if (!n || !n->ai_info) return;
  notes[NOTE_VIZ] = n->team == TEAM_VIZ;
  notes[NOTE_RUNS] = terrorize_runs();
  if (!notes[NOTE_GOTO_FRAME] && ai_npc_current_step_is(n, "terrorize goto"))
    notes[NOTE_GOTO_FRAME] = static_cast<int32_t>(g_frame);
  if (!notes[NOTE_TERRORIZE_FRAME] && ai_npc_current_step_is(n, "terrorize")) {
    notes[NOTE_TERRORIZE_FRAME] = static_cast<int32_t>(g_frame);
    if (object* node = object_from_handle(GUARD_NODE))
      notes[NOTE_AT_NODE_MM] = static_cast<int32_t>(std::lround(vector3_distance(n->position, node->position) * 1000));
  }
  count_rounds(n, notes);
}

class terrorize_game : public demo_game {
 protected:
  demo_result run_once() {
    g_frame = 0;
    g_guard = g_attacker = g_squad = OBJECT_HANDLE_NONE;
    g_rounds = -1;
    g_walkways = demo_walkways{WALKWAYS_CENTRE, {}};
    frame_time_us_ = 33333;
    ambient_population_ = true;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(terrorize_game, a_lone_attacker_sent_to_the_tower_fires_at_the_civilians_about_it_first) {
  const demo_result a = run_once();
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  std::printf(
      "terrorize: sent %d (%d members, viz %d), %d pedestrians; goto at %d, terrorize at %d %d mm from the node, "
      "first round at %d at %d; rounds at civilians %d, at the player %d, other %d; runs %d\n",
      n[NOTE_SENT], n[NOTE_MEMBERS], n[NOTE_VIZ], n[NOTE_PEDESTRIANS], n[NOTE_GOTO_FRAME], n[NOTE_TERRORIZE_FRAME],
      n[NOTE_AT_NODE_MM], n[NOTE_FIRST_SHOT_FRAME], n[NOTE_FIRST_VICTIM], n[NOTE_CIVILIAN_ROUNDS],
      n[NOTE_PLAYER_ROUNDS], n[NOTE_OTHER_ROUNDS], n[NOTE_RUNS]);
  ASSERT_EQ(n[NOTE_SENT], 1) << "no squad sent";
  EXPECT_EQ(n[NOTE_MEMBERS], 1) << "one attacker";
  EXPECT_EQ(n[NOTE_VIZ], 1);
  ASSERT_GT(n[NOTE_PEDESTRIANS], 0) << "no civilians about";
  ASSERT_GT(n[NOTE_TERRORIZE_FRAME], static_cast<int32_t>(SEND_FRAME)) << "it never terrorized";
  EXPECT_LT(n[NOTE_AT_NODE_MM], 3000) << "at the tower's guard node";
  EXPECT_GE(n[NOTE_RUNS], 1);
  ASSERT_GT(n[NOTE_FIRST_SHOT_FRAME], n[NOTE_TERRORIZE_FRAME]) << "it never fired";
  EXPECT_EQ(n[NOTE_FIRST_VICTIM], VICTIM_CIVILIAN) << "the civilians first";
  EXPECT_GT(n[NOTE_CIVILIAN_ROUNDS], 0);
  const demo_result b = run_once();
  for (int i : {NOTE_SENT, NOTE_TERRORIZE_FRAME, NOTE_FIRST_SHOT_FRAME, NOTE_FIRST_VICTIM, NOTE_CIVILIAN_ROUNDS})
    EXPECT_EQ(b.notes[i], n[i]) << i;
}

}  // namespace
}  // namespace terrorize_game
