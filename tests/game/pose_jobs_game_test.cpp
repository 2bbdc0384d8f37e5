// A hundred non-player characters of the demo type walking in the running demo, the zone's own
// among them: the pose of each is asked of the animation jobs once a frame, the jobs are awaited
// before the locomotion pass reads them (no player is still owned by a job afterwards), and the bone
// matrices come out the same whether the jobs run on the workers or on the main thread.
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/human_anim.h"
#include "characters/human_controller_pass.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "characters/human_passes.h"
#include "characters/human_pose_schedule.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 150;
constexpr int PLACED = 100;
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t COUNT_FROM = 80;  // the world has streamed them in
constexpr int NOTE_PLACED = 0, NOTE_POSED = 1, NOTE_FRAMES = 2, NOTE_POSES = 3, NOTE_OWNED = 4, NOTE_SUM = 5,
              NOTE_JOBS_OFF = 6, NOTE_MOVED = 7, NOTE_TWICE = 8, NOTE_MISSED = 9, NOTE_ACTIVE = 10,
              NOTE_WITH_BONES = 11;

object_handle g_handles[PLACED];
vector3 g_start[PLACED];
int g_poses_before[PLACED];
uint32_t g_frame = 0;
bool g_jobs_off = false;

int player_of(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->player : -1;
}

