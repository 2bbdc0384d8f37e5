// Three VIZ soldiers west of the player, each with a cover node a few metres toward the player that
// faces him: made to target the player (a Korid), they plan "kill enemy" through the real cover
// actions, go to three different nodes, take cover (hidden: the cover move 16 or 18), step out (20 to 23)
// and fire from there. No frame runs more than three cover searches.
#include <cmath>
#include <cstring>

#include "ai/combat/cover_search.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"

namespace cover_soldiers_game {
namespace {

constexpr uint32_t PLACE_FRAME = 1;
constexpr uint32_t TARGET_FRAME = 30;
constexpr uint32_t FRAMES = 600;  // 20 s at 30 frames a second
constexpr int64_t FRAME_US = 33333;
constexpr int SOLDIERS = 3;
constexpr float SOLDIER_WEST = 22.0f;  // metres west of the player
constexpr float NODE_AHEAD = 4.0f;     // the node between the soldier and the player
constexpr float SPACING = 8.0f;        // between the soldiers, north to south

enum note : int {
  NOTE_PLACED,
  NOTE_NODES,
  NOTE_TARGETED,
  NOTE_MAX_SEARCHES,  // the most cover searches one frame ran
  NOTE_SEARCHES,
  NOTE_FRAMES_AT_LIMIT,
  NOTE_NODE = 8,           // 3: the index (1..3) of the node each soldier stood in cover at, 0 none
  NOTE_HIDDEN = 11,        // 3: first frame in sub-state 16 or 18
  NOTE_STEPPED = 14,       // 3: first frame in 20..23 after hiding
  NOTE_FIRED = 17,         // 3: rounds fired while at its node in cover
  NOTE_COVER_FRAMES = 20,  // 3
};

object_handle g_soldier[SOLDIERS] = {};
object_handle g_node[SOLDIERS] = {};
uint32_t g_frame = 0;
int32_t g_magazine[SOLDIERS] = {-1, -1, -1};
int64_t g_searches = 0;

vector3 soldier_place(const player* p, int i) {
  return p->position + vector3{-SOLDIER_WEST, 0.5f, (static_cast<float>(i) - 1.0f) * SPACING};
}

void place(player* p) {
  int32_t* notes = g_demo.notes;
  for (int i = 0; i < SOLDIERS; ++i) {
    const vector3 at = soldier_place(p, i);
    g_soldier[i] = demo_guard_place(at);
    if (npc_from_handle(g_soldier[i])) ++notes[NOTE_PLACED];
    vector3 node_at = at + vector3{NODE_AHEAD, 0.0f, 0.0f};
    node_at.y = p->position.y;
    const float yaw = std::atan2(p->position.x - node_at.x, p->position.z - node_at.z);
    if (cover_node* c = cover_scene_place(&world_main(), nullptr, node_at, yaw, 0, COVER_FIRE_RIGHT)) {
      g_node[i] = c->handle;
      ++notes[NOTE_NODES];
    }
  }
}

void target_player(npc* n, player* p) {
  demo_npc_targets_player(n, p);
  ai_planner_state& planner = n->ai_info->planner;
  ai_planner_set_lock(&planner, false);
  planner.flags |= AI_PLANNER_REEVALUATE;
  ++g_demo.notes[NOTE_TARGETED];
}

int node_index(const npc* n) {
  const object* node = human_get_cover_node(const_cast<npc*>(n));
  for (int i = 0; node && i < SOLDIERS; ++i)
    if (g_node[i] == node->handle) return i + 1;
  return 0;
}

void watch(int i, npc* n) {
  int32_t* notes = g_demo.notes;
  const bool in_cover = n->movement_state == HUMAN_ACTION_COVER && node_index(n) != 0;
  if (in_cover) {
    ++notes[NOTE_COVER_FRAMES + i];
    notes[NOTE_NODE + i] = node_index(n);
    const int sub = n->move_kind;
    if ((sub == HUMAN_COVER_MOVE_RIGHT || sub == HUMAN_COVER_MOVE_LEFT) && notes[NOTE_HIDDEN + i] == 0)
      notes[NOTE_HIDDEN + i] = static_cast<int32_t>(g_frame);
    if (sub >= HUMAN_COVER_MOVE_STEP_OUT && sub <= HUMAN_COVER_MOVE_POP_UP + 1 && notes[NOTE_HIDDEN + i] != 0 &&
        notes[NOTE_STEPPED + i] == 0)
      notes[NOTE_STEPPED + i] = static_cast<int32_t>(g_frame);
  }
  human_weapon_view v;
  if (!human_weapon_view_of(n, &v)) return;
  if (in_cover && g_magazine[i] >= 0 && v.magazine_rounds < g_magazine[i])
    notes[NOTE_FIRED + i] += g_magazine[i] - v.magazine_rounds;
  g_magazine[i] = v.magazine_rounds;
}

void observe(float) {
  ++g_frame;
  player* p = local_player_get();
  if (!p) return;
  // The player stands his ground through the fight.
  p->hit_points = static_cast<float>(p->max_hit_points);
  if (g_frame == PLACE_FRAME) place(p);
  const ai_cover_search_stats& stats = ai_cover_search_stats_get();
  g_demo.notes[NOTE_MAX_SEARCHES] =
      std::max(g_demo.notes[NOTE_MAX_SEARCHES], static_cast<int32_t>(stats.searches - g_searches));
  g_searches = stats.searches;
  g_demo.notes[NOTE_SEARCHES] = static_cast<int32_t>(stats.searches);
  g_demo.notes[NOTE_FRAMES_AT_LIMIT] = static_cast<int32_t>(stats.frames_at_limit);
  for (int i = 0; i < SOLDIERS; ++i) {
    npc* n = npc_from_handle(g_soldier[i]);
    if (!n || !n->ai_info) continue;
    if (g_frame == TARGET_FRAME) target_player(n, p);
    if (g_frame >= TARGET_FRAME) watch(i, n);
  }
}

class cover_soldiers_game_test : public demo_game {
 protected:
  cover_soldiers_game_test() { frame_time_us_ = FRAME_US; }
};

TEST_F(cover_soldiers_game_test, three_soldiers_take_three_nodes_hide_step_out_and_fire_from_cover) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], SOLDIERS);
  ASSERT_EQ(r.notes[NOTE_NODES], SOLDIERS);
  ASSERT_EQ(r.notes[NOTE_TARGETED], SOLDIERS);
  bool used[SOLDIERS + 1] = {};
  for (int i = 0; i < SOLDIERS; ++i) {
    const int node = r.notes[NOTE_NODE + i];
    EXPECT_NE(node, 0) << "soldier " << i << " took cover at a node; cover frames " << r.notes[NOTE_COVER_FRAMES + i];
    EXPECT_FALSE(used[node]) << "soldier " << i << " shares node " << node;
    used[node] = node != 0;
    EXPECT_GT(r.notes[NOTE_HIDDEN + i], 0) << "soldier " << i << " hid (16 or 18)";
    EXPECT_GT(r.notes[NOTE_STEPPED + i], r.notes[NOTE_HIDDEN + i]) << "soldier " << i << " stepped out (20..23)";
    EXPECT_GT(r.notes[NOTE_FIRED + i], 0) << "soldier " << i << " fired from cover";
  }
  EXPECT_GT(r.notes[NOTE_SEARCHES], 0);
  EXPECT_LE(r.notes[NOTE_MAX_SEARCHES], COVER_SEARCHES_PER_FRAME);
}

}  // namespace
}  // namespace cover_soldiers_game
