// A VIZ soldier placed in the running demo 30 m from the player, facing it: the sight reaction
// makes the player its target within one sensing period of the clear line, and once it has, the
// enemy shout the test posts from it tells the two soldiers beside it (facing away) of the player.
#include <algorithm>

#include "ai/npc_ai_info.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/los_table.h"
#include "characters/anim_player.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/character_proxy.h"
#include "tests/game/demo_game.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace alerts_game {
namespace {

constexpr uint32_t FRAMES = 120;
constexpr int PLACED = 3;
constexpr uint32_t PLACE_FRAME = 5;
constexpr int32_t SENSE_FRAMES = 25;     // the slow sensing period (800 ms) at 30 frames a second
constexpr int32_t PAIR_PASS_FRAMES = 1;  // a new pair is cast on the pair table's next pass
enum note : int {
  NOTE_PLACED,
  NOTE_CLEAR_FRAME,   // the first frame with a clear cached line from the soldier to the player
  NOTE_TARGET_FRAME,  // the first frame with the player as its target
  NOTE_SHOUT_FRAME,   // the frame the enemy shout was posted
  NOTE_KNEW_BEFORE,   // soldiers beside it that knew the player before the shout
  NOTE_LEARNED,       // soldiers beside it that knew the player after the shout's drain
  NOTE_FIRST_CONTACT,
};

struct stand_in {
  object_handle handle = OBJECT_HANDLE_NONE;
  anim_player player;
  character_controller body{};
};
stand_in g_placed[PLACED];
anim_rig g_rig;
uint32_t g_frame = 0;

npc* place(const vector3& at, bool facing_away) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  auto* n = static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (!n) return nullptr;
  if (facing_away) {
    n->orientation.forward = {0.0f, 0.0f, -1.0f};
    n->orientation.right = {-1.0f, 0.0f, 0.0f};
  }
  return n;
}

void place_all() {
  const player* p = local_player_get();
  if (!p) return;
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&g_rig, pose);
  const vector3 base{p->position.x, p->position.y + 0.5f, p->position.z - 30.0f};
  const vector3 spots[PLACED] = {base, base + vector3{8.0f, 0.0f, -4.0f}, base + vector3{-8.0f, 0.0f, -4.0f}};
  for (int i = 0; i < PLACED; ++i) {
    npc* n = place(spots[i], i > 0);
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

bool knows(const npc* n, const player* p) {
  return n && n->ai_info && ai_awareness_find_entry(&n->ai_info->awareness, p->handle, AI_AW_ENEMY_EXISTS);
}

void observe(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  player* p = local_player_get();
  npc* soldier = npc_from_handle(g_placed[0].handle);
  if (!p || !soldier || !soldier->ai_info) return;
  ai_los_result r;
  if (!g_demo.notes[NOTE_CLEAR_FRAME] && ai_los_result_find(soldier->handle, p->handle, &r) && (r.flags & 1))
    g_demo.notes[NOTE_CLEAR_FRAME] = int32_t(g_frame);
  if (!g_demo.notes[NOTE_TARGET_FRAME] && soldier->status.target == p->handle) {
    g_demo.notes[NOTE_TARGET_FRAME] = int32_t(g_frame);
    g_demo.notes[NOTE_FIRST_CONTACT] =
        ai_awareness_find_entry(&soldier->ai_info->awareness, p->handle, AI_AW_FIRST_CONTACT) != nullptr;
  }
  if (g_demo.notes[NOTE_TARGET_FRAME] && !g_demo.notes[NOTE_SHOUT_FRAME]) {
    for (int i = 1; i < PLACED; ++i) g_demo.notes[NOTE_KNEW_BEFORE] += knows(npc_from_handle(g_placed[i].handle), p);
    if (alert_shout_enemy_post(soldier, p->handle)) g_demo.notes[NOTE_SHOUT_FRAME] = int32_t(g_frame);
  } else if (g_demo.notes[NOTE_SHOUT_FRAME] && uint32_t(g_demo.notes[NOTE_SHOUT_FRAME]) + 1 == g_frame) {
    for (int i = 1; i < PLACED; ++i) g_demo.notes[NOTE_LEARNED] += knows(npc_from_handle(g_placed[i].handle), p);
  }
}

TEST_F(demo_game, a_soldier_that_sees_the_player_targets_it_and_its_shout_tells_the_others) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], PLACED);
  ASSERT_GT(r.notes[NOTE_CLEAR_FRAME], 0) << "the pair table found the line clear";
  ASSERT_GT(r.notes[NOTE_TARGET_FRAME], 0) << "the sight reaction took the player as target";
  EXPECT_LE(r.notes[NOTE_TARGET_FRAME] - r.notes[NOTE_CLEAR_FRAME], SENSE_FRAMES);
  // From its placement: one sensing (which asks for the line) and the pair table's next pass.
  EXPECT_LE(r.notes[NOTE_TARGET_FRAME] - int32_t(PLACE_FRAME), SENSE_FRAMES + PAIR_PASS_FRAMES);
  EXPECT_EQ(r.notes[NOTE_FIRST_CONTACT], 1);
  ASSERT_GT(r.notes[NOTE_SHOUT_FRAME], 0);
  EXPECT_EQ(r.notes[NOTE_KNEW_BEFORE], 0) << "the soldiers facing away had not seen the player";
  EXPECT_EQ(r.notes[NOTE_LEARNED], PLACED - 1);
}

}  // namespace
}  // namespace alerts_game
