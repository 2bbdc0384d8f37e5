// Non-player characters sent along paths across the demo terrain: each walks or runs there with
// the base state of its speed and stops within the arrival radius of its target.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/anim/anim_controller.h"
#include "characters/anim_player.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 520;
constexpr uint32_t PLACE_FRAME = 5;
// They are placed a little above the ground, and sent off once every one of them stands on it.
constexpr float DROP_HEIGHT = 0.1f;
constexpr int WALKERS = 2;
// The demo's clips carry the walker about 0.15 m and the runner about 0.4 m a second.
constexpr float DISTANCES[WALKERS] = {1.5f, 2.0f};
constexpr int SUB_STATES[WALKERS] = {HUMAN_SUB_WALK, HUMAN_SUB_RUN};
const char* const BASE_STATES[WALKERS] = {"walk", "run"};
// Notes per walker, at walker x NOTE_STRIDE.
constexpr int NOTE_STRIDE = 8;
constexpr int NOTE_PLACED = 0, NOTE_STARTED = 1, NOTE_BASE_SEEN = 2, NOTE_ARRIVED_FRAME = 3, NOTE_MISS_MM = 4,
              NOTE_RADIUS_MM = 5, NOTE_TRAVELLED_MM = 6, NOTE_START_FRAME = 7;

object_handle g_handles[WALKERS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
anim_player g_players[WALKERS];
vector3 g_start[WALKERS];
vector3 g_target[WALKERS];
float g_radius[WALKERS] = {};
uint32_t g_frame = 0;
uint32_t g_start_frame = 0;  // the frame they were sent off (0: not yet)

int32_t& note(int walker, int which) { return g_demo.notes[walker * NOTE_STRIDE + which]; }

npc* place_one(const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  world& w = world_main();
  return static_cast<npc*>(object_create(&w, object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
}

void place_all() {
  // The local player stands at the stream centre: the walkers stand in a row beside it, clear of
  // its body (one placed inside it is held fast and pushed out).
  const vector3 centre = world_main().stream_position;
  for (int i = 0; i < WALKERS; ++i) {
    vector3 at{centre.x, centre.y, centre.z + 4.0f * static_cast<float>(i + 1)};
    float ground = 0.0f;
    if (terrain_height_at(at.x, at.z, false, &ground, nullptr)) at.y = ground + DROP_HEIGHT;
    npc* n = place_one(at);
    // The human's object operations do not make its character instance yet: the test makes it and
    // streams it in (rig, animation player and body), and hands the rig's player to the human.
    if (!n || !human_create_character_instance(n) || !human_stream_in_out(n, true)) continue;
    const anim_controller* c = human_anim_controller(n);
    if (!c) continue;
    g_players[i].handle = c->player;
    n->anim = &g_players[i];
    n->script_control = NPC_SCRIPT_CONTROL;  // the scene walks them, not their planners
    g_handles[i] = n->handle;
    note(i, NOTE_PLACED) = 1;
  }
}

// Every placed walker stands on the ground, its fall and landing over.
bool all_standing() {
  for (int i = 0; i < WALKERS; ++i) {
    const npc* n = npc_from_handle(g_handles[i]);
    if (!n) continue;
    if (!human_on_ground(n) || (n->human_flags[0] & HUMAN_F0_FALLING) || n->move_mode != HUMAN_MODE_STOPPED)
      return false;
  }
  return true;
}

void start_all() {
  g_start_frame = g_frame;
  for (int i = 0; i < WALKERS; ++i) {
    npc* n = npc_from_handle(g_handles[i]);
    if (!n) continue;
    note(i, NOTE_START_FRAME) = static_cast<int32_t>(g_frame);
    g_start[i] = n->position;
    vector3 target = n->position + vector3{DISTANCES[i], 0.0f, 0.0f};
    float height = 0.0f;
    if (terrain_height_at(target.x, target.z, false, &height, nullptr)) target.y = height;
    g_target[i] = target;
    note(i, NOTE_STARTED) = human_start_path_move(n, target, HUMAN_ACTION_ON_FOOT, SUB_STATES[i], 0, 0) ? 1 : 0;
  }
}

void watch(int i) {
  npc* n = npc_from_handle(g_handles[i]);
  if (!n || note(i, NOTE_ARRIVED_FRAME) != 0) return;
  if (n->move_mode == HUMAN_MODE_PATH) {
    g_radius[i] = std::max(g_radius[i], human_path_arrival_radius(n));
    if (human_anim_base_state_is(n, BASE_STATES[i])) note(i, NOTE_BASE_SEEN) = 1;
    return;
  }
  note(i, NOTE_ARRIVED_FRAME) = static_cast<int32_t>(g_frame);
  note(i, NOTE_MISS_MM) = static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_target[i]) * 1000.0f));
  note(i, NOTE_RADIUS_MM) = static_cast<int32_t>(std::lround(g_radius[i] * 1000.0f));
  note(i, NOTE_TRAVELLED_MM) =
      static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_start[i]) * 1000.0f));
}

void observe(float) {
  ++g_frame;
  if (g_frame == 1) demo_guards_at_peace();  // the walkers are VIZ soldiers beside the Korid player
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame <= PLACE_FRAME) return;
  if (g_start_frame == 0) {
    if (all_standing()) start_all();
  } else if (g_frame > g_start_frame) {
    for (int i = 0; i < WALKERS; ++i) watch(i);
  }
}

TEST_F(demo_game, characters_sent_along_paths_walk_or_run_there_and_stop_within_the_arrival_radius) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  for (int i = 0; i < WALKERS; ++i) {
    const int32_t* n = r.notes + i * NOTE_STRIDE;
    ASSERT_EQ(n[NOTE_PLACED], 1) << i;
    ASSERT_EQ(n[NOTE_STARTED], 1) << i;
    std::printf("%s: sent off at frame %d, arrived at frame %d\n", BASE_STATES[i], n[NOTE_START_FRAME],
                n[NOTE_ARRIVED_FRAME]);
    EXPECT_EQ(n[NOTE_BASE_SEEN], 1) << BASE_STATES[i];
    ASSERT_GT(n[NOTE_ARRIVED_FRAME], 0) << BASE_STATES[i] << " never arrived";
    EXPECT_GE(n[NOTE_RADIUS_MM], 300);
    EXPECT_LE(n[NOTE_MISS_MM], n[NOTE_RADIUS_MM]) << BASE_STATES[i];
    EXPECT_GT(n[NOTE_TRAVELLED_MM], static_cast<int32_t>(DISTANCES[i] * 1000.0f) - n[NOTE_RADIUS_MM] - 100);
  }
  // The runner covers its longer way in fewer frames than the walker its shorter one.
  EXPECT_LT(r.notes[NOTE_STRIDE + NOTE_ARRIVED_FRAME], r.notes[NOTE_ARRIVED_FRAME]);
}

}  // namespace
