// The demo's VIZ guard fights the player (a Korid) beside the player start once its reaction to the
// first sight is over; 1.5 s after it was made to target him the test's
// observer puts the player behind the demo house, 4 m north of its solid north wall, 80 m from the
// guard and out of its sight. At the fixed frame time (1/30 s) the soldiers go on fighting a target
// they no longer see: the guard advances on it, and within 330 frames (11 s) of the move some
// soldier's plan holds one of the lost-target steps (go to the believed location, go to an ally who
// sees the target, cover or guard the last location) or of the holding steps (hold position in the
// open or in cover, sidestep, hold a stairwell's cover); two runs give the same plans at the same
// frames.
#include <cstring>
#include <iterator>

#include "ai/goals/combat_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"

namespace lost_target_game {
namespace {

constexpr uint32_t FRAMES = 450;  // 15 s at 1/30 s
constexpr uint32_t TARGET_FRAME = 30;
constexpr uint32_t REACTION_FRAMES = 48;  // the reaction to the first sight lasts at most 1600 ms
constexpr uint32_t HIDE_FRAME = 75;
constexpr uint32_t WITHIN_FRAMES = 330;  // 11 s after the player hid
constexpr float HIDDEN_X = 62.0f, HIDDEN_Z = -42.0f;

// The steps a soldier takes against a target it lost sight of.
constexpr const char* LOST_TARGET_ROWS[] = {
    "go_to_believed_location_action",
    "go_to_ally_with_los_action",
    "cover_last_location_action",
    "guard_last_location_action",
    "hold_position_action",
    "hold_position_cover_action",
    "sidestep_action",
    "hold_stairwell_cover_action",
};

enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_ADOPTED,       // the first frame from the target frame on whose goal is kill enemy (0: none)
  NOTE_HIDDEN,        // the player was moved behind the house
  NOTE_FIRST_FRAME,   // the first frame a soldier's plan held a lost-target step (0: never)
  NOTE_FIRST_ROW,     // which of LOST_TARGET_ROWS, + 1
  NOTE_PLAN_HASH,     // the soldiers' plans frame by frame, hashed
  NOTE_PLAN_CHANGES,  // frames on which some soldier's plan differed from the frame before
  NOTE_PLAYER_ALIVE,  // at the end
};

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;  // the demo guard, found near its place before it moves
uint32_t g_hash = 2166136261u;
uint32_t g_last_frame_hash = 0;

void mix(uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    g_hash ^= (v >> (8 * i)) & 0xffu;
    g_hash *= 16777619u;
  }
}

// The index of a lost-target step among LOST_TARGET_ROWS, -1 for another action.
int lost_target_row(const ai_action* a) {
  for (int i = 0; i < static_cast<int>(std::size(LOST_TARGET_ROWS)); ++i)
    if (a && a == ai_row_action(LOST_TARGET_ROWS[i])) return i;
  return -1;
}

// The registry row of an action (-1 none): stable across runs, unlike its address.
int row_index(const ai_action* a) {
  const ai_action_registry& table = ai_actions();
  for (int i = 0; i < table.count; ++i)
    if (table.actions[i] == a) return i;
  return -1;
}

void plan_the_fight(npc* n, player* p) {
  g_demo.notes[NOTE_GUARD_FOUND] = 1;
  demo_npc_targets_player(n, p);
  ai_planner_state& planner = n->ai_info->planner;
  ai_planner_set_lock(&planner, false);
  planner.flags |= AI_PLANNER_REEVALUATE;
  ai_replan(&planner);
}

// The guard fights the player once its reaction to the first sight is over.
void note_the_fight(npc* n) {
  if (!g_demo.notes[NOTE_ADOPTED] && n->ai_info->planner.current_goal == ai_goal_of_class("kill_enemy_goal"))
    g_demo.notes[NOTE_ADOPTED] = static_cast<int32_t>(g_frame);
}

void hide(player* p) {
  float y = p->position.y;
  terrain_height_at(HIDDEN_X, HIDDEN_Z, false, &y, nullptr);
  p->set_transform(vector3{HIDDEN_X, y, HIDDEN_Z}, p->orientation, true);
  g_demo.notes[NOTE_HIDDEN] = 1;
}

