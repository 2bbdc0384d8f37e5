// Four guards placed in the running demo ahead of the player: their awareness senses the player
// through the pair table (a few rays a frame, the line found clear), and once the sighting is
// reported (what the sight reaction will do) the player becomes each guard's target and stays it;
// at exit every awareness entry is back in its pool and the pair table is empty.
#include <algorithm>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/los_table.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/planner_types.h"
#include "characters/anim_player.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/character_proxy.h"
#include "tests/game/demo_game.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace awareness_game {
namespace {

constexpr uint32_t FRAMES = 150;
constexpr int PLACED = 4;
constexpr uint32_t PLACE_FRAME = 5;
enum note : int {
  NOTE_PLACED,
  NOTE_SENSED,       // guards with a clear cached line to the player
  NOTE_TARGETING,    // guards whose target is the player (most in a frame)
  NOTE_KEPT_FRAMES,  // frames after the first report in which every reported guard kept it
  NOTE_REPORTED,     // guards whose report was taken
  NOTE_LOST,         // frames in which a reported guard had lost the player as its target
  NOTE_MOST_RAYS,    // rays cast in one frame
  NOTE_POOL_BEFORE,
  NOTE_POOL_AFTER,
  NOTE_PAIRS_AFTER,
  NOTE_LOCATED,  // guards with an "enemy location" fact about the player
};

class idle_action : public ai_action {
 public:
  idle_action() : ai_action("idle", {}, ai_world_state_from_bit(WS_IDLE)) {}
  int base_cost(npc*, const ai_goal_context&) override { return 1; }
  int update(npc*) override { return AI_STATUS_RUNNING; }
};

class idle_goal : public ai_goal {
 public:
  idle_goal() : ai_goal("idle", ai_world_state_from_bit(WS_IDLE)) {}
  int evaluate(npc*, const ai_world_state&) override { return 0; }
};

struct stand_in {
  object_handle handle = OBJECT_HANDLE_NONE;
  anim_player player;
  character_controller body{};
  bool reported = false;
};
stand_in g_placed[PLACED];
anim_rig g_rig;
uint32_t g_frame = 0;
int64_t g_rays = 0;

void place_all() {
  const player* p = local_player_get();
  if (!p) return;
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&g_rig, pose);
  for (int i = 0; i < PLACED; ++i) {
    prop_block block;
    // In a row 12 m behind the player's z, facing +z towards it.
    float xyz[3] = {p->position.x - 3.0f + 2.0f * static_cast<float>(i), p->position.y + 0.5f, p->position.z - 12.0f};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
    auto* n =
        static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!n) continue;
    stand_in& s = g_placed[i];
    s.handle = n->handle;
    anim_player_bind(&s.player, &g_rig);
    n->anim = &s.player;
    n->controller = &s.body;
    n->next_inventory_entry = nullptr;
    g_demo.notes[NOTE_PLACED]++;
  }
}

void observe(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  const int64_t rays = ai_los_rays_cast();
  g_demo.notes[NOTE_MOST_RAYS] = std::max<int32_t>(g_demo.notes[NOTE_MOST_RAYS], int32_t(rays - g_rays));
  g_rays = rays;
  player* p = local_player_get();
  if (!p) return;
  int sensed = 0, targeting = 0, located = 0, lost = 0;
  for (stand_in& s : g_placed) {
    npc* n = npc_from_handle(s.handle);
    if (!n || !n->ai_info) continue;
    ai_awareness* a = &n->ai_info->awareness;
    ai_los_result r;
    const bool clear = ai_los_result_find(n->handle, p->handle, &r) && (r.flags & 1);
    sensed += clear ? 1 : 0;
    // The sight reaction's part: a clear line to a hostile human is reported as a sighting.
    if (clear && !s.reported) s.reported = ai_see_enemy_default(a, p, true) != nullptr;
    targeting += n->status.target == p->handle ? 1 : 0;
    located += ai_awareness_find_object(a, p, AI_AW_ENEMY_LOCATION) ? 1 : 0;
    lost += s.reported && n->status.target != p->handle ? 1 : 0;
  }
  g_demo.notes[NOTE_SENSED] = std::max(g_demo.notes[NOTE_SENSED], sensed);
  g_demo.notes[NOTE_TARGETING] = std::max(g_demo.notes[NOTE_TARGETING], targeting);
  g_demo.notes[NOTE_LOCATED] = std::max(g_demo.notes[NOTE_LOCATED], located);
  const int reported = int(std::count_if(g_placed, g_placed + PLACED, [](const stand_in& s) { return s.reported; }));
  g_demo.notes[NOTE_REPORTED] = reported;
  if (reported > 0 && lost == 0) g_demo.notes[NOTE_KEPT_FRAMES]++;
  g_demo.notes[NOTE_LOST] += lost > 0 ? 1 : 0;
}

void before() {
  static idle_action action;
  static idle_goal goal;
  g_demo.notes[NOTE_POOL_BEFORE] = ai_awareness_pool_free_count();
}

void after() {
  g_demo.notes[NOTE_POOL_AFTER] = ai_awareness_pool_free_count();
  g_demo.notes[NOTE_PAIRS_AFTER] = ai_los_requests_used() + ai_los_results_used();
}

TEST_F(demo_game, guards_sense_the_player_through_the_pair_table_and_keep_it_as_their_target) {
  before_run_ = before;
  after_run_ = after;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], PLACED);
  EXPECT_EQ(r.notes[NOTE_SENSED], PLACED) << "every guard found a clear line to the player";
  EXPECT_GE(r.notes[NOTE_MOST_RAYS], 1);
  EXPECT_LE(r.notes[NOTE_MOST_RAYS], AI_LOS_RAYS_MAX);
  EXPECT_EQ(r.notes[NOTE_REPORTED], PLACED);
  EXPECT_EQ(r.notes[NOTE_TARGETING], PLACED);
  EXPECT_EQ(r.notes[NOTE_LOCATED], PLACED);
  EXPECT_EQ(r.notes[NOTE_LOST], 0) << "no guard dropped the player once it was reported";
  EXPECT_GE(r.notes[NOTE_KEPT_FRAMES], 100);
  EXPECT_EQ(r.notes[NOTE_POOL_AFTER], AI_AWARENESS_POOL_SIZE);
  EXPECT_EQ(r.notes[NOTE_PAIRS_AFTER], 0);
}

}  // namespace
}  // namespace awareness_game