npc* place_one(const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  world& w = world_main();
  return static_cast<npc*>(object_create(&w, object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
}

// The hundred walkers: the characters the demo zone already holds walk with them (they hold the
// same pools), and the test places the rest.
void place_all() {
  int zone_npcs = 0;
  npcs_for_each(
      [](npc* n, void* user) {
        int& count = *static_cast<int*>(user);
        if (count < PLACED) g_handles[count++] = n->handle;
      },
      &zone_npcs);
  const vector3 centre = world_main().stream_position;
  for (int i = 0; i < PLACED; ++i) {
    const vector3 at{centre.x + static_cast<float>(i % 10) * 1.5f - 7.0f, centre.y + 0.5f,
                     centre.z + static_cast<float>(i / 10) * 1.5f - 7.0f};
    npc* n = i < zone_npcs ? npc_from_handle(g_handles[i]) : place_one(at);
    g_handles[i] = n ? n->handle : OBJECT_HANDLE_NONE;
    if (!n) continue;
    // The human's object operations made its character instance and streamed it in (rig,
    // animation player, skin and body) where the library's pools had room.
    if (!human_instance_of(n)) continue;
    n->human_flags[0] |= HUMAN_F0_FULL_ANIM_LOD;
    n->script_control = NPC_SCRIPT_CONTROL;  // the scene walks them, not their planners
    g_start[i] = n->position;
    g_demo.notes[NOTE_PLACED]++;
  }
}

// Every placed character walks ahead; the poses asked are counted from a few frames on.
void before_think(float) {
  ++g_frame;
  if (g_frame == 1 && g_jobs_off) anim_jobs_set_enabled(false);
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame < PLACE_FRAME) return;
  for (object_handle handle : g_handles) {
    npc* n = npc_from_handle(handle);
    if (!n) continue;
    n->move_direction = {0.0f, 0.0f, 1.0f};
    n->desired_speed = 3.0f;
  }
}

// After the physics step: what the frame's jobs left. The last frame's findings stand.
void observe(float) {
  if (g_frame < COUNT_FROM) return;
  const bool first = g_demo.notes[NOTE_FRAMES]++ == 0;
  int posed = 0, poses = 0, moved = 0, thinking = 0, with_bones = 0;
  double sum = 0.0;
  for (int i = 0; i < PLACED; ++i) {
    npc* n = npc_from_handle(g_handles[i]);
    const int player = n ? player_of(n) : -1;
    if (player < 0) continue;
    ++posed;
    const anim_player_record* r = anim_player_resolve(player);
    if (r && r->job_owned) g_demo.notes[NOTE_OWNED]++;
    const int asked = n->loco.poses_asked - g_poses_before[i];
    g_poses_before[i] = n->loco.poses_asked;
    if (first) continue;
    poses += asked;
    if (asked > 1) g_demo.notes[NOTE_TWICE]++;
    const bool active = (n->human_flags[1] & HUMAN_F1_ACTIVE) != 0;
    if (active) ++thinking;
    // Posed this frame: the pose was needed (the bone block could be had) and not skipped.
    const bool needed = (n->human_flags[1] & HUMAN_F1_POSE_NEEDED) != 0 && n->loco.skipped_frames == 0;
    if (active && needed && asked != 1) g_demo.notes[NOTE_MISSED]++;
    if (needed) ++with_bones;
    if (n->position.z - g_start[i].z > 0.05f) ++moved;
    matrix43* model = nullptr;
    if (!anim_player_get_model_matrices(player, &model) || !model) continue;
    for (int b = 0; b < anim_player_get_bone_count(player); ++b)
      sum += std::fabs(model[b].position.x) + std::fabs(model[b].position.y) + std::fabs(model[b].orientation.up.z);
  }
  // The local player's bone block comes from the same pool.
  if (const player* p = local_player_get())
    if ((p->human_flags[1] & HUMAN_F1_POSE_NEEDED) && p->loco.skipped_frames == 0) ++with_bones;
  g_demo.notes[NOTE_POSED] = posed;
  g_demo.notes[NOTE_ACTIVE] = thinking;
  g_demo.notes[NOTE_WITH_BONES] = with_bones;
  g_demo.notes[NOTE_POSES] += poses;
  g_demo.notes[NOTE_SUM] = static_cast<int32_t>(std::lround(sum * 1000.0));
  g_demo.notes[NOTE_JOBS_OFF] = anim_jobs_enabled() ? 0 : 1;
  g_demo.notes[NOTE_MOVED] = moved;
}

void observer_passes(float t) {
  static bool added = false;
  if (!added) added = world_pass_add(WORLD_PASS_PLAYERS, "test walkers", before_think);
  observe(t);
}

TEST_F(demo_game, a_hundred_walkers_are_posed_once_a_frame_by_their_jobs_and_alike_without_workers) {
  g_jobs_off = false;
  const demo_result on = run(nullptr, FRAMES, observer_passes);
  ASSERT_EQ(on.exit_code, 0);
  EXPECT_EQ(on.notes[NOTE_PLACED], PLACED);
  // The library's pools give about eighty characters of the demo rig a player with a skin; the
  // others stand without one.
  EXPECT_GE(on.notes[NOTE_POSED], 70) << "characters with an animation player";
  EXPECT_EQ(on.notes[NOTE_ACTIVE], on.notes[NOTE_POSED]);
  // The large bone pool holds the bone blocks of forty characters of the demo rig a frame, less
  // the block the demo walker's rig takes.
  EXPECT_GE(on.notes[NOTE_WITH_BONES], 39) << "characters posed in the last frame";
  EXPECT_EQ(on.notes[NOTE_OWNED], 0) << "a player was still owned by a job after the locomotion pass";
  ASSERT_GT(on.notes[NOTE_FRAMES], 60);
  EXPECT_GT(on.notes[NOTE_POSES], on.notes[NOTE_FRAMES]) << "poses asked of the jobs";
  EXPECT_EQ(on.notes[NOTE_TWICE], 0) << "a character was posed twice in a frame";
  EXPECT_EQ(on.notes[NOTE_MISSED], 0) << "a character not hidden missed its frame\'s pose";
  EXPECT_EQ(on.notes[NOTE_MOVED], on.notes[NOTE_POSED]) << "the walkers moved on their bodies";
  g_jobs_off = true;
  const demo_result off = run(nullptr, FRAMES, observer_passes);
  ASSERT_EQ(off.exit_code, 0);
  EXPECT_EQ(off.notes[NOTE_JOBS_OFF], 1);
  EXPECT_EQ(off.notes[NOTE_POSES], on.notes[NOTE_POSES]);
  EXPECT_NE(on.notes[NOTE_SUM], 0);
  EXPECT_EQ(off.notes[NOTE_SUM], on.notes[NOTE_SUM]) << "the job switch changed the matrices";
}

}  // namespace