// Each soldier's plan this frame into the hash; the first lost-target step noted.
void visit(npc* n, void* user) {
  auto* frame_hash = static_cast<uint32_t*>(user);
  if (!n->ai_info || n->is_dead()) return;
  const ai_planner_state& planner = n->ai_info->planner;
  mix(n->handle);
  for (int i = 0; i < ai_plan_length(&planner); ++i) {
    const ai_action* step = ai_plan_action_at(&planner, i);
    mix(static_cast<uint32_t>(row_index(step)));
    *frame_hash = *frame_hash * 31u + static_cast<uint32_t>(row_index(step)) + n->handle;
    const int row = lost_target_row(step);
    if (row >= 0 && g_demo.notes[NOTE_FIRST_FRAME] == 0 && g_frame > HIDE_FRAME) {
      g_demo.notes[NOTE_FIRST_FRAME] = static_cast<int32_t>(g_frame);
      g_demo.notes[NOTE_FIRST_ROW] = row + 1;
    }
  }
}

void observe(float) {
  ++g_frame;
  if (g_guard == OBJECT_HANDLE_NONE)
    if (npc* found = demo_guard()) g_guard = found->handle;
  npc* guard = npc_from_handle(g_guard);
  player* p = local_player_get();
  if (!guard || !guard->ai_info || !p) return;
  if (g_frame == TARGET_FRAME) plan_the_fight(guard, p);
  if (g_frame == HIDE_FRAME) hide(p);
  if (g_frame < TARGET_FRAME) return;
  note_the_fight(guard);
  mix(g_frame);
  uint32_t frame_hash = 0;
  npcs_for_each(visit, &frame_hash);
  if (frame_hash != g_last_frame_hash) ++g_demo.notes[NOTE_PLAN_CHANGES];
  g_last_frame_hash = frame_hash;
  g_demo.notes[NOTE_PLAN_HASH] = static_cast<int32_t>(g_hash);
  g_demo.notes[NOTE_PLAYER_ALIVE] = !p->is_dead();
}

TEST_F(demo_game, soldiers_that_lose_sight_of_the_player_behind_the_house_search_or_hold_and_two_runs_agree) {
  frame_time_us_ = 33333;
  const demo_result first = run(nullptr, FRAMES, observe);
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(first.notes[NOTE_GUARD_FOUND], 1);
  EXPECT_GE(first.notes[NOTE_ADOPTED], static_cast<int32_t>(TARGET_FRAME)) << "the guard fights the player first";
  EXPECT_LE(first.notes[NOTE_ADOPTED], static_cast<int32_t>(TARGET_FRAME + REACTION_FRAMES))
      << "once its reaction to the first sight is over";
  ASSERT_EQ(first.notes[NOTE_HIDDEN], 1);
  ASSERT_GT(first.notes[NOTE_FIRST_FRAME], 0) << "no soldier searched for or held against the hidden player; "
                                              << first.notes[NOTE_PLAN_CHANGES] << " plan changes";
  EXPECT_LE(first.notes[NOTE_FIRST_FRAME], static_cast<int32_t>(HIDE_FRAME + WITHIN_FRAMES))
      << "step " << LOST_TARGET_ROWS[first.notes[NOTE_FIRST_ROW] - 1];
  const demo_result second = run(nullptr, FRAMES, observe);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.notes[NOTE_ADOPTED], first.notes[NOTE_ADOPTED]);
  EXPECT_EQ(second.notes[NOTE_FIRST_FRAME], first.notes[NOTE_FIRST_FRAME]);
  EXPECT_EQ(second.notes[NOTE_FIRST_ROW], first.notes[NOTE_FIRST_ROW]);
  EXPECT_EQ(second.notes[NOTE_PLAN_CHANGES], first.notes[NOTE_PLAN_CHANGES]);
  EXPECT_EQ(second.notes[NOTE_PLAN_HASH], first.notes[NOTE_PLAN_HASH]) << "the same plans at the same frames";
}

}  // namespace
}  // namespace lost_target_game
