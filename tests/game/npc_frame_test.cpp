// Fifty non-player characters in the running demo, destroyed inside each human pass that may
// destroy one (zone not loaded, a dead body flagged for destruction, the end of a destroying fade,
// a dead body cleared away): no walk breaks, none is left being destroyed once the pending pass has
// run, and every one of them goes.
#include <algorithm>

#include "characters/anim_player.h"
#include "characters/human_passes.h"
#include "characters/npc.h"
#include "physics/character_proxy.h"
#include "tests/game/demo_game.h"
#include "world/camera_position.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr uint32_t FRAMES = 600;
constexpr int PLACED = 50;
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t KILL_FRAME = 20;
constexpr int NOTE_PLACED = 0, NOTE_ACTIVE = 1, NOTE_LEFT = 2, NOTE_LINGERING = 3, NOTE_BOUND = 4;

// What stands in for each character's instance: a rig for its animation player and a body.
struct stand_in {
  object_handle handle = OBJECT_HANDLE_NONE;
  anim_player player;
  character_controller body{};
  int fate = 0;
};
stand_in g_placed[PLACED];
anim_rig g_rig;
uint32_t g_frame = 0;

npc* place_one(const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  world& w = world_main();
  return static_cast<npc*>(object_create(&w, object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
}

void place_all() {
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&g_rig, pose);
  const vector3 centre = world_main().stream_position;
  for (int i = 0; i < PLACED; ++i) {
    const vector3 at{centre.x + static_cast<float>(i % 10) * 2.0f, centre.y + 1.0f,
                     centre.z + static_cast<float>(i / 10) * 2.0f};
    npc* n = place_one(at);
    if (!n) continue;
    stand_in& s = g_placed[i];
    s.handle = n->handle;
    s.fate = i % 4;
    if (anim_player_bind(&s.player, &g_rig)) g_demo.notes[NOTE_BOUND]++;
    n->anim = &s.player;
    n->controller = &s.body;
    g_demo.notes[NOTE_PLACED]++;
  }
}

// A place inside the grid whose cell has no zone (the demo loads only the cells around its scene).
vector3 unzoned_place() {
  const world& w = world_main();
  for (int column = 0; column < 16; ++column) {
    for (int row = 0; row < 16; ++row) {
      const vector3 at{-4088.0f + (column + 0.5f) * 511.0f, 10.0f, 4088.0f - (row + 0.5f) * 511.0f};
      if (!zone_from_position(&w, at)) return at;
    }
  }
  return {};
}

// Each character meets one of the four ends; a fifth of them is also killed by a pending kill.
void doom(npc* n, int fate) {
  switch (fate) {
    case 0:  // it stands where no zone is loaded
      n->position = unzoned_place();
      break;
    case 1:  // dead, destroyed by its think update
      n->hit_points = 0.0f;
      n->human_flags[3] |= HUMAN_F3_DESTROY_DEAD;
      break;
    case 2:  // the end of a destroying fade
      human_fade_out(n, 300, true);
      break;
    default:  // a dead body whose time is up: cleared away with a fade
      n->hit_points = 0.0f;
      n->human_flags[1] |= HUMAN_F1_BODY_CLEARABLE;
      timestamp_set(n->status.timers[HUMAN_STATUS_BODY_TIMER], 0);
      break;
  }
}

// Gives back what a destroyed character's stand-in held.
void release_gone() {
  for (stand_in& s : g_placed) {
    if (s.handle == OBJECT_HANDLE_NONE || object_from_handle_any(&world_main(), s.handle)) continue;
    anim_player_unbind(&s.player);
    s.handle = OBJECT_HANDLE_NONE;
  }
}

void after_pending(float) {
  int lingering = 0;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i)
    if (w.objects[list.items[i]]->is_being_destroyed()) ++lingering;
  g_demo.notes[NOTE_LINGERING] = std::max(g_demo.notes[NOTE_LINGERING], lingering);
  release_gone();
}

void observe(float) {
  ++g_frame;
  if (g_frame == 1) world_pass_add(WORLD_PASS_CHECKPOINT, "npc test after pending", after_pending);
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame == KILL_FRAME) {
    int active = 0;
    for (stand_in& s : g_placed) {
      npc* n = npc_from_handle(s.handle);
      if (!n) continue;
      if (n->human_flags[1] & HUMAN_F1_ACTIVE) ++active;
      doom(n, s.fate);
    }
    g_demo.notes[NOTE_ACTIVE] = active;
  }
  if (g_frame == FRAMES - 1) {
    int left = 0;
    for (stand_in& s : g_placed) left += npc_from_handle(s.handle) ? 1 : 0;
    g_demo.notes[NOTE_LEFT] = left;
  }
}

TEST_F(demo_game, characters_destroyed_inside_the_passes_all_go_and_break_no_walk) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_PLACED], PLACED);
  EXPECT_EQ(r.notes[NOTE_BOUND], PLACED);
  EXPECT_EQ(r.notes[NOTE_ACTIVE], PLACED) << "with a rig and a body every one is driven through the frame";
  EXPECT_EQ(r.notes[NOTE_LEFT], 0);
  EXPECT_EQ(r.notes[NOTE_LINGERING], 0) << "a character being destroyed outlived the pending pass";
}

}  // namespace
